// Feeds arbitrary code and language tags to the syntax tint. It may not
// crash; spans come in order, never overlap, are never empty and lie on
// character boundaries; line marks, when given, are one per line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Conversation/Prose/SyntaxTint.hpp"
#include "Core/Text/Graphemes.hpp"

namespace {

using namespace brimlatch;

constexpr std::string_view kLanguages[] = {"",    "swift", "ts",   "py",      "go",  "rs",
                                           "sh",  "json",  "yaml", "rb",      "cpp", "sql",
                                           "css", "html",  "diff", "markdown"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    std::string_view tag = kLanguages[data[0] % std::size(kLanguages)];
    std::optional<std::string> language;
    if (!tag.empty())
        language = std::string(tag);
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

    auto boundaries = graphemes::boundaries(text);
    auto onBoundary = [&](std::size_t offset) {
        return std::binary_search(boundaries.begin(), boundaries.end(), offset);
    };
    std::size_t last = 0;
    for (const auto& span : SyntaxTint::spans(text, language)) {
        if (span.begin < last || span.end <= span.begin || span.end > text.size() ||
            !onBoundary(span.begin) || !onBoundary(span.end)) {
            std::abort();
        }
        last = span.end;
    }
    if (auto marks = SyntaxTint::lineMarks(language, text)) {
        std::size_t lines = 1;
        for (char c : text)
            lines += c == '\n';
        if (marks->size() != lines)
            std::abort();
    }
    return 0;
}
