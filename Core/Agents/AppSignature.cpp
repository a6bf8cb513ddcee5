/*
 * Recognises an application by testing each dot-separated part of its lower-cased bundle
 * identifier against the token, then its whole lower-cased name.
 */
#include "Core/Agents/AppSignature.hpp"

#include "Core/Text/Unicode.hpp"

namespace brimlatch {

bool AppSignature::matches(std::string_view bundleIdentifier, std::string_view name) const {
    std::string bundle = unicode::lowercased(bundleIdentifier);
    std::string_view rest = bundle;
    while (true) {
        std::size_t dot = rest.find('.');
        // Without a dot, `npos` makes this the whole remainder, so the last component is tested
        // before the loop ends.
        if (rest.substr(0, dot) == match) {
            return true;
        }
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    return !name.empty() && unicode::lowercased(name) == match;
}

}  // namespace brimlatch
