#include "Platform/Desktop/LoginItem.hpp"

#include <cstdlib>
#include <system_error>

#include "Shared/Paths/AppPaths.hpp"

namespace brimlatch::LoginItem {

std::filesystem::path autostartEntry() {
    std::filesystem::path config = AppPaths::home(".config");
    // A relative XDG_CONFIG_HOME is to be ignored, as every desktop does.
    if (const char* variable = std::getenv("XDG_CONFIG_HOME"); variable && variable[0] == '/') {
        config = variable;
    }
    return config / "autostart" / "app.brimlatch.Brimlatch.desktop";
}

void unregister() {
    std::error_code ignored;
    std::filesystem::remove(autostartEntry(), ignored);
}

}  // namespace brimlatch::LoginItem
