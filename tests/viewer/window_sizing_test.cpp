/*
 * Checks how the window placement follows the work area: a height chosen from fixed steps, a width
 * derived from that height, centring, and NinetyPercent's rounding. The flags after the area show
 * three effects. The first trims 10 pixels for hidden captions, the second set to false keeps the
 * window maximised over the whole area, and a fourth set to false drops the separator bars and
 * shrinks the bounds.
 */
#include "viewer/window_sizing.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(WindowSizingTest, HeightStepsByWorkAreaHeight) {
  struct TCase {
    int H;
    int Height;
  };
  // A height just above a step gets that step (1061 gives 1060), while the step's own value falls
  // to the next one. Below the last step the height is 90 percent, so 400 gives 360.
  const TCase cases[] = {{1200, 1060}, {1061, 1060}, {1060, 932}, {961, 932}, {960, 876},
                         {877, 876},   {876, 804},   {805, 804},  {804, 660}, {661, 660},
                         {660, 516},   {517, 516},   {516, 464},  {400, 360}};
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.H);
    TWindowPlacement p = ComputeWindowPlacement({0, 0, 4000, row.H}, false, true);
    EXPECT_EQ(p.Bounds.Height, row.Height);
    EXPECT_FALSE(p.Maximized);
  }
}

TEST(WindowSizingTest, WidthFollowsHeightAndCentres) {
  TWindowPlacement p = ComputeWindowPlacement({0, 0, 800, 600}, false, true);
  EXPECT_EQ(p.Bounds.Height, 516);
  EXPECT_EQ(p.Bounds.Width, 800 * 516 / 540);
  EXPECT_EQ(p.Bounds.X, (800 - p.Bounds.Width) / 2);
  EXPECT_EQ(p.Bounds.Y, (600 - 516) / 2);
  p = ComputeWindowPlacement({10, 20, 1920, 1040}, true, true);
  EXPECT_EQ(p.Bounds.Height, 922);  // 932 less 10 for hidden captions
  EXPECT_EQ(p.Bounds.Width, 1920 * 922 / 936);
  // The derived width would be more than 90 percent of the area's 700, so it is capped at 630.
  p = ComputeWindowPlacement({0, 0, 700, 1080}, false, true);  // too wide: 90 % of W
  EXPECT_EQ(p.Bounds.Width, 630);
}

TEST(WindowSizingTest, MaximisedUnlessNoMaximizeAndThemelessShrink) {
  TWindowPlacement p = ComputeWindowPlacement({5, 6, 1280, 1000}, false, false);
  EXPECT_TRUE(p.Maximized);
  EXPECT_EQ(p.Bounds.X, 5);
  EXPECT_EQ(p.Bounds.Width, 1280);
  p = ComputeWindowPlacement({0, 0, 800, 600}, false, true, false);
  EXPECT_FALSE(p.SeparatorBars);
  // Without separator bars the height loses 9 pixels plus both bars, and the width loses one
  // pixel.
  EXPECT_EQ(p.Bounds.Height, 516 - 9 - 2 * kSeparatorBarHeight);
  EXPECT_EQ(p.Bounds.Width, 800 * 516 / 540 - 1);
}

TEST(WindowSizingTest, NinetyPercentRoundsHalvesToEven) {
  EXPECT_EQ(NinetyPercent(600), 540);
  // Halves round to the even neighbour, so 463.5 gives 464 and 454.5 gives 454.
  EXPECT_EQ(NinetyPercent(515), 464);  // 463.5
  EXPECT_EQ(NinetyPercent(505), 454);  // 454.5
  EXPECT_EQ(NinetyPercent(401), 361);  // 360.9
}

}  // namespace
}  // namespace orvane
