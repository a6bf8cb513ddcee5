/*
 * Compiles a pattern once with PCRE2 and searches UTF-8 text with it many times. A search copies
 * the offset pairs PCRE2 reports into a Match, so its match data can be freed before returning;
 * matches repeats the search from where the last match ended. Offsets are bytes into the subject,
 * and a group that took no part holds npos twice.
 */
#include "Core/Text/Regex.hpp"

// Must come before the header, which uses it to map the generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <cstdlib>

namespace brimlatch {

struct Regex::Compiled {
    pcre2_code* code = nullptr;
};

Regex::Regex(std::string_view pattern, bool caseInsensitive) : compiled_(new Compiled) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // MATCH_INVALID_UTF lets a subject with bad bytes be searched (they never
    // match) instead of failing the whole search.
    uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (caseInsensitive)
        options |= PCRE2_CASELESS;
    compiled_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                    options, &error, &offset, nullptr);
    // A pattern that does not compile ends the process, so later code can rely on compiled code
    // being there.
    if (compiled_->code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        std::fprintf(stderr, "Regex: cannot compile /%.*s/ at %zu: %s\n",
                     static_cast<int>(pattern.size()), pattern.data(), static_cast<size_t>(offset),
                     reinterpret_cast<const char*>(message));
        std::abort();
    }
    // PCRE2 interprets the pattern when there is no JIT code, so a failure here only costs speed.
    pcre2_jit_compile(compiled_->code, PCRE2_JIT_COMPLETE);
}

Regex::~Regex() {
    if (compiled_)
        pcre2_code_free(compiled_->code);
}

std::optional<Regex::Match> Regex::search(std::string_view subject, std::size_t from) const {
    // An offset equal to the size is allowed, since an empty match can sit at the very end.
    if (from > subject.size())
        return std::nullopt;
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(compiled_->code, nullptr);
    if (data == nullptr)
        return std::nullopt;
    // The whole subject is passed along with the offset, so lookbehinds and anchors still see the
    // text before it.
    int rc = pcre2_match(compiled_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                         subject.size(), from, 0, data, nullptr);
    std::optional<Match> result;
    if (rc > 0) {
        uint32_t pairs = pcre2_get_ovector_count(data);
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        Match match;
        match.groups.reserve(pairs);
        for (uint32_t i = 0; i < pairs; ++i) {
            PCRE2_SIZE begin = ovector[2 * i];
            PCRE2_SIZE end = ovector[2 * i + 1];
            // rc is one more than the highest group that matched: a(b)? on "a" gives 1, so group 1
            // is recorded as unset.
            if (begin == PCRE2_UNSET || i >= static_cast<uint32_t>(rc)) {
                match.groups.push_back({std::string_view::npos, std::string_view::npos});
            } else {
                match.groups.push_back({begin, end});
            }
        }
        result = std::move(match);
    }
    pcre2_match_data_free(data);
    return result;
}

std::vector<Regex::Match> Regex::matches(std::string_view subject, std::size_t limit) const {
    std::vector<Match> result;
    std::size_t from = 0;
    while (result.size() < limit && from <= subject.size()) {
        auto match = search(subject, from);
        if (!match)
            break;
        std::size_t next = match->end();
        if (next == match->begin()) {
            // An empty match: move on by one code point so the loop ends.
            if (next >= subject.size()) {
                result.push_back(std::move(*match));
                break;
            }
            // Continuation bytes are skipped so the next search starts on a whole character. With
            // x* on "ab" this yields empty matches at 0, 1 and 2.
            ++next;
            while (next < subject.size() &&
                   (static_cast<unsigned char>(subject[next]) & 0xC0) == 0x80) {
                ++next;
            }
        }
        result.push_back(std::move(*match));
        from = next;
    }
    return result;
}

}  // namespace brimlatch
