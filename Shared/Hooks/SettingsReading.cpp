/*
 * Parses a configuration text into JSON, but only after ruling out ambiguous keys around "hooks".
 * readSettings() first checks that the masked text is an object, then that the section is written
 * plainly and once, and last runs RepeatedKeyFinder over the same text. That second pass is needed
 * because the parsed object no longer shows that a key was repeated.
 */
#include "Shared/Hooks/SettingsReading.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <vector>

#include "Shared/Files/ConfigFile.hpp"
#include "Shared/Files/JSONCDocument.hpp"

namespace brimlatch::HookCleanup {

namespace {

using nlohmann::json;

constexpr std::string_view section = "hooks";

/// Walks the masked text once and notes the first key that repeats in an
/// object inside the top-level "hooks" member (escapes undone, as the DOM
/// reader compares them).
class RepeatedKeyFinder : public nlohmann::json_sax<json> {
  public:
    std::optional<std::string> repeated;

    // Values do not matter to the search; returning true keeps the parser going.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }

    bool start_object(std::size_t) override {
        open(true);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        open(false);
        return true;
    }
    bool end_array() override { return close(); }

    bool key(string_t& name) override {
        // One open frame means the key belongs to the root object; open() uses it to recognise the
        // section.
        if (frames_.size() == 1) {
            topLevelKey_ = name;
        }
        auto& keys = frames_.back();
        // insideSection() comes first, so keys outside the section are not collected. Only the
        // first repeat is kept.
        if (insideSection() && keys && !keys->insert(name).second && !repeated) {
            repeated = name;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    void open(bool isObject) {
        if (frames_.size() == 1 && topLevelKey_ == section) {
            // The depth the section's own container is about to have. In
            // {"hooks":{"A":[{"x":1,"x":2}]}} it becomes 2; the inner object is frame 4, still
            // inside, so the second "x" is reported.
            sectionDepth_ = frames_.size() + 1;
        }
        frames_.push_back(isObject ? std::optional<std::set<std::string>>(std::in_place)
                                   : std::nullopt);
    }
    bool close() {
        // Must run before pop_back(), while the size still equals the depth of the closing
        // container.
        if (frames_.size() == sectionDepth_) {
            sectionDepth_ = 0;
        }
        frames_.pop_back();
        return true;
    }
    bool insideSection() const { return sectionDepth_ != 0 && frames_.size() >= sectionDepth_; }

    // One frame per open container: the keys seen so far in an object,
    // nothing for an array.
    std::vector<std::optional<std::set<std::string>>> frames_;
    // The latest key of the root object.
    std::string topLevelKey_;
    // Zero while no section is open; otherwise the frame count at which it began.
    std::size_t sectionDepth_ = 0;
};

}  // namespace

json readSettings(const std::string& text, const std::filesystem::path& path) {
    JSONCDocument document(text);
    // With false as the last argument a syntax error yields a discarded value instead of an
    // exception, so both failures leave as notAnObject.
    json settings = json::parse(document.masked(), nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        throw ConfigFile::RewriteFailure::notAnObject(path.string());
    }
    if (!document.hasSinglePlainMember(section)) {
        throw ConfigFile::RewriteFailure::duplicateMember(path.string(), std::string(section));
    }
    RepeatedKeyFinder finder;
    // The result can be ignored, since the same text has just been parsed successfully.
    json::sax_parse(document.masked(), &finder);
    if (finder.repeated) {
        throw ConfigFile::RewriteFailure::repeatedKeyInSection(path.string(), std::string(section),
                                                               *finder.repeated);
    }
    return settings;
}

}  // namespace brimlatch::HookCleanup
