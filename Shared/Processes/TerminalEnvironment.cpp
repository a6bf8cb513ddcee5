/*
 * Copies the listed terminal variables out of an environment map by looking up each key in turn;
 * names missing from the map are left out.
 */
#include "Shared/Processes/TerminalEnvironment.hpp"

namespace brimlatch::TerminalEnvironment {

std::map<std::string, std::string> capture(const std::map<std::string, std::string>& environment) {
    std::map<std::string, std::string> captured;
    for (std::string_view key : keys) {
        if (auto found = environment.find(std::string(key)); found != environment.end()) {
            captured.insert(*found);
        }
    }
    return captured;
}

}  // namespace brimlatch::TerminalEnvironment
