// A compiled PCRE2 regular expression over UTF-8 text, with Unicode classes
// (\d, \w and \s match beyond ASCII, as the platform's expressions do).
//
// Compile each pattern once and keep it (a function-local static): a Regex
// is immutable after construction and safe to use from several threads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimlatch {

class Regex {
  public:
    /// Byte ranges of one match: the whole match first, then each capture
    /// group (an unset group is {npos, npos}).
    struct Match {
        struct Range {
            std::size_t begin;
            std::size_t end;
            bool isSet() const { return begin != std::string_view::npos; }
        };
        std::vector<Range> groups;
        std::size_t begin() const { return groups[0].begin; }
        std::size_t end() const { return groups[0].end; }
        std::string_view text(std::string_view subject, std::size_t group = 0) const {
            const Range& r = groups[group];
            if (!r.isSet())
                return {};
            return subject.substr(r.begin, r.end - r.begin);
        }
    };

    /// Compiles `pattern`; a pattern that does not compile is a programming
    /// error and aborts with the compiler's message.
    explicit Regex(std::string_view pattern, bool caseInsensitive = false);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    /// The first match starting at or after byte `from`.
    std::optional<Match> search(std::string_view subject, std::size_t from = 0) const;
    bool isMatch(std::string_view subject) const { return search(subject).has_value(); }
    /// Non-overlapping matches in order, at most `limit` of them.
    std::vector<Match> matches(std::string_view subject,
                               std::size_t limit = static_cast<std::size_t>(-1)) const;
    /// Every match replaced by `replacement(match)`.
    template <class Replace>
    std::string replacingMatches(std::string_view subject, Replace replacement) const {
        std::string result;
        std::size_t copied = 0;
        for (const Match& m : matches(subject)) {
            result.append(subject.substr(copied, m.begin() - copied));
            result += replacement(m);
            copied = m.end();
        }
        result.append(subject.substr(copied));
        return result;
    }

  private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace brimlatch
