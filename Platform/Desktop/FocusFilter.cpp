/*
 * Works out whether the desktop asks for quiet by running command-line tools and reading what they
 * print. Two sources are asked in turn: the GNOME banner setting through gsettings, and the
 * notification service's Inhibited property through gdbus. Each is reduced to one of four kinds of
 * answer, and readCurrent merges the two into true, false, a failure with its reason, or not
 * found. Nothing is cached, so each reading looks up the tools and runs them again.
 */
#include "Platform/Desktop/FocusFilter.hpp"

#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "Shared/Processes/HelperProcess.hpp"
#include "Shared/Text/TextTrimming.hpp"

namespace brimlatch::FocusFilter {

namespace {

constexpr const char* bannerSchema = "org.gnome.desktop.notifications";
constexpr const char* bannerKey = "show-banners";

// What one of the two desktop settings says.
struct Answer {
    // With absent there is nothing to ask, and the verdict is left to the other setting; with
    // failed the value is unknown, which rules out answering "not quiet". Only failed carries a
    // failure text.
    enum class Kind { quiet, notQuiet, absent, failed };
    Kind kind;
    std::string failure;
};

Answer failed(std::string why) {
    return Answer{Answer::Kind::failed, std::move(why)};
}

// Nothing when the tool timed out or could not start.
std::optional<HelperProcess::Output> run(const std::filesystem::path& tool,
                                         const std::vector<std::string>& arguments,
                                         std::chrono::milliseconds timeout) {
    return HelperProcess::run(tool.string(), arguments, std::nullopt, timeout);
}

std::string exitedWith(const std::string& tool, const HelperProcess::Output& output) {
    return tool + " exited with status " + std::to_string(output.status);
}

// Compares whole trimmed lines, so a key that merely contains the wanted name does not match. A
// last line without a newline is still compared before the loop ends.
bool listsLine(std::string_view text, std::string_view wanted) {
    while (!text.empty()) {
        auto end = text.find('\n');
        if (trimmedASCIIWhiteSpace(text.substr(0, end)) == wanted)
            return true;
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return false;
}

// The sense is inverted: "false" for showing banners means quiet. A failed read leads to a second
// gsettings run with a full timeout of its own.
Answer gnomeBanners(std::chrono::milliseconds timeout) {
    auto gsettings = findExecutable("gsettings");
    if (!gsettings)
        return Answer{Answer::Kind::absent, {}};
    auto output = run(*gsettings, {"get", bannerSchema, bannerKey}, timeout);
    if (!output)
        return failed("gsettings did not answer in time");
    if (output->status == 0) {
        auto text = trimmedASCIIWhiteSpace(output->data);
        if (text == "false")
            return Answer{Answer::Kind::quiet, {}};
        if (text == "true")
            return Answer{Answer::Kind::notQuiet, {}};
        return failed("gsettings answered \"" + std::string(text) + "\"");
    }
    // A failed read means nothing is there only when the desktop has no such
    // setting at all (not a GNOME desktop); otherwise the read itself failed.
    auto keys = run(*gsettings, {"list-keys", bannerSchema}, timeout);
    if (!keys)
        return failed("gsettings did not answer in time");
    if (keys->status != 0 || !listsLine(keys->data, bannerKey))
        return Answer{Answer::Kind::absent, {}};
    // The key is listed, so it was the read that went wrong; the status reported is that of the
    // first run.
    return failed(exitedWith("gsettings", *output));
}

// Without a session bus there is no notification service to ask.
bool sessionBusExists() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    std::error_code error;
    // The error_code overload makes a missing path count as no socket instead of throwing.
    return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", error);
}

Answer notificationInhibition(std::chrono::milliseconds timeout) {
    auto gdbus = findExecutable("gdbus");
    if (!gdbus || !sessionBusExists())
        return Answer{Answer::Kind::absent, {}};
    // Asking the notification service directly would start one through bus
    // activation when none runs; ask the bus whether one is there first.
    auto owner = run(*gdbus,
                     {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                      "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                      "org.freedesktop.Notifications"},
                     timeout);
    if (!owner)
        return failed("gdbus did not answer in time");
    if (owner->status != 0)
        return failed(exitedWith("gdbus", *owner));
    auto ownerText = trimmedASCIIWhiteSpace(owner->data);
    if (ownerText == "(false,)")
        return Answer{Answer::Kind::absent, {}};
    if (ownerText != "(true,)")
        return failed("gdbus answered \"" + std::string(ownerText) + "\"");
    auto inhibited =
        run(*gdbus,
            {"call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
             "/org/freedesktop/Notifications", "--method", "org.freedesktop.DBus.Properties.Get",
             "org.freedesktop.Notifications", "Inhibited"},
            timeout);
    if (!inhibited)
        return failed("gdbus did not answer in time");
    // The service answered with an error: it has no "Inhibited" to offer.
    if (inhibited->status != 0)
        return Answer{Answer::Kind::absent, {}};
    auto text = trimmedASCIIWhiteSpace(inhibited->data);
    if (inhibitedIn(text))
        return Answer{Answer::Kind::quiet, {}};
    if (text == "(<false>,)" || text == "(false,)")
        return Answer{Answer::Kind::notQuiet, {}};
    return failed("gdbus answered \"" + std::string(text) + "\"");
}

}  // namespace

bool bannersOffIn(std::string_view gsettingsOutput) {
    return trimmedASCIIWhiteSpace(gsettingsOutput) == "false";
}

// Properties.Get returns its value wrapped in a variant, which gdbus prints in angle brackets, as
// "(<true>,)". The bare tuple is accepted as well.
bool inhibitedIn(std::string_view gdbusOutput) {
    auto text = trimmedASCIIWhiteSpace(gdbusOutput);
    return text == "(true,)" || text == "(<true>,)";
}

// Searches PATH in order. When it is unset, three usual folders stand in; when it is set but
// empty, nothing is found. Empty parts, which a shell would read as the current folder, are
// skipped, so "/a::/b" tries /a and /b only.
std::optional<std::filesystem::path> findExecutable(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        auto colon = rest.find(':');
        auto folder = rest.substr(0, colon);
        if (!folder.empty()) {
            auto candidate = std::filesystem::path(folder) / name;
            std::error_code error;
            // access with X_OK also succeeds for a folder that may be entered, hence the second
            // test.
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

// The timeout bounds each tool run, not the whole reading: up to four runs can follow one another,
// so 500 ms may add up to about two seconds.
Reading readCurrent(std::chrono::milliseconds timeout) {
    // Either setting asking for quiet is enough. A setting that could not be
    // read might be the one asking, so "not quiet" needs both read.
    const Answer banners = gnomeBanners(timeout);
    if (banners.kind == Answer::Kind::quiet)
        return true;
    const Answer inhibition = notificationInhibition(timeout);
    if (inhibition.kind == Answer::Kind::quiet)
        return true;
    // Neither setting asks for quiet here. A failure outranks the other's "not quiet", and when
    // both failed the banners' reason is the one reported.
    for (const Answer* answer : {&banners, &inhibition}) {
        if (answer->kind == Answer::Kind::failed)
            return Failure{answer->failure};
    }
    // One clear "not quiet" is enough when the other setting is absent: banners on and no
    // notification service gives false.
    if (banners.kind == Answer::Kind::notQuiet || inhibition.kind == Answer::Kind::notQuiet)
        return false;
    return NotFound{};
}

}  // namespace brimlatch::FocusFilter
