// Our fast JSON reader against the JSON library's own reader: every text is
// accepted by both or by neither, and read to the same value of the same
// types; keeping only some members never accepts what the whole refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "Core/Coding/JSONReader.hpp"
#include "Shared/Text/JSONInput.hpp"

namespace {

using nlohmann::json;
using namespace brimlatch;

bool identical(const json& a, const json& b) {
    if (a.type() != b.type()) {
        return false;
    }
    if (a.is_object() || a.is_array()) {
        if (a.size() != b.size()) {
            return false;
        }
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
            if ((a.is_object() && x.key() != y.key()) || !identical(*x, *y)) {
                return false;
            }
        }
        return true;
    }
    return a == b;
}

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<json> expected;
    // The library stops reading at a NUL byte and takes what came before;
    // ours refuses the text, as the grammar does.
    if (!JSONInput::nestsTooDeeply(text) && text.find('\0') == std::string_view::npos) {
        json value = json::parse(JSONInput::replacingLoneSurrogates(text), nullptr, false);
        if (!value.is_discarded()) {
            expected = std::move(value);
        }
    }
    const std::optional<json> read = JSONReader::parse(text);
    require(read.has_value() == expected.has_value());
    if (read) {
        require(identical(*read, *expected));
    }
    static constexpr std::string_view kept[] = {"type", "message", "a"};
    const std::optional<json> some = JSONReader::parse(text, kept);
    require(some.has_value() == expected.has_value());
    return 0;
}
