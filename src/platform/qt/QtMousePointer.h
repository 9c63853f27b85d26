/*
 * Declares a pointer set by numeric code, with an hourglass flag.
 */
#pragma once

#include "platform/MousePointer.h"

class QtMousePointer : public MousePointer
{
public:
    ~QtMousePointer() override;
    void setPointer(int code) override;

private:
    bool hourglass_ = false;
};
