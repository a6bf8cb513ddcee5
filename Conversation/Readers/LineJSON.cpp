#include "Conversation/Readers/LineJSON.hpp"

#include "Core/Coding/PayloadValue.hpp"
#include "Shared/Text/JSONInput.hpp"
#include "Shared/Text/UTF8.hpp"

namespace brimlatch::LineJSON {

std::optional<std::string> prepared(std::string_view text) {
    // Tool inputs are walked recursively further on (flattening, copying),
    // so the readers refuse what the payload readers would refuse.
    if (text.empty() || JSONInput::nestsTooDeeply(text, static_cast<int>(payload::maximumDepth))) {
        return std::nullopt;
    }
    // A long line is copied once, not twice, when its bytes are sound.
    if (isValidUTF8(text)) {
        return JSONInput::replacingLoneSurrogates(text);
    }
    return JSONInput::replacingLoneSurrogates(repairingUTF8(text));
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            result += separator;
        }
        result += parts[i];
    }
    return result;
}

}  // namespace brimlatch::LineJSON
