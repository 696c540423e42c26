// Where the profile and cross-section windows open the first time.
#include "ui/WindowPlace.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

TEST(WindowPlaceTest, BesideTheAnchorAndOnTheScreen) {
    const QRect screen(0, 0, 1600, 1000);
    const QSize window(320, 480);
    const struct {
        const char* why;
        QRect anchor;
        QPoint expected;
    } cases[] = {
        {"room on the right", {100, 50, 500, 400}, {608, 50}},
        {"room on the left only", {900, 50, 600, 400}, {572, 50}},
        {"no room on either side: against the right edge", {200, 50, 1300, 400}, {1280, 50}},
        {"near the bottom: lifted onto the screen", {100, 800, 500, 150}, {608, 520}},
        {"above the screen: moved down onto it", {100, -40, 500, 150}, {608, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeBeside(window, c.anchor, screen), c.expected) << c.why;
    // A screen area that does not start at the origin (a panel on the left and on top).
    EXPECT_EQ(placeBeside(window, {60, 30, 1500, 900}, {50, 20, 1550, 980}), QPoint(1280, 30));
    // A window larger than the screen keeps its top left corner on it.
    EXPECT_EQ(placeBeside({2000, 1200}, {100, 50, 500, 400}, screen), QPoint(0, 0));
}

} // namespace
} // namespace quorlen
