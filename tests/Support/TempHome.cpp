/*
 * Makes uniquely named folders under the system's temporary folder and deletes them, contents
 * included, when their owner is destroyed. A home also points environment variables at its folder,
 * so the folder has to exist, with its path resolved, before the constructor body runs. Deletion
 * happens in the destructor body, while the home's environment is still in force.
 */
#include "tests/Support/TempHome.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace brimlatch::testing {

namespace {
std::filesystem::path makeTempFolder(const char* prefix) {
    // mkdtemp overwrites the six X characters in place and returns a pointer into this string, so
    // the string must be writable and outlive the use of the result.
    std::string pattern = (std::filesystem::temp_directory_path() / prefix).string() + "XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    if (!made) {
        ADD_FAILURE() << "cannot create a temporary folder";
        return std::filesystem::temp_directory_path();
    }
    // Resolve so tests compare against the same spelling the code sees.
    return std::filesystem::canonical(made);
}

void removeTree(const std::filesystem::path& path) {
    // Errors go into a code instead of being thrown, because this runs from destructors.
    std::error_code error;
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // is_directory follows links, so links are excluded to leave the mode of a target outside
        // the tree alone. The change comes before the increment that enters the folder, so its
        // contents can be listed.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
        }
    }
    std::filesystem::remove_all(path, error);
}
}  // namespace

TempHome::TempHome() : path_(makeTempFolder("brimlatch-home-")) {
    environment_.set("BRIMLATCH_TEST_HOME", path_.string());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
        environment_.unset(name);
    }
    environment_.set("BRIMLATCH_TEST_RUN_USER", (path_ / "no-run-user").string());
}

TempHome::~TempHome() {
    removeTree(path_);
}

TempFolder::TempFolder() : path_(makeTempFolder("brimlatch-test-")) {}

TempFolder::~TempFolder() {
    removeTree(path_);
}

}  // namespace brimlatch::testing
