#pragma once

enum class PointerCode
{
    Default = 0,
    Hourglass = 11
};

class MousePointer
{
public:
    virtual ~MousePointer() = default;
    virtual void setPointer(PointerCode code) = 0;
};

// Shows the hourglass for as long as it lives, however the work it covers ends. A message box is no
// work: restore() gives the person the usual pointer back before one is shown.
class BusyPointer
{
public:
    explicit BusyPointer(MousePointer &pointer)
        : pointer_(pointer)
    {
        pointer_.setPointer(PointerCode::Hourglass);
    }
    ~BusyPointer() { restore(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;

    void restore()
    {
        if (busy_)
            pointer_.setPointer(PointerCode::Default);
        busy_ = false;
    }

private:
    MousePointer &pointer_;
    bool busy_ = true;
};
