/*
 * Computes the main window's start bounds from the work area. StepHeight snaps the height to fixed
 * steps, the width follows in the work area's proportions, and the window then either covers the
 * work area maximised or is centred at that size.
 */
#include "viewer/window_sizing.h"

#include <algorithm>

namespace orvane {
namespace {

int StepHeight(int h) {
  // Heights just above a step boundary fall to the step below, as 1040 gives 932.
  if (h > 1060) return 1060;
  if (h > 960) return 932;
  if (h >= 877) return 876;
  if (h >= 805) return 804;
  if (h > 660) return 660;
  if (h > 516) return 516;
  return NinetyPercent(h);
}

}  // namespace

int NinetyPercent(int n) {
  // The product is taken in 64 bits so that 9 * n cannot overflow an int. Halves round to even: 5
  // gives 4.5 and then 4, while 15 gives 13.5 and then 14.
  long long tenths = 9LL * n;
  long long q = tenths / 10, r = tenths % 10;
  if (r > 5 || (r == 5 && (q % 2) != 0)) ++q;
  return static_cast<int>(q);
}

TWindowPlacement ComputeWindowPlacement(const TRect& workArea, bool hideCaption, bool noMaximize,
                                        bool visualThemes) {
  const int h = workArea.Height, w = workArea.Width;
  int height = StepHeight(h);
  if (height >= h) height = NinetyPercent(h);
  if (hideCaption) height -= 10;
  // The max keeps the divisor at 1 at least, so a zero-height work area cannot divide by zero.
  int ninety = std::max(1, NinetyPercent(h));
  // For a work area of 1920 x 1040, height is 932 and ninety is 936, so the width is 1920 * 932 /
  // 936 = 1911.
  int width = static_cast<int>(static_cast<long long>(w) * height / ninety);
  if (width >= w) width = NinetyPercent(w);
  TWindowPlacement placement;
  placement.SeparatorBars = visualThemes;
  if (!visualThemes) {
    width -= 1;
    height -= 9 + 2 * kSeparatorBarHeight;
  }
  if (!noMaximize) {
    // When the window is maximised the computed width and height are not used, and the bounds are
    // the work area itself.
    placement.Bounds = workArea;
    placement.Maximized = true;
    return placement;
  }
  width = std::min(width, w);
  height = std::min(height, h);
  // Continuing 1920 x 1040 at 1911 x 932, the window starts 4 pixels from the left and 54 from the
  // top.
  placement.Bounds = {workArea.X + (w - width) / 2, workArea.Y + (h - height) / 2, width, height};
  return placement;
}

}  // namespace orvane
