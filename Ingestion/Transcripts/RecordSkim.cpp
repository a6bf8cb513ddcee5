/*
 * Walks one JSON line with a forward-only parser and builds just the members a Shape names. Both
 * entry points run inside withDocument(), which owns the per-thread parser and buffer and turns
 * Undecided into an empty result, so a failure deep in the recursion never yields half an object.
 * object() goes through shaped() and member(), which cut out raw text for JSONReader to build;
 * ordered() goes through orderedShaped(), orderedMember() and orderedValue(), which build from the
 * parser's own tokens. Names and raw text are views into per-thread buffers that the next line
 * overwrites, so results copy them.
 */
#include "Ingestion/Transcripts/RecordSkim.hpp"

// As the Debian library was built: with its threads on, which changes the
// layout of its parser.
#ifndef SIMDJSON_THREADS_ENABLED
#define SIMDJSON_THREADS_ENABLED 1
#endif
#include <simdjson.h>

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>
#include <vector>

#include "Core/Coding/JSONReader.hpp"
#include "Core/Coding/PayloadValue.hpp"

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

// Unwraps a simdjson result by its error code, so a parse error leaves the recursion as Undecided,
// the one exception withDocument() catches, and not as an exception of the library's own.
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

// The end of an object or array is only known by walking it, so raw_json() uses the value up: it
// cannot be iterated afterwards. Other values give their token's text, which may carry trailing
// white space; that does no harm to a JSON reader.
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

// Declared ahead because shaped() and member() call each other, one level of nesting at a time.
json shaped(od::value& value, const Shape& shape);

// With an inner shape that keeps "a", the value [{"a":1,"b":2},3] becomes [{"a":1},3]: object
// elements are cut down, others are built whole.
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
        // The first entry with the name wins, so when a joined shape names a member twice the
        // later entry has no effect.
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
            // The text is taken once and used for both the question and the building, since the
            // value can be walked only once. A member turned down here is already in seen, so a
            // repeat of it still makes the line undecided.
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

using ordered_json = nlohmann::ordered_json;

// Whether `name` is already among the object's members; a set takes over from
// the linear search once an object grows, so a hostile line with many keys
// stays linear.
class SeenKeys {
  public:
    // Answers true for a new name and false for a repeat. The first 16 names are compared one by
    // one; the next call copies them into the set, and from then on the set is never empty, so
    // list_ is no longer used. Only views are held, so the names must outlive this object.
    bool insert(std::string_view name) {
        if (set_.empty() && list_.size() < 16) {
            for (const std::string_view other : list_) {
                if (other == name) {
                    return false;
                }
            }
            list_.push_back(name);
            return true;
        }
        if (set_.empty()) {
            set_.insert(list_.begin(), list_.end());
        }
        return set_.insert(name).second;
    }

  private:
    std::vector<std::string_view> list_;
    std::unordered_set<std::string_view> set_;
};

ordered_json orderedValue(od::value& value, std::size_t depth) {
    // Checked on entry, before going deeper, so that a deeply nested line ends as undecided and
    // not by exhausting the stack.
    require(depth <= payload::maximumDepth);
    switch (take(value.type())) {
        case od::json_type::object: {
            ordered_json result = ordered_json::object();
            SeenKeys seen;
            od::object object = take(value.get_object());
            for (auto field : object) {
                od::field entry = take(std::move(field));
                // Keys are unescaped into the parser's own buffer, which
                // outlives this object.
                const std::string_view name = take(entry.unescaped_key());
                // {"a":1,"a":2} builds {"a":1}: the second value is passed over by the iteration
                // without being built.
                if (!seen.insert(name)) {
                    continue;
                }
                result.emplace(std::string(name), orderedValue(entry.value(), depth + 1));
            }
            return result;
        }
        case od::json_type::array: {
            ordered_json result = ordered_json::array();
            od::array array = take(value.get_array());
            for (auto element : array) {
                od::value item = take(std::move(element));
                result.push_back(orderedValue(item, depth + 1));
            }
            return result;
        }
        case od::json_type::string:
            return ordered_json(std::string(take(value.get_string())));
        case od::json_type::number:
            // The number's kind is kept as written: 12 is built unsigned, -12 signed and 1.5 as a
            // double.
            switch (take(value.get_number_type())) {
                case od::number_type::signed_integer: {
                    // The library reads a whole number written without a
                    // minus sign as unsigned ("-0" stays signed).
                    const bool minus = value.raw_json_token().starts_with('-');
                    const std::int64_t whole = take(value.get_int64());
                    if (!minus) {
                        return ordered_json(static_cast<std::uint64_t>(whole));
                    }
                    return ordered_json(whole);
                }
                case od::number_type::unsigned_integer:
                    return ordered_json(take(value.get_uint64()));
                default:
                    return ordered_json(take(value.get_double()));
            }
        case od::json_type::boolean:
            return ordered_json(take(value.get_bool()));
        case od::json_type::null:
            // The type is told from the token's first character, so the word itself still has to
            // be checked.
            require(take(value.is_null()));
            return ordered_json(nullptr);
    }
    throw Undecided{};
}

ordered_json orderedShaped(od::value& value, const Shape& shape, std::size_t depth);

ordered_json orderedMember(od::value& value, const Shape::Member& kept, std::size_t depth) {
    if (kept.inner == nullptr) {
        return orderedValue(value, depth);
    }
    switch (take(value.type())) {
        case od::json_type::object:
            return orderedShaped(value, *kept.inner, depth);
        case od::json_type::array: {
            // The array is built here, so its depth is checked here; the other branches leave the
            // check to the function they call.
            require(depth <= payload::maximumDepth);
            ordered_json elements = ordered_json::array();
            od::array array = take(value.get_array());
            for (auto element : array) {
                od::value item = take(std::move(element));
                if (take(item.type()) == od::json_type::object) {
                    elements.push_back(orderedShaped(item, *kept.inner, depth + 1));
                } else {
                    elements.push_back(orderedValue(item, depth + 1));
                }
            }
            return elements;
        }
        default:
            return orderedValue(value, depth);
    }
}

ordered_json orderedShaped(od::value& value, const Shape& shape, std::size_t depth) {
    require(depth <= payload::maximumDepth);
    ordered_json result = ordered_json::object();
    SeenKeys seen;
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
        // Only names the shape keeps are remembered, so other members may repeat freely and cost
        // no memory.
        if (kept == nullptr || !seen.insert(name)) {
            continue;  // skipped by the iteration, never built
        }
        // The root has depth 0, a member's value 1 and the elements of an array member 2, the same
        // count orderedValue() goes on with.
        result.emplace(std::string(name), orderedMember(entry.value(), *kept, depth + 1));
    }
    return result;
}

// The parser and its padded copy of the line, kept per thread between lines;
// a rare huge line gives its buffers back.
template <typename Result, typename Read>
std::optional<Result> withDocument(std::string_view line, Read read) {
    // The parser reads up to 64 bytes past the text: lines are copied into a
    // buffer with room behind them.
    thread_local od::parser parser;
    thread_local std::string buffer;
    // Room for the padding is reserved before the text goes in, so the capacity handed to the
    // parser below covers the line and the bytes it may read behind it.
    buffer.reserve(line.size() + simdjson::SIMDJSON_PADDING);
    buffer.assign(line);
    // Runs on every way out, an exception included. It is declared outside the try block, so the
    // document, which uses the parser and the buffer, is gone before they are replaced.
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
        // Called inside the try block, so an Undecided thrown at any depth of the reading ends
        // here as an empty result.
        return read(root, document);
    } catch (const Undecided&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<ordered_json> ordered(std::string_view line, const Shape& shape) {
    return withDocument<ordered_json>(
        line, [&](od::value& root, od::document&) { return orderedShaped(root, shape, 0); });
}

std::optional<json> object(std::string_view line, const Shape& shape) {
    return withDocument<json>(line, [&](od::value& root, od::document& document) {
        json result = shaped(root, shape);
        // Nothing may follow the object.
        const char* rest = nullptr;
        // At the end of the text the parser has no current location and reports an error, so
        // success means something is left: {"a":1} 2 is undecided. This holds only after shaped()
        // has walked the whole object.
        require(document.current_location().get(rest) != simdjson::SUCCESS);
        return result;
    });
}

}  // namespace brimlatch::RecordSkim
