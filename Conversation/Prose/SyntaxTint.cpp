/*
 * Turns source text into coloured byte ranges and, separately, sorts the lines of a block into
 * added, removed and context. For colouring, spans picks a shared Grammar through forLanguage, and
 * a Scanner walks the text by way of Characters, which translates between user-visible characters
 * and byte offsets. The scanner calls step repeatedly, each time from where the last step ended;
 * the last word seen is carried along because it decides how the next name is coloured. For
 * marking, lineMarks asks isDiff first, then uses either the hunk-aware diffMarks or a stricter
 * test of single lines.
 */
#include "Conversation/Prose/SyntaxTint.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>

#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch::SyntaxTint {
namespace {

using Keywords = std::initializer_list<const char*>;

// Overwrites every field, so the defaults in Grammar do not apply to the table below: an empty
// lineComments list means no line comments, not "//". The flags are positional, so mind their
// order when adding a language.
Grammar grammar(Keywords keywords, std::vector<std::string> lineComments, bool blockComments,
                std::string quotes, bool attributes, bool capitalizedTypes,
                bool dollarWords = false, bool dashedWords = false) {
    Grammar g;
    for (const char* word : keywords)
        g.keywords.emplace(word);
    g.lineComments = std::move(lineComments);
    g.blockComments = blockComments;
    g.quotes = std::move(quotes);
    g.attributes = attributes;
    g.capitalizedTypes = capitalizedTypes;
    g.dollarWords = dollarWords;
    g.dashedWords = dashedWords;
    return g;
}

// The grammars by tag, plus the fallback. Tags must be lower-case here, because forLanguage
// lower-cases what it looks up. emplace keeps the first entry for a name, so listing a tag again
// in a later add call has no effect.
struct Grammars {
    Grammar common;
    std::map<std::string, Grammar, std::less<>> byName;

    void add(Keywords names, const Grammar& g) {
        for (const char* name : names)
            byName.emplace(name, g);
    }

    Grammars() {
        const std::string dq = "\"";
        const std::string both = "\"'";
        const std::string all = "\"'`";
        add({"swift"}, grammar({"func",        "let",         "var",
                                "if",          "else",        "guard",
                                "return",      "struct",      "class",
                                "enum",        "protocol",    "extension",
                                "import",      "static",      "private",
                                "fileprivate", "public",      "internal",
                                "final",       "init",        "self",
                                "Self",        "nil",         "true",
                                "false",       "async",       "await",
                                "throws",      "throw",       "try",
                                "case",        "switch",      "default",
                                "for",         "in",          "while",
                                "repeat",      "break",       "continue",
                                "where",       "some",        "any",
                                "mutating",    "override",    "weak",
                                "lazy",        "defer",       "do",
                                "catch",       "is",          "as",
                                "inout",       "typealias",   "associatedtype",
                                "actor",       "nonisolated", "get",
                                "set",         "didSet",      "willSet"},
                               {"//"}, true, dq, true, true));
        add({"js", "javascript", "jsx", "ts", "typescript", "tsx", "mjs", "cjs"},
            grammar({"const",   "let",       "var",      "function", "return",     "if",
                     "else",    "for",       "while",    "do",       "switch",     "case",
                     "default", "break",     "continue", "new",      "class",      "extends",
                     "import",  "export",    "from",     "as",       "async",      "await",
                     "try",     "catch",     "finally",  "throw",    "typeof",     "instanceof",
                     "in",      "of",        "this",     "null",     "undefined",  "true",
                     "false",   "interface", "type",     "enum",     "implements", "public",
                     "private", "protected", "readonly", "static",   "void",       "yield",
                     "delete"},
                    {"//"}, true, all, true, true));
        add({"py", "python"},
            grammar({"def",    "class",   "return", "if",     "elif",     "else",     "for",
                     "while",  "in",      "not",    "and",    "or",       "is",       "None",
                     "True",   "False",   "import", "from",   "as",       "with",     "try",
                     "except", "finally", "raise",  "pass",   "break",    "continue", "lambda",
                     "yield",  "async",   "await",  "global", "nonlocal", "self"},
                    {"#"}, false, both, true, true));
        add({"go"},
            grammar({"func",      "package", "import", "var",    "const", "type",       "struct",
                     "interface", "map",     "chan",   "go",     "defer", "return",     "if",
                     "else",      "for",     "range",  "switch", "case",  "default",    "break",
                     "continue",  "select",  "nil",    "true",   "false", "fallthrough"},
                    {"//"}, true, all, false, true));
        // Only the double quote opens a string, so a lifetime such as 'a does not colour the rest
        // of its line.
        add({"rust", "rs"},
            grammar({"fn",       "let",    "mut",  "pub",   "struct", "enum",   "impl",
                     "trait",    "use",    "mod",  "crate", "self",   "Self",   "match",
                     "if",       "else",   "for",  "while", "loop",   "return", "break",
                     "continue", "as",     "ref",  "move",  "async",  "await",  "where",
                     "const",    "static", "type", "dyn",   "true",   "false",  "unsafe"},
                    {"//"}, true, dq, false, true));
        // Words may start with $ and contain dashes. "$in" is therefore read as one word and not
        // as the keyword "in", and "apt-get" is not cut in two.
        add({"sh", "bash", "zsh", "shell", "console", "fish"},
            grammar({"if",     "then",  "else",  "elif", "fi",   "for",      "in",
                     "do",     "done",  "while", "case", "esac", "function", "return",
                     "export", "local", "echo",  "cd",   "exit", "set",      "source"},
                    {"#"}, false, both, false, false, true, true));
        add({"json", "jsonc"}, grammar({"true", "false", "null"}, {"//"}, true, dq, false, false));
        add({"yaml", "yml", "toml", "ini"},
            grammar({"true", "false", "null", "yes", "no"}, {"#"}, false, both, false, false));
        add({"rb", "ruby"}, grammar({"def",
                                     "end",
                                     "class",
                                     "module",
                                     "if",
                                     "elsif",
                                     "else",
                                     "unless",
                                     "while",
                                     "until",
                                     "for",
                                     "in",
                                     "do",
                                     "return",
                                     "yield",
                                     "self",
                                     "nil",
                                     "true",
                                     "false",
                                     "require",
                                     "require_relative",
                                     "attr_accessor",
                                     "begin",
                                     "rescue",
                                     "ensure",
                                     "then",
                                     "case",
                                     "when"},
                                    {"#"}, false, both, false, true));
        // One grammar serves the whole group, so its keywords are a union: "fun" and "val" are
        // coloured in C++ as well.
        add({"java", "kotlin", "kt", "scala", "c", "cpp", "c++", "h", "hpp", "m", "mm", "objc",
             "cs", "csharp", "dart"},
            grammar({"class", "interface", "public",   "private", "protected", "static",
                     "final", "void",      "int",      "long",    "float",     "double",
                     "char",  "bool",      "boolean",  "return",  "if",        "else",
                     "for",   "while",     "do",       "switch",  "case",      "default",
                     "break", "continue",  "new",      "this",    "null",      "nullptr",
                     "true",  "false",     "import",   "package", "struct",    "enum",
                     "const", "var",       "val",      "fun",     "override",  "namespace",
                     "using", "template",  "typename", "auto",    "include",   "define",
                     "async", "await"},
                    {"//"}, true, both, true, true));
        // Keywords are compared with case, hence the entries in both cases; "Select" matches
        // neither.
        add({"sql"}, grammar({"SELECT", "FROM",   "WHERE", "AND",    "OR",     "INSERT",  "INTO",
                              "VALUES", "UPDATE", "SET",   "DELETE", "CREATE", "TABLE",   "INDEX",
                              "JOIN",   "LEFT",   "RIGHT", "INNER",  "ON",     "GROUP",   "BY",
                              "ORDER",  "LIMIT",  "AS",    "NULL",   "NOT",    "PRIMARY", "KEY",
                              "select", "from",   "where", "and",    "or",     "insert",  "into",
                              "values", "update", "set",   "delete", "create", "table",   "join",
                              "on",     "group",  "by",    "order",  "limit",  "as",      "null",
                              "not"},
                             {"--"}, true, both, false, false));
        // Dashes belong to words, so "margin-top" is one word. The list of line comments is empty,
        // so the "//" in an unquoted url(...) does not start a comment.
        add({"css", "scss", "less"},
            grammar({"important"}, {}, true, both, false, false, false, true));
        add({"html", "xml", "svg", "plist"},
            grammar({}, {}, false, both, false, false, false, true));
        common = grammar({"true", "false", "null", "nil", "return", "if", "else", "for", "while",
                          "func", "function", "def", "class", "let", "var", "const", "import"},
                         {"//", "#"}, true, both, false, false);
    }
};

// The text as characters: each character's byte range, and the character
// that starts at a byte offset.
class Characters {
  public:
    // text_ is a view, so the scanned text must outlive this object. The boundaries have to
    // include 0 and the text's length: count() is one less than their number, and the end offset
    // maps to index count(), which lets match and find report a position at the very end.
    explicit Characters(std::string_view text)
        : text_(text), starts_(graphemes::boundaries(text)), indexAt_(text.size() + 1, kNone) {
        for (std::size_t k = 0; k < starts_.size(); ++k)
            indexAt_[starts_[k]] = static_cast<std::uint32_t>(k);
    }

    std::size_t count() const { return starts_.size() - 1; }
    std::size_t begin(std::size_t k) const { return starts_[k]; }
    std::string_view at(std::size_t k) const {
        return text_.substr(starts_[k], starts_[k + 1] - starts_[k]);
    }
    // The first code point stands for the whole character in the tests below, so "e" with a
    // combining accent is a letter. Unlike is(), these need k < count().
    char32_t first(std::size_t k) const { return unicode::decode(text_, starts_[k]).value; }
    // Gives false for k past the end, so callers may look ahead without a check. The character
    // must be a single byte: a quote followed by a combining mark is another character and does
    // not match.
    bool is(std::size_t k, char c) const {
        return k < count() && starts_[k + 1] - starts_[k] == 1 && text_[starts_[k]] == c;
    }
    // A CR LF pair is one character, so a test with is() for the line feed alone would miss it.
    bool isLineFeed(std::size_t k) const {
        std::string_view c = at(k);
        return c == "\n" || c == "\r\n";
    }
    bool isLetter(std::size_t k) const { return unicode::isLetter(first(k)); }
    bool isNumber(std::size_t k) const { return unicode::isNumeric(first(k)); }
    bool isWhitespace(std::size_t k) const { return unicode::isWhiteSpace(first(k)); }
    bool isUppercase(std::size_t k) const { return unicode::isUppercase(first(k)); }
    bool isHexDigit(std::size_t k) const {
        if (at(k).size() != 1)
            return false;
        char c = at(k)[0];
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    /// The character at `k` and those after it start with `piece`, which ends
    /// on a character boundary; the index just past it.
    std::optional<std::size_t> match(std::size_t k, std::string_view piece) const {
        // If a combining mark follows the piece, the piece ends inside a character; indexOf then
        // gives nothing and the match fails.
        if (k >= count() || !text_.substr(starts_[k]).starts_with(piece))
            return std::nullopt;
        return indexOf(starts_[k] + piece.size());
    }
    /// The first occurrence of `piece` at or after character `k` that lies on
    /// character boundaries: the indices of its first character and just past it.
    std::optional<std::pair<std::size_t, std::size_t>> find(std::size_t k,
                                                            std::string_view piece) const {
        std::size_t from = starts_[std::min(k, count())];
        while (true) {
            std::size_t at = text_.find(piece, from);
            if (at == std::string_view::npos)
                return std::nullopt;
            auto first = indexOf(at);
            auto past = indexOf(at + piece.size());
            if (first && past)
                return std::pair{*first, *past};
            // A hit that starts or ends inside a character is passed over, and the search resumes
            // one byte further on so that an overlapping hit is not missed.
            from = at + 1;
        }
    }
    std::string_view slice(std::size_t from, std::size_t to) const {
        return text_.substr(starts_[from], starts_[to] - starts_[from]);
    }

  private:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::optional<std::size_t> indexOf(std::size_t byte) const {
        if (byte > text_.size() || indexAt_[byte] == kNone)
            return std::nullopt;
        return indexAt_[byte];
    }

    std::string_view text_;
    std::vector<std::size_t> starts_;
    std::vector<std::uint32_t> indexAt_;
};

bool isDeclarationWord(std::string_view word) {
    static constexpr std::array<std::string_view, 10> words{
        "func",   "def",  "fn",       "function",  "class",
        "struct", "enum", "protocol", "interface", "type"};
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The character index just past a string opened by the quote at `open`.
std::size_t stringEnd(const Characters& text, std::size_t open, char quote) {
    const std::size_t n = text.count();
    // Three quotes in a row open a string that only three more close, across lines and without
    // regard to backslashes. An empty "" followed by something else fails this test and closes in
    // the loop below at open + 2. In """a""", 7 characters long, the close is found at k = 4 and 7
    // is returned.
    if (text.is(open + 1, quote) && text.is(open + 2, quote)) {
        for (std::size_t k = open + 3; k + 2 < n; ++k) {
            if (text.is(k, quote) && text.is(k + 1, quote) && text.is(k + 2, quote))
                return k + 3;
        }
        return n;
    }
    std::size_t k = open + 1;
    while (k < n) {
        if (text.is(k, '\\')) {
            // The backslash takes the next character with it, so \" does not close the string; min
            // keeps the result within the text when the backslash comes last.
            k = std::min(k + 2, n);
        } else if (text.is(k, quote)) {
            return k + 1;
        } else if (quote != '`' && text.isLineFeed(k)) {
            // The line feed stays outside the string, so an unclosed quote or a stray apostrophe
            // colours no further than its own line, unless a backslash stands right before the
            // line feed.
            return k;
        } else {
            ++k;
        }
    }
    return n;
}

class Scanner {
  public:
    // Keeps a reference to the grammar and views into source; both must outlive the scanner. run()
    // moves the spans out, so a scanner serves for one call.
    Scanner(std::string_view source, const Grammar& grammar) : text_(source), g_(grammar) {}

    std::vector<Span> run() {
        const std::size_t n = text_.count();
        std::size_t k = 0;
        // Ends because every path through step returns more than k; a new branch has to do the
        // same. As each step starts where the last one ended, the spans stay in order and apart.
        while (k < n)
            k = step(k);
        return std::move(spans_);
    }

  private:
    void emit(std::size_t from, std::size_t to, Token token) {
        if (to > from)
            spans_.push_back(Span{text_.begin(from), text_.begin(to), token});
    }

    bool isWordCharacter(std::size_t k) const {
        return text_.isLetter(k) || text_.isNumber(k) || text_.is(k, '_') ||
               (g_.dashedWords && text_.is(k, '-'));
    }

    std::size_t step(std::size_t k) {
        const std::size_t n = text_.count();
        for (const std::string& marker : g_.lineComments) {
            if (text_.match(k, marker)) {
                std::size_t end = k;
                while (end < n && !text_.isLineFeed(end))
                    ++end;
                emit(k, end, Token::comment);
                return end;
            }
        }
        if (g_.blockComments && text_.match(k, "/*")) {
            auto close = text_.find(k + 2, "*/");
            std::size_t end = close ? close->second : n;
            emit(k, end, Token::comment);
            return end;
        }
        for (char quote : g_.quotes) {
            if (text_.is(k, quote)) {
                std::size_t end = stringEnd(text_, k, quote);
                emit(k, end, Token::string);
                return end;
            }
        }
        if (g_.attributes && text_.is(k, '@')) {
            std::size_t end = k + 1;
            while (end < n && (text_.isLetter(end) || text_.isNumber(end) || text_.is(end, '_')))
                ++end;
            if (end > k + 1)
                emit(k, end, Token::attribute);
            return end;
        }
        if (text_.isNumber(k) && (k == 0 || !(text_.isLetter(k - 1) || text_.is(k - 1, '_')))) {
            std::size_t end = k + 1;
            // Digits, hex letters, x, dots and underscores are accepted in any order: "0xFF_00" is
            // one span, while "10px" stops at the p and leaves "px" to the word branch.
            while (end < n && (text_.isNumber(end) || text_.is(end, '.') || text_.is(end, '_') ||
                               text_.isHexDigit(end) || text_.is(end, 'x'))) {
                ++end;
            }
            emit(k, end, Token::number);
            return end;
        }
        if (text_.isLetter(k) || text_.is(k, '_') || (g_.dollarWords && text_.is(k, '$'))) {
            std::size_t end = k + 1;
            while (end < n && isWordCharacter(end))
                ++end;
            std::string_view word = text_.slice(k, end);
            if (auto token = classify(word, k, end))
                emit(k, end, *token);
            // Set only after classify has run, since classify needs the word before this one.
            previous_ = word;
            return end;
        }
        // Any other mark cuts a word off from the one before it, so in "func = name" the name is
        // not taken as declared. Whitespace keeps previous_, and so do the comments, strings,
        // numbers and attributes above, which return earlier.
        if (!text_.isWhitespace(k))
            previous_.reset();
        return k + 1;
    }

    // The first match wins. Keywords lead, so "if (" is not a call. A name before "(" is a call,
    // even a capitalized one, except after func, def or fn. There Swift's "func Run(" becomes a
    // type, while "func run(" falls through to the declaration test and ends up as a call after
    // all.
    std::optional<Token> classify(std::string_view word, std::size_t from, std::size_t to) const {
        if (g_.keywords.contains(word))
            return Token::keyword;
        std::size_t next = to;
        while (text_.is(next, ' '))
            ++next;
        if (text_.is(next, '(') &&
            !(previous_ && (*previous_ == "func" || *previous_ == "def" || *previous_ == "fn"))) {
            return Token::call;
        }
        if (g_.capitalizedTypes && text_.isUppercase(from))
            return Token::type;
        if (previous_ && g_.keywords.contains(*previous_) && isDeclarationWord(*previous_))
            return Token::call;
        return std::nullopt;
    }

    Characters text_;
    const Grammar& g_;
    std::optional<std::string_view> previous_;
    std::vector<Span> spans_;
};

// Whether `line` begins with the character `c` (not one that a following
// mark turns into another character).
bool beginsWith(std::string_view line, char c) {
    if (line.empty() || line.front() != c)
        return false;
    return line.size() == 1 || static_cast<unsigned char>(line[1]) < 0x80 ||
           !unicode::extendsCharacter(unicode::decode(line, 1).value);
}

// The pieces between line feeds, empty ones kept.
std::vector<std::string_view> linesOf(std::string_view text) {
    // Gives at least one piece: an empty text yields one empty line, and an "a" with a line feed
    // after it yields "a" and an empty line. A carriage return stays at the end of its line.
    std::vector<std::string_view> lines;
    while (true) {
        std::size_t feed = text.find('\n');
        lines.push_back(text.substr(0, feed));
        if (feed == std::string_view::npos)
            return lines;
        text.remove_prefix(feed + 1);
    }
}

// The old and new line counts a hunk header gives ("@@ -a,b +c,d @@", a
// count left out being 1).
std::optional<std::pair<long, long>> hunkCounts(std::string_view header) {
    // For "@@ -1,3 +2 @@" the '-' is found with its space at 2, the 1 is read and passed over, and
    // the 3 after the comma is returned. After '+' no comma follows the 2, so the count is 1. The
    // result is {3, 1}.
    auto length = [&](char sign) -> std::optional<long> {
        std::size_t at = header.find(std::string{' ', sign});
        if (at == std::string_view::npos)
            return std::nullopt;
        std::size_t i = at + 2;
        auto digits = [&]() -> std::optional<long> {
            std::size_t first = i;
            long value = 0;
            while (i < header.size() && header[i] >= '0' && header[i] <= '9' && i - first < 12)
                value = value * 10 + (header[i++] - '0');
            return i == first ? std::nullopt : std::optional<long>(value);
        };
        if (!digits())
            return std::nullopt;
        if (i < header.size() && header[i] == ',') {
            ++i;
            return digits();
        }
        return 1;
    };
    auto old = length('-');
    auto fresh = length('+');
    if (!old || !fresh)
        return std::nullopt;
    return std::pair{*old, *fresh};
}

// Marks of a unified diff. "+++" and "---" name files only in a file's header,
// before its first hunk; inside a hunk they are an added "++i;" or a removed
// "-- comment". A hunk header's counts tell where the hunk ends, so a second
// file's header is told from hunk lines. Without any hunk header there are
// no file headers at all (an edit shown as a bare diff).
std::vector<LineMark> diffMarks(const std::vector<std::string_view>& lines) {
    const bool hasHunks = std::any_of(lines.begin(), lines.end(),
                                      [](std::string_view line) { return line.starts_with("@@"); });
    // A countedHunk ends by its counts. An openHunk has no known end and is used when the counts
    // cannot be read or there is no hunk header at all; in it a "---" line is a removed one.
    enum class Place { header, countedHunk, openHunk };
    Place place = hasHunks ? Place::header : Place::openHunk;
    long oldLeft = 0;
    long newLeft = 0;
    std::vector<LineMark> marks;
    marks.reserve(lines.size());
    for (std::string_view line : lines) {
        LineMark mark = LineMark::context;
        // Lines of a hunk begin with a mark or are empty, so an unindented "diff " starts another
        // file. In a bare diff this must not fire, or later "---" lines would be taken for file
        // headers.
        if (hasHunks && line.starts_with("diff ")) {
            place = Place::header;
        } else if (line.starts_with("@@")) {
            auto counts = hunkCounts(line);
            place = counts ? Place::countedHunk : Place::openHunk;
            if (counts) {
                oldLeft = counts->first;
                newLeft = counts->second;
            }
        } else if (place == Place::header && (line.starts_with("+++") || line.starts_with("---"))) {
            // a file header
        } else {
            if (beginsWith(line, '+')) {
                mark = LineMark::added;
                --newLeft;
            } else if (beginsWith(line, '-')) {
                mark = LineMark::removed;
                --oldLeft;
            } else if (!line.starts_with('\\')) {
                --oldLeft;
                --newLeft;
            }
            // After "@@ -1,2 +1,2 @@" the lines " a", "-b" and "+c" bring the counts from 2/2 to
            // 1/1, 0/1 and 0/0, and a following "--- x" is a file header again. The test is <=
            // because one side can fall below zero while the other still has lines due.
            if (place == Place::countedHunk && oldLeft <= 0 && newLeft <= 0)
                place = Place::header;
        }
        marks.push_back(mark);
    }
    return marks;
}

}  // namespace

const Grammar& Grammar::forLanguage(const std::optional<std::string>& language) {
    // Built once, on first use, and kept until the program ends, so the returned reference stays
    // valid for the Scanner that holds it.
    static const Grammars grammars;
    if (!language)
        return grammars.common;
    auto found = grammars.byName.find(unicode::lowercased(*language));
    return found == grammars.byName.end() ? grammars.common : found->second;
}

std::vector<Span> spans(std::string_view text, const std::optional<std::string>& language) {
    // Answered before a Characters is made, whose count() relies on there being at least one
    // boundary.
    if (text.empty())
        return {};
    return Scanner(text, Grammar::forLanguage(language)).run();
}

bool isDiff(const std::optional<std::string>& language, std::string_view text) {
    if (language && (*language == "diff" || *language == "patch"))
        return true;
    // Judges by how lines begin: one that starts with anything but +, -, space or @ rules a diff
    // out, so untagged text with an "index " line among the first 40 is not one. Blank lines are
    // neither counted nor judged. Both signs must occur; a list of "- item" lines has only one.
    int seen = 0;
    bool added = false;
    bool removed = false;
    while (seen < 40 && !text.empty()) {
        std::size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
        if (line.empty())
            continue;
        ++seen;
        if (beginsWith(line, '+'))
            added = true;
        else if (beginsWith(line, '-'))
            removed = true;
        else if (!beginsWith(line, ' ') && !beginsWith(line, '@'))
            return false;
    }
    return seen >= 2 && added && removed;
}

std::optional<std::vector<LineMark>> lineMarks(const std::optional<std::string>& language,
                                               std::string_view text) {
    std::vector<std::string_view> lines = linesOf(text);
    if (isDiff(language, text))
        return diffMarks(lines);
    // The block is not a diff as a whole, so the test of each line is stricter: the sign needs a
    // space or tab after it. "+ x" is marked, "--flag" and "-1" are not.
    std::vector<LineMark> marks;
    marks.reserve(lines.size());
    bool added = false;
    bool removed = false;
    for (std::string_view line : lines) {
        LineMark mark = LineMark::context;
        if (line.size() >= 2 &&
            (beginsWith(line.substr(1), ' ') || beginsWith(line.substr(1), '\t'))) {
            if (beginsWith(line, '+'))
                mark = LineMark::added;
            else if (beginsWith(line, '-'))
                mark = LineMark::removed;
        }
        added = added || mark == LineMark::added;
        removed = removed || mark == LineMark::removed;
        marks.push_back(mark);
    }
    // A block with only one of the signs, such as a dashed list, gets no marks at all. A block
    // that isDiff accepts has returned above and gets its vector even if every line in it is
    // context.
    if (!added || !removed)
        return std::nullopt;
    return marks;
}

}  // namespace brimlatch::SyntaxTint
