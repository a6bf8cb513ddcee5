// The terminal multiplexers a session can run inside.
#pragma once

#include <optional>
#include <string_view>

namespace brimlatch {

enum class MultiplexerKind { tmux, herdr, herdrCore };

constexpr std::string_view rawValue(MultiplexerKind kind) {
    switch (kind) {
        case MultiplexerKind::tmux:
            return "tmux";
        case MultiplexerKind::herdr:
            return "herdr";
        case MultiplexerKind::herdrCore:
            return "herdr-core";
    }
    return "tmux";
}

}  // namespace brimlatch
