/*
 * Judges whether the application has been removed for good, and takes its hook entries out of
 * agents' JSON configuration files. The judgement starts from the recorded install path and looks
 * for signs of life on disk, in a bundle search and on a socket; without any, a stamp of the first
 * absence must outlast a grace period. Stripping works on parsed JSON from single handlers up to
 * whole events, and a file is written only when something was removed. The marker, the stamp and
 * the lock file share the application support folder. Passes over several files run under the
 * lock, which one thread may take again while holding it.
 */
#include "Shared/Hooks/HookCleanup.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>

#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Files/ConfigFile.hpp"
#include "Shared/Files/JSONCDocument.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::HookCleanup {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Matched as plain substrings of a command, so the folder in front and the arguments behind do not
// matter: "/home/u/Brimlatch/bin/spindrel run" matches the first.
constexpr std::string_view hookMarkers[] = {"Brimlatch/bin/spindrel", "Fernwick/bin/spindrel"};
constexpr std::string_view bundleNames[] = {"Brimlatch.app", "Brim Latch.app"};
// Counts the closing null byte, so the longest path accepted is 103 bytes. Linux has 108 bytes in
// sun_path, so a path within this limit fits there too.
constexpr size_t socketPathField = 104;

/// How deep the current thread is inside withLock().
thread_local int lockDepth = 0;

// A fixed ASCII set that ignores the locale and also takes bytes above 0x7F, which std::isspace
// must not be given as negative chars.
bool isLineSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the caller's text, which has to outlive it. Text of nothing but white
// space gives an empty view.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isLineSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isLineSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Compares the bytes with their repaired form: a single byte that the repair would change makes
// the whole text invalid.
bool isValidUTF8(std::string_view bytes) {
    return repairingUTF8(bytes) == bytes;
}

// Errors are dropped here because a folder that could not be made shows up again when the caller
// opens or writes its file inside it.
void createSupportFolder() {
    std::error_code ignored;
    fs::create_directories(AppPaths::appSupport(), ignored);
}

/// The helper's own path as it was started: the first command-line argument.
fs::path ownProgramPath() {
    auto cmdline = readFile("/proc/self/cmdline");
    if (!cmdline || cmdline->empty()) {
        return {};
    }
    // The kernel separates arguments with null bytes, so cutting at the first one leaves the
    // program alone: "/a/tool\0--x\0" gives "/a/tool". The path may be relative;
    // defaultBundleCandidates() makes it absolute.
    return fs::path(std::string(cmdline->c_str()));
}

/// The text content of an XML element body: entities decoded, CDATA kept,
/// comments dropped.
std::optional<std::string> xmlText(std::string_view body) {
    std::string text;
    size_t i = 0;
    while (i < body.size()) {
        // CDATA and comments have to be tested before the bare '<' below, which refuses the text.
        // Their content is skipped or copied without decoding, so "&amp;" inside CDATA stays as it
        // is.
        if (body.substr(i, 9) == "<![CDATA[") {
            auto end = body.find("]]>", i + 9);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            text.append(body.substr(i + 9, end - i - 9));
            i = end + 3;
        } else if (body.substr(i, 4) == "<!--") {
            auto end = body.find("-->", i + 4);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            i = end + 3;
        } else if (body[i] == '<') {
            return std::nullopt;  // markup inside a text value
        } else if (body[i] == '&') {
            auto semicolon = body.find(';', i);
            if (semicolon == std::string_view::npos) {
                return std::nullopt;
            }
            std::string_view name = body.substr(i + 1, semicolon - i - 1);
            if (name == "lt") {
                text += '<';
            } else if (name == "gt") {
                text += '>';
            } else if (name == "amp") {
                text += '&';
            } else if (name == "quot") {
                text += '"';
            } else if (name == "apos") {
                text += '\'';
            } else if (name.size() > 1 && name[0] == '#') {
                bool hex = name[1] == 'x' || name[1] == 'X';
                // For "&#x41;" the name is "#x41", the digits are "41" and the base is 16, which
                // gives code 65, the letter A. "&#65;" reaches the same code in base 10.
                std::string_view digits = name.substr(hex ? 2 : 1);
                unsigned long code = 0;
                auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(),
                                                    code, hex ? 16 : 10);
                // All digits must be consumed, so "&#12z;" and "&#x;" fail, as does a number too
                // large for the type. Null, surrogates and values above the Unicode range have no
                // place in the UTF-8 result and fail too.
                if (error != std::errc() || end != digits.data() + digits.size() || code == 0 ||
                    code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                    return std::nullopt;
                }
                // Writes the code point as one to four UTF-8 bytes, six bits in each trailing
                // byte. U+00E9 takes the second branch: 0xC0 | 3 is 0xC3 and 0x80 | 0x29 is 0xA9.
                if (code < 0x80) {
                    text += static_cast<char>(code);
                } else if (code < 0x800) {
                    text += static_cast<char>(0xC0 | (code >> 6));
                    text += static_cast<char>(0x80 | (code & 0x3F));
                } else if (code < 0x10000) {
                    text += static_cast<char>(0xE0 | (code >> 12));
                    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    text += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    text += static_cast<char>(0xF0 | (code >> 18));
                    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    text += static_cast<char>(0x80 | (code & 0x3F));
                }
            } else {
                return std::nullopt;
            }
            i = semicolon + 1;
        } else {
            text += body[i++];
        }
    }
    return text;
}

/// One element of an XML property list: its name and the bytes of its body.
struct XmlElement {
    // Both members are views into the text handed to readElement(), so that text must outlive the
    // element. Attributes are left out of the name: <plist version="1.0"> is named "plist". The
    // body of a self-closing element is empty.
    std::string_view name;
    std::string_view body;
};

/// Skips white space, comments, processing instructions and the document
/// type declaration from `at`.
size_t skipMisc(std::string_view xml, size_t at) {
    // A construct that is never closed moves the position to the end of the text, so callers find
    // no element there instead of reading from its middle.
    while (at < xml.size()) {
        if (isLineSpace(xml[at])) {
            ++at;
        } else if (xml.substr(at, 4) == "<!--") {
            auto end = xml.find("-->", at + 4);
            at = end == std::string_view::npos ? xml.size() : end + 3;
        } else if (xml.substr(at, 2) == "<?") {
            auto end = xml.find("?>", at + 2);
            at = end == std::string_view::npos ? xml.size() : end + 2;
        } else if (xml.substr(at, 9) == "<!DOCTYPE") {
            auto bracket = xml.find('[', at);
            auto close = xml.find('>', at);
            // A '[' before the first '>' opens an internal subset, whose declarations have their
            // own '>'. The declaration then ends at "]>", and the added 1 moves from the ']' to
            // its '>'.
            if (bracket != std::string_view::npos && bracket < close) {
                close = xml.find("]>", bracket);
                close = close == std::string_view::npos ? close : close + 1;
            }
            at = close == std::string_view::npos ? xml.size() : close + 1;
        } else {
            break;
        }
    }
    return at;
}

/// Reads the element that starts at `at` (after skipMisc); moves `at` past
/// it. Nested elements, comments and CDATA are stepped over whole.
std::optional<XmlElement> readElement(std::string_view xml, size_t& at) {
    // The position is moved only when a whole element has been read; each failure leaves it where
    // it was.
    if (at >= xml.size() || xml[at] != '<') {
        return std::nullopt;
    }
    auto tagEnd = xml.find('>', at);
    if (tagEnd == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view tag = xml.substr(at + 1, tagEnd - at - 1);
    bool selfClosing = !tag.empty() && tag.back() == '/';
    if (selfClosing) {
        tag.remove_suffix(1);
    }
    auto nameEnd = tag.find_first_of(" \t\r\n");
    std::string_view name = tag.substr(0, nameEnd);
    // A closing tag, a declaration or a processing instruction cannot start an element, so the
    // caller gets nothing.
    if (name.empty() || name.front() == '/' || name.front() == '!' || name.front() == '?') {
        return std::nullopt;
    }
    if (selfClosing) {
        at = tagEnd + 1;
        return XmlElement{name, {}};
    }
    size_t bodyStart = tagEnd + 1;
    size_t cursor = bodyStart;
    // Counts open tags, starting with the element's own. In "<dict><key>a</key></dict>" it goes 1,
    // 2, 1, 0, and the body is "<key>a</key>". Closing names are not compared with opening ones.
    int depth = 1;
    while (cursor < xml.size()) {
        auto open = xml.find('<', cursor);
        if (open == std::string_view::npos) {
            return std::nullopt;
        }
        // Comments and CDATA may contain '<' and '>' that are not tags, so they are jumped over
        // before tags are counted.
        if (xml.substr(open, 4) == "<!--") {
            auto end = xml.find("-->", open + 4);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            cursor = end + 3;
            continue;
        }
        if (xml.substr(open, 9) == "<![CDATA[") {
            auto end = xml.find("]]>", open + 9);
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            cursor = end + 3;
            continue;
        }
        auto close = xml.find('>', open);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        std::string_view inner = xml.substr(open + 1, close - open - 1);
        if (!inner.empty() && inner.front() == '/') {
            if (--depth == 0) {
                at = close + 1;
                return XmlElement{name, xml.substr(bodyStart, open - bodyStart)};
            }
        } else if (inner.empty() || inner.back() != '/') {
            // A self-closing tag such as <true/> opens and closes at once and leaves the depth
            // alone.
            ++depth;
        }
        cursor = close + 1;
    }
    return std::nullopt;
}

/// "CFBundleIdentifier" of the top-level dictionary of an XML property list.
std::optional<std::string> plistBundleIdentifier(std::string_view xml) {
    // Goes down one level at a time, from the plist element to the dict in it. Another name at
    // either level ends the search with nothing.
    size_t at = skipMisc(xml, 0);
    auto plist = readElement(xml, at);
    if (!plist || plist->name != "plist") {
        return std::nullopt;
    }
    std::string_view body = plist->body;
    size_t inner = skipMisc(body, 0);
    auto dict = readElement(body, inner);
    if (!dict || dict->name != "dict") {
        return std::nullopt;
    }
    std::string_view entries = dict->body;
    size_t cursor = 0;
    // Entries alternate between a key and its value. Since readElement() takes a nested dictionary
    // as one value, keys inside it are never mistaken for top-level ones.
    while (true) {
        cursor = skipMisc(entries, cursor);
        if (cursor >= entries.size()) {
            return std::nullopt;
        }
        auto key = readElement(entries, cursor);
        cursor = skipMisc(entries, cursor);
        auto value = readElement(entries, cursor);
        // A key without a value, or an element out of turn, makes the rest unreadable as pairs, so
        // the search stops.
        if (!key || !value || key->name != "key") {
            return std::nullopt;
        }
        // A key that xmlText() refuses compares unequal and is passed over. The first matching key
        // settles the answer, even when its value is not a string.
        if (xmlText(key->body) == "CFBundleIdentifier") {
            return value->name == "string" ? xmlText(value->body) : std::nullopt;
        }
    }
}

/// Parses an agent's file the lenient way: comments and trailing commas
/// masked out; nothing unless it is a JSON object.
std::optional<json> parseConfigObject(const JSONCDocument& document) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value
    // that the next check catches.
    json parsed = json::parse(document.masked(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

/// An event's list without our handlers, and whether anything went.
std::pair<json, bool> stripEntries(const json& list) {
    json entries = list;
    bool changed = false;
    // Runs from the back because erasing an entry shifts those after it, which have been visited
    // by then. An empty list never enters the loop.
    for (size_t index = entries.size(); index-- > 0;) {
        json& entry = entries[index];
        auto handlers = entry.find("hooks");
        // An entry is either a group with its own "hooks" list or a handler with the command
        // directly in it. The member lookups need objects, which strip() has checked with
        // isListOfObjects().
        if (handlers != entry.end() && isListOfObjects(*handlers)) {
            json kept = json::array();
            for (const auto& handler : *handlers) {
                if (!runsOurHelper(handler)) {
                    kept.push_back(handler);
                }
            }
            // Equal sizes mean none of the handlers was ours. A group that was empty from the
            // start also ends here and is kept.
            if (kept.size() == handlers->size()) {
                continue;
            }
            changed = true;
            // A group goes whole, with its other members, once its last handler is gone. With two
            // handlers of which one is ours, the group stays with the other.
            if (kept.empty()) {
                entries.erase(index);
            } else {
                *handlers = std::move(kept);
            }
        } else if (runsOurHelper(entry)) {
            changed = true;
            entries.erase(index);
        }
    }
    return {std::move(entries), changed};
}

}  // namespace

// MARK: - The hook lock

namespace detail {

HookLock::HookLock() {
    // flock() belongs to the open file, so opening the lock file a second time in this thread
    // would wait for itself. A nested lock therefore only raises the depth and opens nothing.
    if (lockDepth > 0) {
        ++lockDepth;
        held_ = true;
        return;
    }
    createSupportFolder();
    fd_ = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return;
    }
    // Waits until the other holder lets go. A signal can interrupt the wait, which is then started
    // again; another error gives the lock up and closes the file.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
    held_ = true;
    // Marks the one instance that owns the descriptor, so nested instances never unlock the file.
    outermost_ = true;
    lockDepth = 1;
}

// Instances must be destroyed in reverse order of creation, as nested scopes do: the outermost one
// releases the file whatever the depth says.
HookLock::~HookLock() {
    if (!held_) {
        return;
    }
    --lockDepth;
    if (outermost_) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
}

}  // namespace detail

fs::path lockFile() {
    return AppPaths::appSupport() / "hooks.lock";
}
fs::path appPathFile() {
    return AppPaths::appSupport() / "app-path";
}
fs::path missingSinceFile() {
    return AppPaths::appSupport() / "app-missing-since";
}

// MARK: - Installation marker and absence stamp

void recordInstalledApp(const fs::path& at) {
    createSupportFolder();
    try {
        writeFileAtomically(appPathFile(), at.native());
    } catch (const std::exception&) {
        // The marker only ever delays a removal decision; losing it is harmless.
    }
    // The application has just been seen, so an absence counted earlier no longer holds. This runs
    // even when the marker could not be written.
    writeFirstMissing(std::nullopt);
}

std::optional<Date> readFirstMissing() {
    auto contents = readFile(missingSinceFile());
    if (!contents) {
        return std::nullopt;
    }
    std::string_view text = trimmed(*contents);
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole trimmed text must be one number, so "12abc" is refused. std::from_chars also
    // accepts "inf" and "nan", which could not be compared as dates, hence the finite check.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(seconds)) {
        return std::nullopt;
    }
    return Date::fromUnixSeconds(seconds);
}

void writeFirstMissing(std::optional<Date> date) {
    if (!date) {
        std::error_code ignored;
        fs::remove(missingSinceFile(), ignored);
        return;
    }
    // A readable stamp is kept, so repeated calls do not push the first absence forward and the
    // grace period can run out. An unreadable stamp is overwritten.
    if (readFirstMissing()) {
        return;
    }
    createSupportFolder();
    // Without a precision the shortest digits that read back as the same double are written. A
    // number that does not fit the buffer is reported as an error, and no stamp is written.
    char text[64];
    auto [end, error] =
        std::to_chars(text, text + sizeof text, date->unixSeconds(), std::chars_format::fixed);
    if (error != std::errc()) {
        return;
    }
    try {
        writeFileAtomically(missingSinceFile(), std::string_view(text, end - text));
    } catch (const std::exception&) {
    }
}

// A missing, blank or badly encoded marker gives nothing, which appIsDefinitelyGone() answers with
// no.
std::optional<fs::path> readRecordedPath() {
    auto contents = readFile(appPathFile());
    if (!contents || !isValidUTF8(*contents)) {
        return std::nullopt;
    }
    std::string_view text = trimmed(*contents);
    if (text.empty()) {
        return std::nullopt;
    }
    return fs::path(std::string(text));
}

// MARK: - Removal decision

Installation::Installation()
    : fileExists([](const fs::path& path) {
          // stat() follows symbolic links, so a link whose target has gone counts as missing.
          struct stat info {};
          return ::stat(path.c_str(), &info) == 0;
      }),
      locateBundle([] { return HookCleanup::locateBundle(ownProgramPath()); }),
      socketIsAnswering(
          [] { return HookCleanup::socketIsAnswering(AppPaths::appSupport() / "notch.sock"); }),
      now([] { return Date::fromSystem(std::chrono::system_clock::now()); }),
      firstMissingAt([] { return readFirstMissing(); }),
      setFirstMissingAt([](std::optional<Date> date) { writeFirstMissing(date); }),
      recordPath([](const fs::path& path) { recordInstalledApp(path); }) {}

bool appIsDefinitelyGone() {
    return appIsDefinitelyGone(readRecordedPath(), Installation());
}

bool appIsDefinitelyGone(const std::optional<fs::path>& recordedPath,
                         const Installation& installation) {
    // Without a recorded path there is nothing whose absence could be judged, so the answer is no
    // and any old stamp is dropped.
    if (!recordedPath) {
        installation.setFirstMissingAt(std::nullopt);
        return false;
    }
    // Each sign of life clears the stamp, so only an absence without a break between calls adds up
    // to the grace period.
    if (installation.fileExists(*recordedPath)) {
        installation.setFirstMissingAt(std::nullopt);
        return false;
    }
    // A bundle found elsewhere means the application was moved, and the new path is recorded for
    // the next call. The recorded path itself proves nothing here, having just failed the check
    // above.
    if (auto found = installation.locateBundle();
        found && !found->empty() && found->native() != recordedPath->native()) {
        installation.recordPath(*found);
        installation.setFirstMissingAt(std::nullopt);
        return false;
    }
    // An application that still answers is running, even if no bundle of it was found.
    if (installation.socketIsAnswering()) {
        installation.setFirstMissingAt(std::nullopt);
        return false;
    }
    Date now = installation.now();
    auto stamp = installation.firstMissingAt();
    // The first call that finds nothing only starts the clock. A yes therefore takes at least one
    // later call, however long the application has really been gone.
    if (!stamp) {
        installation.setFirstMissingAt(now);
        return false;
    }
    if (*stamp <= now) {
        // Reaching the limit exactly is enough: with a stamp at second 1000, the answer turns to
        // yes at 1000 plus the grace period.
        return now.secondsSince(*stamp) >= gracePeriod;
    }
    // The clock went back: keep waiting until it passes the stamp again.
    installation.setFirstMissingAt(now);
    return false;
}

// MARK: - Finding a moved bundle

std::vector<fs::path> defaultBundleCandidates(const fs::path& helperPath) {
    // The order matters, since locateBundle() takes the first match: for each name the system
    // folder comes before the user's own, and the helper's surroundings come last.
    std::vector<fs::path> candidates;
    for (auto name : bundleNames) {
        candidates.push_back(fs::path("/Applications") / name);
        candidates.push_back(AppPaths::home("Applications") / name);
    }
    if (!helperPath.empty()) {
        std::error_code error;
        fs::path absolute = fs::absolute(helperPath, error);
        if (error) {
            absolute = helperPath;
        }
        // Climbs three levels from the program: "/opt/Brimlatch.app/Contents/Helpers/tool" gives
        // "/opt/Brimlatch.app". A helper started from another layout fails the extension check and
        // adds no candidate.
        fs::path bundle = absolute.parent_path().parent_path().parent_path();
        if (bundle.extension() == ".app") {
            candidates.push_back(bundle);
        }
    }
    return candidates;
}

std::vector<fs::path> spotlightBundlePaths(std::string_view) {
    // Linux keeps no system-wide index of application bundles.
    return {};
}

std::optional<std::string> bundleIdentifier(const fs::path& atBundlePath) {
    auto contents = readFile(atBundlePath / "Contents" / "Info.plist");
    if (!contents) {
        return std::nullopt;
    }
    return plistBundleIdentifier(*contents);
}

// A completed connection is the whole test; nothing is sent or read. Failing to get a socket
// counts as no answer.
bool socketIsAnswering(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const std::string& bytes = path.native();
    // The added byte is the closing null that is copied along below. A path that does not fit is
    // refused, because a shortened one would name another socket.
    if (bytes.size() + 1 > socketPathField) {
        ::close(fd);
        return false;
    }
    // A live listener whose backlog is full would otherwise hold the caller,
    // an agent's hook, for as long as the application stays stuck.
    timeval limit{0, 500000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.c_str(), bytes.size() + 1);
    // Fails when the file is missing and also when a socket file was left behind with nobody
    // listening, so the file alone does not count as life.
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool isInTrash(const fs::path& path) {
    const std::string& text = path.native();
    auto endsWith = [&](std::string_view suffix) {
        return text.size() >= suffix.size() &&
               text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    // The search needs a slash after the folder name, so the suffix test adds the case where the
    // path is the trash folder itself. A name such as "/.Trashed" matches neither.
    if (text.find("/.Trash/") != std::string::npos || endsWith("/.Trash")) {
        return true;
    }
    // The freedesktop trash: "Trash" in the data folder, and ".Trash-<uid>"
    // at the top of other volumes.
    if (text.find("/.local/share/Trash/") != std::string::npos || endsWith("/.local/share/Trash")) {
        return true;
    }
    auto volumeTrash = text.find("/.Trash-");
    while (volumeTrash != std::string::npos) {
        // Eight is the length of "/.Trash-". In "/mnt/.Trash-1000/files/A.app" the digits are
        // "1000" and a slash follows, so the path is in the trash; "/.Trash-old" has no digits and
        // the search goes on.
        size_t digits = volumeTrash + 8;
        size_t end = digits;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
            ++end;
        }
        if (end > digits && (end == text.size() || text[end] == '/')) {
            return true;
        }
        volumeTrash = text.find("/.Trash-", volumeTrash + 1);
    }
    return false;
}

std::optional<fs::path> locateBundle(const fs::path& helperPath) {
    auto matches = [](const fs::path& candidate) {
        // A bundle in the trash would still have the right identifier, so it is ruled out first.
        // An unreadable property list gives no identifier and cannot match.
        return !isInTrash(candidate) && bundleIdentifier(candidate) == appBundleIdentifier;
    };
    for (const auto& candidate : defaultBundleCandidates(helperPath)) {
        if (matches(candidate)) {
            return candidate;
        }
    }
    for (const auto& candidate : spotlightBundlePaths(appBundleIdentifier)) {
        if (matches(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// MARK: - Configuration files

std::vector<ConfigPair> configs() {
    std::vector<ConfigPair> pairs{
        {AppPaths::claudeSettings(), AppPaths::claudeSettingsBackup()},
        {AppPaths::codexHooks(), AppPaths::codexHooksBackup()},
        {AppPaths::cursorHooks(), AppPaths::cursorHooksBackup()},
        {AppPaths::geminiSettings(), AppPaths::geminiSettingsBackup()},
        {AppPaths::qwenSettings(), AppPaths::qwenSettingsBackup()},
    };
    for (const auto& home : AppPaths::catalogHookHomes) {
        pairs.push_back(AppPaths::catalogSettings(home));
    }
    return pairs;
}

std::vector<ConfigPair> retiredConfigs() {
    std::vector<ConfigPair> pairs;
    for (const auto& home : AppPaths::retiredHookHomes) {
        pairs.push_back(AppPaths::catalogSettings(home));
    }
    return pairs;
}

// MARK: - Stripping

bool isOurs(std::string_view command) {
    for (auto marker : hookMarkers) {
        if (command.find(marker) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// An empty array passes. stripEntries() then finds nothing to remove, so an event that was already
// empty stays in the file.
bool isListOfObjects(const json& value) {
    if (!value.is_array()) {
        return false;
    }
    for (const auto& element : value) {
        if (!element.is_object()) {
            return false;
        }
    }
    return true;
}

bool runsOurHelper(const json& handler) {
    auto command = handler.find("command");
    // The type is checked first because get_ref() throws for a value that is not a string. A
    // handler without a command is never ours.
    return command != handler.end() && command->is_string() &&
           isOurs(command->get_ref<const std::string&>());
}

std::pair<json, bool> strip(const json& settings) {
    // The end iterator stands for "not found" here, so settings that are not an object and
    // settings without "hooks" both come back unchanged.
    auto hooks = settings.is_object() ? settings.find("hooks") : settings.end();
    if (hooks == settings.end() || !hooks->is_object()) {
        return {settings, false};
    }
    // Changes go into a copy while the loop walks the original, since erasing an event from the
    // object being walked would invalidate the iterator.
    json remaining = *hooks;
    bool anyChanged = false;
    // nlohmann's object keeps its members in ascending key order.
    for (const auto& [event, list] : hooks->items()) {
        // One element that is not an object is enough to leave the event's whole list alone, our
        // entries in it included.
        if (!isListOfObjects(list)) {
            continue;
        }
        auto [entries, changed] = stripEntries(list);
        if (!changed) {
            continue;
        }
        anyChanged = true;
        if (entries.empty()) {
            remaining.erase(event);
        } else {
            remaining[event] = std::move(entries);
        }
    }
    if (!anyChanged) {
        return {settings, false};
    }
    json result = settings;
    // Emptied levels disappear: {"hooks":{"Stop":[ours]},"a":1} becomes {"a":1}, while other
    // events keep "hooks" in place.
    if (remaining.empty()) {
        result.erase("hooks");
    } else {
        result["hooks"] = std::move(remaining);
    }
    return {std::move(result), true};
}

bool strip(const fs::path& configAt, const std::optional<fs::path>& backupTo) {
    auto text = readFile(configAt);
    if (!text || !isValidUTF8(*text)) {
        return false;
    }
    JSONCDocument document(*text);
    auto settings = parseConfigObject(document);
    if (!settings) {
        return false;
    }
    auto [stripped, changed] = strip(*settings);
    if (!changed) {
        return false;
    }
    // Comes after the check for changes, so a run that removes nothing leaves the older backup
    // alone, and before the write, while the old text is still at hand.
    if (backupTo) {
        try {
            ConfigFile::write(*text, *backupTo);
        } catch (const std::exception&) {
            // The entries still go; a stale backup is better than leaving them.
        }
    }
    std::string rewritten;
    // True when masking altered nothing, so the text is plain JSON and is written anew from the
    // parsed value. With comments or trailing commas only "hooks" is replaced in the original
    // text.
    if (document.comments().empty() && document.masked() == *text) {
        rewritten = ConfigFile::prettyJSON(stripped);
    } else {
        // Stays empty when stripping removed the last event and "hooks" with it.
        std::optional<json> hooks;
        if (auto member = stripped.find("hooks"); member != stripped.end()) {
            hooks = *member;
        }
        rewritten = ConfigFile::rewriting(*text, {{"hooks", hooks}}, configAt);
    }
    ConfigFile::write(rewritten, configAt);
    return true;
}

bool stripRetired(const fs::path& configAt, const fs::path& backup) {
    std::error_code error;
    // A check that fails counts as no backup, since the error form of exists() then returns false.
    bool hadBackup = fs::exists(backup, error);
    bool changed = strip(configAt, hadBackup ? std::optional<fs::path>(backup) : std::nullopt);
    // Only a file that this call emptied may be deleted; one that held an empty object before is
    // left alone. The file is read again, so what is on disk decides.
    if (changed && !hadBackup) {
        auto text = readFile(configAt);
        if (text && isValidUTF8(*text)) {
            auto settings = parseConfigObject(JSONCDocument(*text));
            if (settings && settings->empty()) {
                fs::remove(configAt);
            }
        }
    }
    return changed;
}

namespace {
// Takes no lock itself, so callers must hold it: stripAllConfigs() calls it from inside its own
// lock, and stripRetiredConfigs() hands it to withLock().
std::vector<fs::path> stripRetiredUnlocked() {
    std::vector<fs::path> changed;
    for (const auto& pair : retiredConfigs()) {
        try {
            if (stripRetired(pair.url, pair.backup)) {
                changed.push_back(pair.url);
            }
        } catch (const std::exception&) {
            // One file that cannot be rewritten must not keep the others.
        }
    }
    return changed;
}
}  // namespace

std::vector<fs::path> stripAllConfigs() {
    // Both passes run under one lock, so no other holder can edit the files between them.
    auto changed = withLock([] {
        std::vector<fs::path> files;
        for (const auto& pair : configs()) {
            // Caught for each file, so one that cannot be rewritten is left out of the result and
            // the next is still tried.
            try {
                if (strip(pair.url, pair.backup)) {
                    files.push_back(pair.url);
                }
            } catch (const std::exception&) {
            }
        }
        auto retired = stripRetiredUnlocked();
        files.insert(files.end(), retired.begin(), retired.end());
        return files;
    });
    return changed.value_or(std::vector<fs::path>{});
}

std::vector<fs::path> stripRetiredConfigs() {
    return withLock(stripRetiredUnlocked).value_or(std::vector<fs::path>{});
}

}  // namespace brimlatch::HookCleanup
