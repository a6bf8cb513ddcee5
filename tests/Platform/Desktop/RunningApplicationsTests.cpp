#include "Platform/Desktop/RunningApplications.hpp"

#include <gtest/gtest.h>

#include "tests/Support/ScopedEnvironment.hpp"

namespace brimlatch {
namespace {

TEST(RunningApplications, systemListWithoutADisplayIsTheTruthfulEmptyStandIn) {
    // Without a display the stand-in must claim no applications rather than
    // invent any.
    testing::ScopedEnvironment environment;
    environment.unset("DISPLAY");
    auto applications = RunningApplications::system();
    EXPECT_TRUE(applications->list().empty());
    EXPECT_EQ(applications->frontmost(), std::nullopt);
}

}  // namespace
}  // namespace brimlatch
