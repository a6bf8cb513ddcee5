#include "Platform/Desktop/RunningApplications.hpp"

#include <gtest/gtest.h>

namespace brimlatch {
namespace {

TEST(RunningApplications, systemListIsTheTruthfulEmptyStandIn) {
    // Reading X11 windows is not built: the stand-in must claim no
    // applications rather than invent any.
    EXPECT_TRUE(RunningApplications::system()->list().empty());
}

}  // namespace
}  // namespace brimlatch
