// Whether the desktop currently asks applications to stay quiet: the stand-in
// for the system focus filter. On Linux the desktop is quiet while GNOME's
// notification banners are off or the freedesktop notification service says
// it is inhibited. Only when neither setting exists is no filter in effect: a
// tool that times out or fails says nothing either way.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace brimlatch::FocusFilter {

/// No filter is in effect: neither GNOME's banner setting nor a notification
/// service exists.
struct NotFound {
    friend bool operator==(const NotFound&, const NotFound&) = default;
};
/// The read itself failed (a tool timed out, failed or answered nonsense);
/// what the desktop wants is unknown.
struct Failure {
    std::string message;
    friend bool operator==(const Failure&, const Failure&) = default;
};
/// The filter's "stay quiet" value, or why there is none.
using Reading = std::variant<bool, NotFound, Failure>;

/// How long one run of `gsettings` or `gdbus` may take.
inline constexpr std::chrono::milliseconds toolTimeout{3000};

/// Asks the desktop now. Blocks while `gsettings` and `gdbus` run (up to
/// `timeout` each), so call it off the main thread.
Reading readCurrent(std::chrono::milliseconds timeout = toolTimeout);

/// "false" (banners off) means quiet; anything else says nothing.
bool bannersOffIn(std::string_view gsettingsOutput);
/// "(<true>,)" means the notification service is inhibited.
bool inhibitedIn(std::string_view gdbusOutput);
/// The first executable named `name` on the search path "PATH", if any.
std::optional<std::filesystem::path> findExecutable(std::string_view name);

}  // namespace brimlatch::FocusFilter
