/*
 * An abstract way to set the pointer shape from a numeric code.
 */
#pragma once

namespace PointerCode {
inline constexpr int Default = 0;
inline constexpr int Hourglass = 11;
} // namespace PointerCode

class MousePointer
{
public:
    virtual ~MousePointer() = default;
    virtual void setPointer(int code) = 0;
};
