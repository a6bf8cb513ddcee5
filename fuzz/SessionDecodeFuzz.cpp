// Decodes arbitrary bytes as a saved-sessions file: a JSON array whose
// elements are read one by one as Session records. Every record that reads
// must write back to a text that reads as the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <nlohmann/json.hpp>

#include "Core/Coding/Coding.hpp"
#include "Core/Session/Session.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using nlohmann::json;
    json document = json::parse(data, data + size, nullptr, false);
    if (document.is_discarded() || !document.is_array())
        return 0;
    for (const auto& element : document) {
        brimlatch::Session session;
        try {
            session = brimlatch::coding::decode<brimlatch::Session>(element);
        } catch (const std::exception&) {
            continue;  // an unreadable record is skipped
        }
        std::string text = brimlatch::coding::encode(session).dump();
        auto again = brimlatch::coding::decode<brimlatch::Session>(json::parse(text));
        if (!(again == session))
            std::abort();
        // Adoption and the saved copy are total on any readable record.
        auto saved = session.preparedForDisk();
        (void)saved.displayTitle(true);
        (void)session.finishMark();
    }
    return 0;
}
