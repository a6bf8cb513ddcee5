/*
 * Judges a process purely by its argument list: it finds the app-server subcommand, then looks
 * after it for a sign that many sessions share the server. For engine "codex", walkProcessTree
 * asks this about ancestors without a terminal and ends its walk at a match.
 */
#include "spindrel/CodexAppServer.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace brimlatch::CodexAppServer {

bool isShared(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) {
        return false;
    }
    auto server = std::find(arguments.begin() + 1, arguments.end(), "app-server");
    if (server == arguments.end()) {
        return false;
    }
    if (std::find(server + 1, arguments.end(), "--managed-daemon") != arguments.end()) {
        return true;
    }
    constexpr std::string_view listenPrefix = "--listen=";
    for (auto argument = server + 1; argument != arguments.end(); ++argument) {
        // Stays unset for other arguments and for a trailing "--listen" with no value, so neither
        // counts as shared.
        std::optional<std::string_view> value;
        if (*argument == "--listen") {
            if (argument + 1 != arguments.end()) {
                value = *(argument + 1);
            }
        } else if (argument->starts_with(listenPrefix)) {
            value = std::string_view(*argument).substr(listenPrefix.size());
        }
        if (value && !value->empty() && *value != "stdio://" && *value != "off") {
            return true;
        }
    }
    return false;
}

}  // namespace brimlatch::CodexAppServer
