// The terminal multiplexers a session can run inside.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace brimlatch {

enum class MultiplexerKind { tmux, herdr, herdrCore };

inline constexpr std::array<MultiplexerKind, 3> allMultiplexerKinds{
    MultiplexerKind::tmux, MultiplexerKind::herdr, MultiplexerKind::herdrCore};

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

/// The kind whose raw value is exactly `text`.
constexpr std::optional<MultiplexerKind> multiplexerKind(std::string_view text) {
    for (MultiplexerKind kind : allMultiplexerKinds) {
        if (rawValue(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch
