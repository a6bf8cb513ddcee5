/*
 * Lowercases an identifier, searches it for a family word and a version, and converts the captured
 * digits to integers, giving no value when nothing matches.
 */
#include "Ingestion/Transcripts/ClaudeModelID.hpp"

#include <charconv>

#include "Core/Text/Regex.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {

namespace {

std::optional<int> decimal(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<ClaudeModelID> ClaudeModelID::make(std::string_view identifier) {
    // The lookahead keeps a date from passing as a minor: in "claude-sonnet-4-20250514" both "20"
    // and "2" are followed by another digit, so the optional group drops out and the result is
    // 4.0.
    static const Regex pattern(
        R"(claude-(fable|opus|sonnet|haiku)-(\d{1,2})(?:[-.](\d{1,2})(?!\d))?)");
    const std::string lowered = unicode::lowercased(identifier);
    const std::optional<Regex::Match> match = pattern.search(lowered);
    if (!match) {
        return std::nullopt;
    }
    const std::optional<int> major = decimal(match->text(lowered, 2));
    if (!major) {
        return std::nullopt;
    }
    ClaudeModelID id{std::string(match->text(lowered, 1)), *major, 0};
    if (match->groups[3].isSet()) {
        id.minor = decimal(match->text(lowered, 3)).value_or(0);
    }
    return id;
}

}  // namespace brimlatch
