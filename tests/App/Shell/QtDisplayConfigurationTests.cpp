/*
 * Checks that a second query returns the same display ids, one per Qt screen, and that neither a
 * lone screen nor id 0 counts as mirrored.
 */
#include "App/Shell/QtDisplayConfiguration.hpp"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace brimlatch {
namespace {

TEST(QtDisplayConfiguration, EveryScreenHasAnIdThatStaysAndOneScreenMirrorsNothing) {
    QtDisplayConfiguration displays;
    const auto first = displays.activeDisplays();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    EXPECT_EQ(displays.activeDisplays(), first);
    if (first->size() == 1) {
        EXPECT_FALSE(displays.isInMirrorSet(first->front()));
    }
    EXPECT_FALSE(displays.isInMirrorSet(0));
}

}  // namespace
}  // namespace brimlatch
