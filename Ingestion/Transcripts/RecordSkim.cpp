#include "Ingestion/Transcripts/RecordSkim.hpp"

// As the Debian library was built: with its threads on, which changes the
// layout of its parser.
#ifndef SIMDJSON_THREADS_ENABLED
#define SIMDJSON_THREADS_ENABLED 1
#endif
#include <simdjson.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Core/Coding/JSONReader.hpp"

namespace brimlatch::RecordSkim {

namespace {

namespace od = simdjson::ondemand;
using nlohmann::json;

// Thrown out of the recursion to hand the line back to the whole-line reader.
struct Undecided {};

// Lines longer than this give their buffers back once read.
constexpr std::size_t largeLine = 4 << 20;

void require(bool holds) {
    if (!holds) {
        throw Undecided{};
    }
}

template <typename T>
T take(simdjson::simdjson_result<T>&& result) {
    T value;
    require(std::move(result).get(value) == simdjson::SUCCESS);
    return value;
}

// The value's JSON text, read the whole-line reader's way.
json built(std::string_view raw) {
    std::optional<json> value = JSONReader::parse(raw);
    require(value.has_value());
    return std::move(*value);
}

std::string_view rawText(od::value& value) {
    switch (take(value.type())) {
        case od::json_type::object: {
            od::object object = take(value.get_object());
            return take(object.raw_json());
        }
        case od::json_type::array: {
            od::array array = take(value.get_array());
            return take(array.raw_json());
        }
        default:
            return value.raw_json_token();
    }
}

json shaped(od::value& value, const Shape& shape);

json member(od::value& value, const Shape::Member& kept) {
    if (kept.inner == nullptr) {
        return built(rawText(value));
    }
    switch (take(value.type())) {
        case od::json_type::object:
            return shaped(value, *kept.inner);
        case od::json_type::array: {
            json elements = json::array();
            od::array array = take(value.get_array());
            for (auto element : array) {
                od::value item = take(std::move(element));
                if (take(item.type()) == od::json_type::object) {
                    elements.push_back(shaped(item, *kept.inner));
                } else {
                    elements.push_back(built(rawText(item)));
                }
            }
            return elements;
        }
        default:
            return built(rawText(value));
    }
}

json shaped(od::value& value, const Shape& shape) {
    json result = json::object();
    std::vector<std::string_view> seen;
    od::object object = take(value.get_object());
    for (auto field : object) {
        od::field entry = take(std::move(field));
        const std::string_view name = take(entry.unescaped_key());
        const Shape::Member* kept = nullptr;
        for (const Shape::Member& candidate : shape.members) {
            if (candidate.name == name) {
                kept = &candidate;
                break;
            }
        }
        if (kept == nullptr) {
            continue;  // skipped by the iteration, never built
        }
        // The whole-line reader keeps the last of a repeated member: rare
        // enough to leave to it.
        for (const std::string_view other : seen) {
            require(other != name);
        }
        seen.push_back(name);
        od::value& memberValue = entry.value();
        if (kept->matters != nullptr) {
            const std::string_view raw = rawText(memberValue);
            if (kept->matters(raw)) {
                result[std::string(name)] = built(raw);
            }
            continue;
        }
        result[std::string(name)] = member(memberValue, *kept);
    }
    return result;
}

}  // namespace

std::optional<json> object(std::string_view line, const Shape& shape) {
    // The parser reads up to 64 bytes past the text: lines are copied into a
    // buffer with room behind them.
    thread_local od::parser parser;
    thread_local std::string buffer;
    buffer.reserve(line.size() + simdjson::SIMDJSON_PADDING);
    buffer.assign(line);
    // A rare huge line should not leave its buffers behind on this thread.
    struct Release {
        bool large;
        ~Release() {
            if (large) {
                parser = od::parser();
                std::string().swap(buffer);
            }
        }
    } release{line.size() > largeLine};
    try {
        od::document document = take(parser.iterate(
            simdjson::padded_string_view(buffer.data(), line.size(), buffer.capacity())));
        od::value root = take(document.get_value());
        require(take(root.type()) == od::json_type::object);
        json result = shaped(root, shape);
        // Nothing may follow the object.
        const char* rest = nullptr;
        require(document.current_location().get(rest) != simdjson::SUCCESS);
        return result;
    } catch (const Undecided&) {
        return std::nullopt;
    }
}

}  // namespace brimlatch::RecordSkim
