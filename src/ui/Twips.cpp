#include "ui/Twips.h"

#include <cmath>

namespace Twips {
int toPixels(int twips, double logicalDpi)
{
    return static_cast<int>(std::lround(twips * logicalDpi / perInch));
}

double fromPixels(int pixels, double logicalDpi)
{
    return pixels * perInch / logicalDpi;
}

QRect toPixels(int left, int top, int width, int height, double logicalDpi)
{
    return {toPixels(left, logicalDpi), toPixels(top, logicalDpi), toPixels(width, logicalDpi),
            toPixels(height, logicalDpi)};
}

int centredStart(double screenTwips, double windowTwips)
{
    return static_cast<int>(std::nearbyint(screenTwips - windowTwips)) / 2;
}
} // namespace Twips
