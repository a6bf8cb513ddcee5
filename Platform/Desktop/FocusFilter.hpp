// Whether the desktop currently asks applications to stay quiet: the stand-in
// for the system focus filter. On Linux the desktop is quiet while GNOME's
// notification banners are off or the freedesktop notification service says
// it is inhibited; otherwise no filter is in effect.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace brimlatch::FocusFilter {

/// No filter is in effect.
struct NotFound {
    friend bool operator==(const NotFound&, const NotFound&) = default;
};
/// The read itself failed.
struct Failure {
    std::string message;
    friend bool operator==(const Failure&, const Failure&) = default;
};
/// The filter's "stay quiet" value, or why there is none.
using Reading = std::variant<bool, NotFound, Failure>;

/// Asks the desktop now. Blocks while `gsettings` and `gdbus` run (a few
/// seconds at most), so call it off the main thread.
Reading readCurrent();

/// "false" (banners off) means quiet; anything else says nothing.
bool bannersOffIn(std::string_view gsettingsOutput);
/// "(<true>,)" means the notification service is inhibited.
bool inhibitedIn(std::string_view gdbusOutput);
/// The first executable named `name` on the search path "PATH", if any.
std::optional<std::filesystem::path> findExecutable(std::string_view name);

}  // namespace brimlatch::FocusFilter
