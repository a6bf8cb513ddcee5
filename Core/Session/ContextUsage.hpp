// How full an agent's context window is, and when it is past the point where
// quality can slip.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace brimlatch {

struct ContextUsage {
    std::int64_t tokens = 0;
    /// The size of the context window in tokens.
    std::int64_t limit = 0;
    std::optional<std::string> model;
    std::optional<std::string> effort;

    friend bool operator==(const ContextUsage&, const ContextUsage&) = default;

    /// A compact token count: "999", "2k", "1.5M".
    static std::string compact(std::int64_t count);
    /// The fill as a whole percentage, at most "100%".
    std::string percentLabel() const;
};

/// When a context is past its sweet spot (0.6 of the window, at most 300000
/// tokens), and by how many steps of 100000 tokens.
namespace ContextAdvice {
std::int64_t sweetSpot(std::int64_t window);
bool isPastSweetSpot(std::int64_t tokens, std::int64_t window);
std::int64_t step(std::int64_t tokens, std::int64_t window);
}  // namespace ContextAdvice

void to_json(nlohmann::json& j, const ContextUsage& value);
void from_json(const nlohmann::json& j, ContextUsage& value);

}  // namespace brimlatch
