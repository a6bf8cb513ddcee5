/*
 * Turns two macros fixed at compile time into paths, and finds the helper program inside the
 * bundle.
 */
#include "tests/Support/BuildPaths.hpp"

namespace brimlatch::testing {

std::filesystem::path bundlePath() {
    return BRIMLATCH_BUNDLE_DIR;
}

std::filesystem::path spindrelPath() {
    return bundlePath() / "Contents" / "MacOS" / "spindrel";
}

std::filesystem::path sourceRoot() {
    return BRIMLATCH_SOURCE_DIR;
}

}  // namespace brimlatch::testing
