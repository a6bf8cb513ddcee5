#include "Ingestion/Indexes/IndexJSON.hpp"

#include <nlohmann/json.hpp>

namespace brimlatch::IndexJSON {

std::optional<nlohmann::json> parseObject(std::string_view data) {
    using nlohmann::json;
    bool tooDeep = false;
    // The parser itself keeps no recursion; refusing deep values here keeps
    // the tree (and its recursive destruction) shallow.
    auto limit = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > maximumNesting) {
            tooDeep = true;
            return false;
        }
        return true;
    };
    json value = json::parse(data, limit, false);
    if (tooDeep || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace brimlatch::IndexJSON
