// What the open sheet shows: the full session list (with sessions pinned on
// top when it took over from a spotlight) or a spotlight of a few sessions.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace brimlatch {

struct SheetContent {
    struct list {
        std::vector<std::string> pinned;
        friend bool operator==(const list&, const list&) = default;
    };
    struct spotlight {
        /// In display order.
        std::vector<std::string> ids;
        friend bool operator==(const spotlight&, const spotlight&) = default;
    };

    std::variant<list, spotlight> value = list{};

    friend bool operator==(const SheetContent&, const SheetContent&) = default;
};

}  // namespace brimlatch
