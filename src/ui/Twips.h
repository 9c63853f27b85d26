#pragma once

#include <QRect>

// The window is laid out in twips, 1440 to the inch of the screen's logical resolution, so that it
// keeps its proportions at any DPI and font setting.
namespace Twips {
inline constexpr double perInch = 1440.0;

int toPixels(int twips, double logicalDpi);
double fromPixels(int pixels, double logicalDpi);
QRect toPixels(int left, int top, int width, int height, double logicalDpi);

// Where a window of the given size starts so that it is centred: the difference rounded to whole
// twips, then halved with the remainder dropped.
int centredStart(double screenTwips, double windowTwips);
} // namespace Twips
