// Feeds arbitrary bytes to the reader of Antigravity's conversation summaries,
// both as the decoded protobuf bytes and as the base64 text the database
// holds. Nothing may crash, and every summary kept must be a usable title.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Core/Text/Unicode.hpp"
#include "Ingestion/Indexes/AntigravitySessionIndex.hpp"
#include "Ingestion/Indexes/Base64.hpp"
#include "Ingestion/Indexes/ProtobufWire.hpp"

namespace {

using namespace brimlatch;

void check(const std::vector<AntigravitySessionIndex::Summary>& summaries) {
    for (const auto& summary : summaries) {
        if (summary.title.empty() || !unicode::isValidUTF8(summary.title) ||
            !unicode::isValidUTF8(summary.id) ||
            unicode::trimmedWhitespaceAndNewlines(summary.title) != summary.title ||
            AntigravitySessionIndex::isPlaceholderTitle(summary.title, summary.id) ||
            (summary.timestamp && *summary.timestamp < 0)) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(AntigravitySessionIndex::parseSummaryBytes(bytes));
    check(AntigravitySessionIndex::parseSummaries(bytes));
    if (auto title = AntigravitySessionIndex::latestTitle(bytes); title && title->empty()) {
        std::abort();
    }
    if (auto decoded = Base64::decode(bytes); decoded && decoded->size() > bytes.size()) {
        std::abort();
    }
    for (auto payload : ProtobufWire::lengthDelimitedFields(bytes, 3)) {
        if (payload.data() < bytes.data() ||
            payload.data() + payload.size() > bytes.data() + size) {
            std::abort();
        }
    }
    return 0;
}
