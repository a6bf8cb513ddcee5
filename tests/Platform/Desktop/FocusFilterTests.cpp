#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Desktop/FocusFilter.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

using namespace brimlatch;

namespace {

// Puts fake `gsettings` and `gdbus` programs first on the search path.
class FocusFilterTest : public ::testing::Test {
  protected:
    brimlatch::testing::TempFolder bin;
    std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override { ::setenv("PATH", bin.path().c_str(), 1); }
    void TearDown() override { ::setenv("PATH", savedPath.c_str(), 1); }

    void fakeGsettings(const std::string& banners) {
        brimlatch::testing::writeExecutable(
            bin / "gsettings", "#!/bin/sh\n[ \"$3\" = show-banners ] && echo " + banners + "\n");
    }
    // Answers NameHasOwner with `owned` and the Inhibited property with `inhibited`.
    void fakeGdbus(const std::string& owned, const std::string& inhibited) {
        brimlatch::testing::writeExecutable(bin / "gdbus",
                                            "#!/bin/sh\ncase \"$*\" in\n"
                                            "*NameHasOwner*) echo '(" +
                                                owned +
                                                ",)';;\n"
                                                "*Inhibited*) echo '(<" +
                                                inhibited +
                                                ">,)';;\n"
                                                "esac\n");
    }
};

}  // namespace

TEST_F(FocusFilterTest, BannersOffMeanQuiet) {
    fakeGsettings("false");
    EXPECT_EQ(FocusFilter::readCurrent(), FocusFilter::Reading(true));
}

TEST_F(FocusFilterTest, BannersOnAndNoServiceMeanNoFilter) {
    fakeGsettings("true");
    fakeGdbus("false", "true");  // inhibited, but nobody owns the name
    EXPECT_EQ(FocusFilter::readCurrent(), FocusFilter::Reading(FocusFilter::NotFound{}));
}

TEST_F(FocusFilterTest, AnInhibitedNotificationServiceMeansQuiet) {
    fakeGdbus("true", "true");
    EXPECT_EQ(FocusFilter::readCurrent(), FocusFilter::Reading(true));
    fakeGdbus("true", "false");
    EXPECT_EQ(FocusFilter::readCurrent(), FocusFilter::Reading(FocusFilter::NotFound{}));
}

TEST_F(FocusFilterTest, NoToolsMeanNoFilter) {
    EXPECT_EQ(FocusFilter::readCurrent(), FocusFilter::Reading(FocusFilter::NotFound{}));
}

TEST(FocusFilterOutput, ParsesToolAnswers) {
    EXPECT_TRUE(FocusFilter::bannersOffIn("false\n"));
    EXPECT_FALSE(FocusFilter::bannersOffIn("true\n"));
    EXPECT_FALSE(FocusFilter::bannersOffIn(""));
    EXPECT_TRUE(FocusFilter::inhibitedIn("(<true>,)\n"));
    EXPECT_TRUE(FocusFilter::inhibitedIn("(true,)"));
    EXPECT_FALSE(FocusFilter::inhibitedIn("(<false>,)\n"));
    EXPECT_FALSE(FocusFilter::inhibitedIn("Error: ..."));
}
