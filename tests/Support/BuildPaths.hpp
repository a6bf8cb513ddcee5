// Where the build put the programs under test.
#pragma once

#include <filesystem>

namespace brimlatch::testing {

/// The application bundle folder, "<build>/Brimlatch.app".
std::filesystem::path bundlePath();
/// The hook helper inside the bundle.
std::filesystem::path spindrelPath();
/// The source tree's root, for reading checked-in fixtures.
std::filesystem::path sourceRoot();

}  // namespace brimlatch::testing
