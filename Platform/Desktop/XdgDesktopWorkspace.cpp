#include "Platform/Desktop/XdgDesktopWorkspace.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "Core/Runtime/BackgroundWork.hpp"
#include "Shared/Processes/HelperProcess.hpp"
#include "Shared/Text/HexDigits.hpp"

extern char** environ;

namespace brimlatch {
namespace {

/// Seconds the file manager's bus call may take before it is given up.
constexpr std::chrono::seconds startLimit{10};

bool isUnreserved(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

/// Runs `arguments` (an absolute program path first) with standard input and
/// output on the null device and waits for it to end. The helper-process
/// runner is not used here: it collects output through a pipe, which an
/// application started by the program would inherit, keeping the runner
/// waiting until its time limit and dying of a broken pipe afterwards.
void runQuietly(const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return;
    }
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                         fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void inBackground(std::function<void()> work) {
    if (BackgroundWork::isInstalled()) {
        BackgroundWork::current().run(std::move(work));
    }
}

}  // namespace

std::shared_ptr<DesktopWorkspace> DesktopWorkspace::system() {
    static const auto workspace = std::make_shared<XdgDesktopWorkspace>();
    return workspace;
}

std::optional<std::string> XdgDesktopWorkspace::program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!rest.empty()) {
        std::size_t colon = rest.find(':');
        std::string_view folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        if (!folder.starts_with('/')) {
            continue;  // a relative entry would depend on our working folder
        }
        std::string candidate = std::string(folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string XdgDesktopWorkspace::fileURI(const std::string& path) {
    std::string uri = "file://";
    for (unsigned char byte : path) {
        if (isUnreserved(byte) || byte == '/') {
            uri += static_cast<char>(byte);
        } else {
            uri += '%';
            appendUpperHex(uri, byte);
        }
    }
    return uri;
}

std::vector<std::string> XdgDesktopWorkspace::showItemsArguments(const std::string& path) {
    // The array is written in GVariant text; the percent-encoded URI holds
    // no quote or backslash that could end the string early.
    return {"call",
            "--session",
            "--dest",
            "org.freedesktop.FileManager1",
            "--object-path",
            "/org/freedesktop/FileManager1",
            "--method",
            "org.freedesktop.FileManager1.ShowItems",
            "['" + fileURI(path) + "']",
            ""};
}

std::string XdgDesktopWorkspace::parentFolder(const std::string& path) {
    std::string_view trimmed = path;
    while (trimmed.size() > 1 && trimmed.ends_with('/')) {
        trimmed.remove_suffix(1);
    }
    std::size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos || slash == 0) {
        return "/";
    }
    return std::string(trimmed.substr(0, slash));
}

void XdgDesktopWorkspace::launch(const std::string& target) {
    auto opener = program("xdg-open");
    auto setsid = program("setsid");
    if (!opener || !setsid) {
        return;
    }
    // "setsid -f" returns as soon as the opener runs in a session of its
    // own, so nothing of ours waits for, or stops, the application it starts.
    runQuietly({*setsid, "-f", *opener, target});
}

void XdgDesktopWorkspace::openURL(const std::string& url) {
    if (url.empty() || url.starts_with('-')) {
        return;  // not a URL, and the opener would read it as an option
    }
    inBackground([url] { launch(url); });
}

void XdgDesktopWorkspace::openPath(const std::string& path) {
    inBackground([path] { launch(fileURI(path)); });
}

void XdgDesktopWorkspace::reveal(const std::string& path) {
    inBackground([path] {
        if (auto gdbus = program("gdbus")) {
            auto reply =
                HelperProcess::run(*gdbus, showItemsArguments(path), std::nullopt, startLimit);
            if (reply && reply->status == 0) {
                return;
            }
        }
        launch(fileURI(parentFolder(path)));
    });
}

}  // namespace brimlatch
