#include "Conversation/Readers/LineRecord.hpp"

#include <vector>

#include "Conversation/Readers/LineJSON.hpp"

namespace brimlatch::LineRecord {

namespace {
thread_local bool libraryOnly = false;
}  // namespace

std::optional<nlohmann::ordered_json> object(std::string_view line, const Shape& shape) {
    if (line.empty()) {
        return std::nullopt;
    }
    if (libraryOnly) {
        return LineJSON::parseObject<nlohmann::ordered_json>(line);
    }
    if (std::optional<nlohmann::ordered_json> read = RecordSkim::ordered(line, shape)) {
        return read;
    }
    // Bytes that are not UTF-8, a lone surrogate escape, an error: the
    // library's reading repairs what can be repaired and refuses the rest.
    std::vector<std::string_view> names;
    names.reserve(shape.members.size());
    for (const Shape::Member& member : shape.members) {
        names.push_back(member.name);
    }
    return LineJSON::parseObject<nlohmann::ordered_json>(line, names);
}

LibraryReading::LibraryReading() : previous_(libraryOnly) {
    libraryOnly = true;
}

LibraryReading::~LibraryReading() {
    libraryOnly = previous_;
}

}  // namespace brimlatch::LineRecord
