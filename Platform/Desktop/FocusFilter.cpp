#include "Platform/Desktop/FocusFilter.hpp"

#include <unistd.h>

#include <cstdlib>

#include "Shared/Processes/HelperProcess.hpp"

namespace brimlatch::FocusFilter {

namespace {

constexpr double toolTimeout = 3.0;

std::string_view trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    auto start = text.find_first_not_of(blanks);
    if (start == std::string_view::npos)
        return {};
    auto end = text.find_last_not_of(blanks);
    return text.substr(start, end - start + 1);
}

std::optional<std::string> run(const std::filesystem::path& tool,
                               const std::vector<std::string>& arguments) {
    auto output = HelperProcess::run(tool.string(), arguments, std::nullopt, toolTimeout);
    if (!output)
        return std::nullopt;
    return output->text();
}

bool gnomeBannersOff() {
    auto gsettings = findExecutable("gsettings");
    if (!gsettings)
        return false;
    auto text = run(*gsettings, {"get", "org.gnome.desktop.notifications", "show-banners"});
    return text && bannersOffIn(*text);
}

bool notificationsInhibited() {
    auto gdbus = findExecutable("gdbus");
    if (!gdbus)
        return false;
    // Asking the notification service directly would start one through bus
    // activation when none runs; ask the bus whether one is there first.
    auto owner =
        run(*gdbus, {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                     "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                     "org.freedesktop.Notifications"});
    if (!owner || !inhibitedIn(*owner))
        return false;
    auto inhibited = run(*gdbus, {"call", "--session", "--dest", "org.freedesktop.Notifications",
                                  "--object-path", "/org/freedesktop/Notifications", "--method",
                                  "org.freedesktop.DBus.Properties.Get",
                                  "org.freedesktop.Notifications", "Inhibited"});
    return inhibited && inhibitedIn(*inhibited);
}

}  // namespace

bool bannersOffIn(std::string_view gsettingsOutput) {
    return trimmed(gsettingsOutput) == "false";
}

bool inhibitedIn(std::string_view gdbusOutput) {
    auto text = trimmed(gdbusOutput);
    return text == "(true,)" || text == "(<true>,)";
}

std::optional<std::filesystem::path> findExecutable(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        auto colon = rest.find(':');
        auto folder = rest.substr(0, colon);
        if (!folder.empty()) {
            auto candidate = std::filesystem::path(folder) / name;
            std::error_code error;
            if (::access(candidate.c_str(), X_OK) == 0 &&
                std::filesystem::is_regular_file(candidate, error)) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

Reading readCurrent() {
    if (gnomeBannersOff() || notificationsInhibited())
        return true;
    return NotFound{};
}

}  // namespace brimlatch::FocusFilter
