// Reads arbitrary bytes as a hook envelope. Whatever arrives on the hook
// socket, reading never crashes, and an accepted event keeps its promises:
// its kept JSON texts read back as JSON, its name has a wire form.
//
// The first byte picks the road: as sent, or wrapped as the payload of an
// envelope with a meta object (so that mutations reach the tool-call readers
// without first having to rediscover the envelope's shape).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "Ingestion/Hooks/HookEvent.hpp"

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void check(const std::optional<brimlatch::HookEvent>& event) {
    if (!event) {
        return;
    }
    require(!brimlatch::rawValue(event->name).empty());
    for (const auto* kept : {&event->rawQuestionsJSON, &event->permissionSuggestionsJSON}) {
        if (*kept) {
            const auto json = nlohmann::json::parse(**kept, nullptr, false);
            require(json.is_array() || json.is_object());
        }
    }
    if (event->lastAssistantMessage) {
        require(!event->lastAssistantMessage->empty());
        require(event->reportsLastAssistantMessage);
    }
    (void)event->isUnattendedRun();
    (void)event->turnWasInterrupted();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
        case 0:
            check(brimlatch::HookEvent::parse(rest));
            break;
        case 1: {
            // The rest as the payload, beside a plausible meta.
            const std::string meta =
                R"({"engine":"claude","tty":"pts/1","ttyOwnerPid":10,"ancestorPids":[10,9],)"
                R"("sharedServerPid":null,"pid":11,"ppid":10,"receivedAt":1.5,"env":{},)"
                R"("mode":"decide","decisionId":"11-1"})";
            check(
                brimlatch::HookEvent::parse(R"({"payload":)" + rest + R"(,"meta":)" + meta + "}"));
            break;
        }
        default: {
            // The rest as a Cursor payload, whose requests are rewritten.
            check(brimlatch::HookEvent::parse(R"({"payload":)" + rest +
                                              R"(,"meta":{"engine":"cursor"}})"));
            break;
        }
    }
    return 0;
}
