/*
 * Decodes manifest text into plain structs and computes how long an animation lasts. decode()
 * parses the text and walks down through animationTable(), animation() and step(), whose small
 * typed readers throw Unreadable at the first value that does not fit. Outer levels add where it
 * happened, and decode() turns the exception into a reason. Whether sizes, counts and rates are
 * positive is not checked here, so code that uses them must allow for zero and negative values.
 */
#include "Characters/Companions/CharacterManifest.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace brimlatch {
namespace {

using nlohmann::json;

/// A decoding failure with the path of the value at fault.
struct Unreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The result points into the parsed document, so it is valid only while the root in decode()
// lives.
const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    // An explicit null reads as absent, as with every optional member.
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

const json& required(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value) {
        throw Unreadable(std::string("missing \"") + key + "\"");
    }
    return *value;
}

int integer(const json& value, const char* key) {
    // An integral number written with a fraction part (32.0) is an integer too.
    if (value.is_number()) {
        const double number = value.get<double>();
        // The range is tested before the cast, since converting a double outside int's range is
        // undefined. 32 and 32.0 both give 32; 32.5 and 3000000000 throw.
        if (std::trunc(number) == number && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    throw Unreadable(std::string("\"") + key + "\" is not an integer");
}

double number(const json& value, const char* key) {
    if (!value.is_number()) {
        throw Unreadable(std::string("\"") + key + "\" is not a number");
    }
    return value.get<double>();
}

std::string string(const json& value, const char* key) {
    if (!value.is_string()) {
        throw Unreadable(std::string("\"") + key + "\" is not a string");
    }
    return value.get<std::string>();
}

bool boolean(const json& value, const char* key) {
    if (!value.is_boolean()) {
        throw Unreadable(std::string("\"") + key + "\" is not a boolean");
    }
    return value.get<bool>();
}

const json& object(const json& value, const char* key) {
    if (!value.is_object()) {
        throw Unreadable(std::string("\"") + key + "\" is not an object");
    }
    return value;
}

AnimationStep step(const json& value) {
    object(value, "step");
    AnimationStep step;
    step.file = string(required(value, "file"), "file");
    step.frames = integer(required(value, "frames"), "frames");
    step.fps = number(required(value, "fps"), "fps");
    // Without "plays" the struct's default of 1 stays. Zero or less is kept as read, and
    // passLength() counts it as one.
    if (const json* plays = member(value, "plays")) {
        step.plays = integer(*plays, "plays");
    }
    return step;
}

std::vector<AnimationStep> steps(const json& value, const char* key) {
    if (!value.is_array()) {
        throw Unreadable(std::string("\"") + key + "\" is not an array");
    }
    std::vector<AnimationStep> result;
    for (const auto& item : value) {
        result.push_back(step(item));
    }
    return result;
}

MoodAnimation animation(const json& value) {
    object(value, "animation");
    MoodAnimation animation;
    // A "sequence" wins: file, frames and fps written beside it are not even read. An empty array
    // is accepted and gives an animation without steps.
    if (const json* sequence = member(value, "sequence")) {
        animation.steps = steps(*sequence, "sequence");
    } else {
        // The inline form: one step, played once per pass whatever "plays" says.
        AnimationStep single;
        single.file = string(required(value, "file"), "file");
        single.frames = integer(required(value, "frames"), "frames");
        single.fps = number(required(value, "fps"), "fps");
        animation.steps.push_back(std::move(single));
    }
    if (const json* intro = member(value, "intro")) {
        animation.intro = steps(*intro, "intro");
    }
    if (const json* loop = member(value, "loop")) {
        animation.loops = boolean(*loop, "loop");
    }
    return animation;
}

std::map<std::string, MoodAnimation> animationTable(const json& value) {
    object(value, "animations");
    std::map<std::string, MoodAnimation> result;
    for (const auto& [key, item] : value.items()) {
        try {
            result.emplace(key, animation(item));
        } catch (const Unreadable& error) {
            // One bad animation fails the whole table. The places add up on the way out, as in:
            // large: animation "alert": missing "fps".
            throw Unreadable("animation \"" + key + "\": " + error.what());
        }
    }
    return result;
}

}  // namespace

double passLength(const std::vector<AnimationStep>& steps) {
    double length = 0;
    for (const auto& step : steps) {
        // Keeps the division below from meeting a zero rate. 12 frames at 8 fps played twice last
        // 2 * 12 / 8 = 3 seconds.
        if (step.fps > 0) {
            // In floating point: plays × frames may exceed an int.
            length += static_cast<double>(std::max(step.plays, 1)) * step.frames / step.fps;
        }
    }
    return length;
}

double MoodAnimation::onceDuration() const {
    const double head = passLength(intro);
    // With an intro of 1.5 s and steps of 2 s, a looping animation gives 1.5 and one that ends
    // gives 3.5. A loop without an intro gives 2, the length of its single pass.
    if (!intro.empty() && loops) {
        return head;
    }
    return head + passLength(steps);
}

std::optional<CharacterManifest> CharacterManifest::decode(const std::string& text,
                                                           std::string* reason) {
    try {
        // Bad syntax throws a json::exception, which ends below as "not JSON". Text that parses
        // but is no object, such as [], fails on the next line with a message of its own.
        const json root = json::parse(text);
        object(root, "manifest");
        CharacterManifest manifest;
        manifest.name = string(required(root, "name"), "name");
        manifest.credit = string(required(root, "credit"), "credit");
        manifest.frameWidth = integer(required(root, "frameWidth"), "frameWidth");
        manifest.frameHeight = integer(required(root, "frameHeight"), "frameHeight");
        manifest.animations = animationTable(required(root, "animations"));
        if (const json* scale = member(root, "scale")) {
            manifest.scale = number(*scale, "scale");
        }
        if (const json* smooth = member(root, "smooth")) {
            manifest.smooth = boolean(*smooth, "smooth");
        }
        if (const json* large = member(root, "large")) {
            // Kept outside the inner try: the message for a wrong type already names "large" and
            // needs no prefix.
            object(*large, "large");
            CharacterArt art;
            try {
                art.frameWidth = integer(required(*large, "frameWidth"), "frameWidth");
                art.frameHeight = integer(required(*large, "frameHeight"), "frameHeight");
                art.animations = animationTable(required(*large, "animations"));
            } catch (const Unreadable& error) {
                throw Unreadable(std::string("large: ") + error.what());
            }
            manifest.large = std::move(art);
        }
        // On success the reason is left untouched, so callers must go by the returned optional and
        // not by the text.
        return manifest;
    } catch (const Unreadable& error) {
        if (reason) {
            *reason = error.what();
        }
    } catch (const json::exception&) {
        if (reason) {
            *reason = "not JSON";
        }
    }
    return std::nullopt;
}

}  // namespace brimlatch
