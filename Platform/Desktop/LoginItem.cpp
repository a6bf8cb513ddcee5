/*
 * Builds the autostart entry's path afresh on each call and removes that file, discarding any
 * error the removal reports.
 */
#include "Platform/Desktop/LoginItem.hpp"

#include <system_error>

#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch::LoginItem {

std::filesystem::path autostartEntry() {
    return AppPaths::configHome() / "autostart" / "app.brimlatch.Brimlatch.desktop";
}

void unregister() {
    std::error_code ignored;
    std::filesystem::remove(autostartEntry(), ignored);
}

}  // namespace brimlatch::LoginItem
