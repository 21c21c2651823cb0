#pragma once
// The size and place of the main window at start, from the screen's work area and two
// settings. Plain C++.
//
// Height by the work-area height H: more than 1060 gives 1060; more than 960 gives 932; at least
// 877 gives 876; at least 805 gives 804; more than 660 gives 660; more than 516 gives 516;
// otherwise 90 % of H. A height that reaches H becomes 90 % of H. HideCaption takes 10 off.
// Width: W * height / (90 % of H), or 90 % of W when that reaches W. "90 %" is rounded to the
// nearest integer, halves to even. Without visual themes the separator bars are hidden and the
// size shrinks by 1 x (9 + both bar heights). NoMaximize keeps that size (shrunk to the work
// area) and centres it; otherwise the window covers the work area and is maximised.

namespace orvane {

struct TRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

struct TWindowPlacement {
  TRect Bounds;
  bool Maximized = false;
  bool SeparatorBars = true;
};

inline constexpr int kSeparatorBarHeight = 3;

// 90 % of n, rounded half to even.
int NinetyPercent(int n);
TWindowPlacement ComputeWindowPlacement(const TRect& workArea, bool hideCaption, bool noMaximize,
                                        bool visualThemes = true);

}  // namespace orvane
