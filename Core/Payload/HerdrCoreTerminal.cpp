/*
 * Reads a core's terminal record field by field into a HerdrCoreTerminal. Only the address decides
 * whether there is a result; the other fields fall back to empty or to a default. A separate step
 * turns the parent as recorded into a full address.
 */
#include "Core/Payload/HerdrCoreTerminal.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "Core/Coding/PayloadValue.hpp"

namespace brimlatch {

using nlohmann::json;

namespace {
std::optional<std::string> text(const json& object, const char* key) {
    if (const std::string* value = payload::text(object, key))
        return *value;
    return std::nullopt;
}
}  // namespace

std::optional<Date> HerdrCoreTerminal::date(const json& ms) {
    if (!ms.is_number())
        return std::nullopt;
    double value = ms.get<double>();
    // Zero and negative times count as unset, and the finite test keeps NaN and infinity out of
    // the date. A value of 1500 becomes 1.5 seconds.
    if (!std::isfinite(value) || value <= 0)
        return std::nullopt;
    return Date::fromUnixSeconds(value / 1000.0);
}

std::optional<HerdrCoreTerminal::Foreground> HerdrCoreTerminal::readForeground(const json& value) {
    if (!value.is_object())
        return std::nullopt;
    return Foreground{payload::wholeNumber(payload::member(value, "pid")), text(value, "cwd")};
}

std::optional<HerdrCoreTerminal> HerdrCoreTerminal::fromRecord(const json& record) {
    const std::string* address = payload::text(record, "address");
    if (address == nullptr || address->empty())
        return std::nullopt;

    HerdrCoreTerminal terminal;
    terminal.address = *address;
    terminal.pid = payload::wholeNumber(payload::member(record, "pid"));
    terminal.parent = text(record, "parent");
    terminal.cwd = text(record, "cwd");
    // A record without a usable state is live.
    const std::string* state = payload::text(record, "state");
    // The comparison is exact, so "Live" would count as not live.
    terminal.isLive = state == nullptr || *state == "live";
    terminal.title = text(record, "title");
    // An empty title is dropped to keep the rule that a title, when present, has text.
    if (terminal.title && terminal.title->empty())
        terminal.title.reset();
    if (const json* status = payload::member(record, "status")) {
        terminal.status = HerdrProgramStatus::fromJSON(*status);
    }
    terminal.turn = payload::wholeNumber(payload::member(record, "turn")).value_or(0);
    if (const json* foreground = payload::member(record, "foreground")) {
        terminal.foreground = readForeground(*foreground);
    }
    if (const json* labels = payload::member(record, "labels"); labels && labels->is_object()) {
        std::map<std::string, std::string> read;
        // Labels are taken all together or not at all: {"a": "x", "b": 1} leaves the map empty,
        // not holding just "a".
        bool allTexts = true;
        for (auto it = labels->begin(); it != labels->end(); ++it) {
            if (!it->is_string()) {
                allTexts = false;
                break;
            }
            read.emplace(it.key(), it->get<std::string>());
        }
        if (allTexts)
            terminal.labels = std::move(read);
    }
    if (const json* created = payload::member(record, "created_ms"))
        terminal.createdAt = date(*created);
    if (const json* started = payload::member(record, "program_started_ms")) {
        terminal.programStartedAt = date(*started);
    }
    return terminal;
}

std::optional<std::string> HerdrCoreTerminal::parentAddress() const {
    if (!parent || parent->empty())
        return std::nullopt;
    // The last slash ends this terminal's prefix. For address "a/b/c", a parent of "x" becomes
    // "a/b/x", while "q/x" already has a slash and is returned unchanged. An address without a
    // slash has no prefix to add.
    std::size_t slash = address.rfind('/');
    if (slash != std::string::npos && parent->find('/') == std::string::npos) {
        return address.substr(0, slash) + "/" + *parent;
    }
    return parent;
}

}  // namespace brimlatch
