/*
 * Remembers whether its wait cursor is on, and removes it when destroyed.
 */
#pragma once

#include "desktop/MousePointer.h"

class QtMousePointer : public MousePointer
{
public:
    ~QtMousePointer() override;
    void setPointer(PointerCode code) override;

private:
    bool hourglass_ = false;
};
