// The account's home folder, the root of every path the programs use.
#pragma once

#include <filesystem>

namespace brimlatch {

/// "HOME" when it holds an absolute path, else the home folder from the
/// password database, else "/". Test builds honour BRIMLATCH_TEST_HOME first,
/// so tests and the helper programs they start run in a temporary home.
std::filesystem::path homeDirectory();

}  // namespace brimlatch
