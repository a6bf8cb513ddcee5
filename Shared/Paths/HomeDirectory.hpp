// The account's home folder, the root of every path the programs use.
#pragma once

#include <filesystem>

namespace brimlatch {

/// The home folder from the password database (falling back to "HOME" only when
/// the account has no entry). Test builds honour BRIMLATCH_TEST_HOME first, so
/// tests and the helper programs they start run in a temporary home.
std::filesystem::path homeDirectory();

}  // namespace brimlatch
