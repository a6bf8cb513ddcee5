/*
 * Turns a model identifier into a short label by cleaning it, splitting it at dashes and handing
 * the parts to a rule chosen by the first part. The cleaning order matters: lower-casing comes
 * first because the later comparisons are exact, and dates are removed before the rules see the
 * parts. Claude names are rebuilt from family and version, while GPT, Gemini and Qwen names keep
 * the order of their parts. An identifier without a rule comes back as its cleaned parts joined by
 * dashes. The effort word is checked separately and shares only the trimming and lower-casing.
 */
#include "Core/Payload/ModelName.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "Core/Text/Regex.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::ModelName {

namespace {

using Parts = std::vector<std::string>;

// Matches a revision at the very end, such as "-v1:0" or "-v2".
const Regex& versionSuffix() {
    static const Regex pattern("-v\\d+(:\\d+)?$");
    return pattern;
}

// Matches sizes such as "70b", "1.5b", "128k" and "a3b", which word() then writes in capitals.
const Regex& sizeToken() {
    static const Regex pattern("^a?\\d+(\\.\\d+)?[bkm]$");
    return pattern;
}

const Regex& effortWord() {
    static const Regex pattern("^[a-z][a-z0-9-]{0,15}$");
    return pattern;
}

const std::set<std::string, std::less<>>& families() {
    static const std::set<std::string, std::less<>> words{"opus", "sonnet", "haiku", "fable"};
    return words;
}

// An empty part is not numeric. Scalars are decoded one by one, so digits outside ASCII are tested
// whole and not byte by byte.
bool isAllNumeric(std::string_view part) {
    if (part.empty())
        return false;
    for (std::size_t i = 0; i < part.size();) {
        auto scalar = unicode::decode(part, i);
        if (!unicode::isNumeric(scalar.value))
            return false;
        i += scalar.length;
    }
    return true;
}

std::size_t scalarCount(std::string_view part) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < part.size(); ++count)
        i += unicode::decode(part, i).length;
    return count;
}

bool isNumericOfLength(std::string_view part, std::size_t length) {
    return isAllNumeric(part) && scalarCount(part) == length;
}

std::string word(const std::string& part) {
    if (sizeToken().isMatch(part))
        return unicode::uppercased(part);
    return unicode::capitalizedFirst(part);
}

std::string joinWords(std::string head, const Parts& rest) {
    for (const std::string& part : rest)
        head += " " + word(part);
    return head;
}

// Drops "latest", eight-digit dates, and a year, month and day split by the dashes:
// "gpt-4o-2024-08-06" keeps "gpt" and "4o".
Parts trimmed(Parts parts) {
    std::erase(parts, "latest");
    std::erase_if(parts, [](const std::string& p) { return isNumericOfLength(p, 8); });
    auto year = std::find_if(parts.begin(), parts.end(), [](const std::string& p) {
        return isNumericOfLength(p, 4) && p.starts_with("20");
    });
    // The distance test must come first, because it guarantees that the two parts after the year
    // exist. A year without month and day stays.
    if (year != parts.end() && parts.end() - year >= 3 && isNumericOfLength(*(year + 1), 2) &&
        isNumericOfLength(*(year + 2), 2)) {
        parts.erase(year, year + 3);
    }
    return parts;
}

// Expects the parts after "claude". Numeric parts are joined with dots wherever they stand, so
// both "3-5-sonnet" and "sonnet-3-5" read "Sonnet 3.5"; other words are dropped.
std::optional<std::string> claude(const Parts& parts) {
    auto family = std::find_if(parts.begin(), parts.end(),
                               [](const std::string& p) { return families().contains(p); });
    if (family == parts.end())
        return std::nullopt;
    std::string version;
    for (const std::string& part : parts) {
        if (!isAllNumeric(part))
            continue;
        if (!version.empty())
            version += '.';
        version += part;
    }
    std::string result = unicode::capitalizedFirst(*family);
    if (!version.empty())
        result += " " + version;
    return result;
}

// A version made of letters alone is an abbreviation, so "oss" gives "GPT-OSS", while "4o"
// contains a digit and stays "GPT-4o".
std::string gpt(const std::string& version, const Parts& rest) {
    bool allLetters = !version.empty();
    for (std::size_t i = 0; i < version.size();) {
        auto scalar = unicode::decode(version, i);
        if (!unicode::isLetter(scalar.value))
            allLetters = false;
        i += scalar.length;
    }
    return joinWords("GPT-" + (allLetters ? unicode::uppercased(version) : version), rest);
}

}  // namespace

std::optional<std::string> shortName(const std::optional<std::string>& id) {
    if (!id)
        return std::nullopt;
    std::string text = unicode::lowercased(unicode::trimmedWhitespaceAndNewlines(*id));
    if (text.empty() || text.starts_with('<'))
        return std::nullopt;
    // Cutting at the bracket before looking for the slash keeps a slash inside the brackets from
    // being taken as a path separator.
    if (auto bracket = text.find('['); bracket != std::string::npos)
        text.resize(bracket);
    if (auto slash = text.rfind('/'); slash != std::string::npos)
        text = text.substr(slash + 1);
    // Whatever stands before the vendor name goes too:
    // "us.anthropic.claude-opus-4-1-20250805-v1:0" becomes "claude-opus-4-1-20250805" here and
    // "Opus 4.1" in the end.
    if (auto vendor = text.find("anthropic."); vendor != std::string::npos) {
        text = text.substr(vendor + std::string_view("anthropic.").size());
        if (auto suffix = versionSuffix().search(text))
            text.resize(suffix->begin());
    }
    Parts parts;
    // The last piece sets start to size + 1, which ends the loop. Doubled, leading or trailing
    // dashes add no empty parts.
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t dash = text.find('-', start);
        if (dash == std::string::npos)
            dash = text.size();
        if (dash > start)
            parts.push_back(text.substr(start, dash - start));
        start = dash + 1;
    }
    parts = trimmed(std::move(parts));
    if (parts.empty())
        return std::nullopt;

    const std::string& first = parts.front();
    Parts rest(parts.begin() + 1, parts.end());
    if (first == "claude") {
        // Without a known family this falls through to the joined form, so "claude-2.1" is shown
        // as it is.
        if (auto name = claude(rest))
            return name;
    } else if (first == "gpt" && !rest.empty()) {
        return gpt(rest.front(), Parts(rest.begin() + 1, rest.end()));
    } else if (first == "gemini") {
        return joinWords("Gemini", rest);
    } else if (first.starts_with("qwen")) {
        std::erase(rest, "instruct");
        return joinWords(unicode::capitalizedFirst(first), rest);
    }
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty())
            joined += '-';
        joined += part;
    }
    return joined;
}

std::optional<std::string> effort(const std::optional<std::string>& raw) {
    if (!raw)
        return std::nullopt;
    std::string word = unicode::lowercased(unicode::trimmedWhitespaceAndNewlines(*raw));
    // The pattern needs a leading letter and allows 16 characters at most, so blank input gives
    // nothing as well.
    if (word == "none" || !effortWord().isMatch(word))
        return std::nullopt;
    return word;
}

}  // namespace brimlatch::ModelName
