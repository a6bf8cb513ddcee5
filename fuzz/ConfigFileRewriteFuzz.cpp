// Rewrites arbitrary text's "hooks" member. A rewrite either refuses, or
// changes nothing outside the replaced, inserted or removed member: the bytes
// before and after it, and every comment, survive. Text that a strict reader
// of JSON with comments accepts stays readable, holding the same value with
// only "hooks" changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Shared/Files/ConfigFile.hpp"
#include "Shared/Files/JSONCDocument.hpp"
#include "tests/Support/StrictJSONC.hpp"

namespace {

// The lists are compared before and after a rewrite, so a lost, altered, added or reordered
// comment fails, while one that only moved to another offset passes.
std::vector<std::string> commentTexts(const std::string& text) {
    brimlatch::JSONCDocument document(text);
    std::vector<std::string> texts;
    for (auto range : document.comments()) {
        texts.push_back(text.substr(range.lowerBound, range.size()));
    }
    return texts;
}

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// True when output starts with the first prefix bytes of text and ends with text from suffixFrom
// on. The size check keeps the two parts from sharing bytes in output and the subtraction from
// wrapping. With text "abcdef", prefix 2 and suffixFrom 4, output needs at least 4 bytes, "ab" in
// front and "ef" at the end.
bool keeps(const std::string& output, const std::string& text, size_t prefix, size_t suffixFrom) {
    size_t tail = text.size() - suffixFrom;
    return output.size() >= prefix + tail && output.compare(0, prefix, text, 0, prefix) == 0 &&
           output.compare(output.size() - tail, tail, text, suffixFrom, tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using nlohmann::json;
    // The first byte is spent on the choice below, and size - 1 would wrap on empty input.
    if (size == 0) {
        return 0;
    }
    const bool remove = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::optional<json> value;
    if (!remove) {
        value = json{{"Stop", json::array({json{{"command", "/a/spindrel"}}})}};
    }
    brimlatch::JSONCDocument document(text);
    auto found = document.topLevelValueRange("hooks");

    std::string output;
    try {
        output = brimlatch::ConfigFile::rewriting(text, {{"hooks", value}}, "fuzz.json");
    } catch (const brimlatch::ConfigFile::RewriteFailure&) {
        // Refusing is a valid outcome. An exception of another type is not caught and fails the
        // run.
        return 0;
    }
    require(commentTexts(output) == commentTexts(text));
    if (auto before = brimlatch::testing::StrictJSONC::parse(text); before && before->is_object()) {
        auto after = brimlatch::testing::StrictJSONC::parse(output);
        require(after.has_value());
        json expected = *before;
        if (value) {
            expected["hooks"] = *value;
        } else {
            // Erasing an absent key does nothing, so this also holds when there was no member to
            // remove.
            expected.erase("hooks");
        }
        require(*after == expected);
    }
    if (remove && !found) {
        require(output == text);
    } else if (!remove && found) {
        require(keeps(output, text, found->lowerBound, found->upperBound));
    } else if (!remove) {
        // Prefix and suffix meet at the insertion point, so all of the old text must survive
        // around the new member.
        size_t offset = *document.rootInsertionOffset();
        require(keeps(output, text, offset, offset));
    } else {
        require(output.size() < text.size());
    }
    return 0;
}
