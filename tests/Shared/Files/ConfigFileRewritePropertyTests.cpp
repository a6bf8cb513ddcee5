// Generated JSON-with-comments documents, rewritten at random: a rewrite
// either refuses, or changes nothing but the member it was asked about (and
// the comma that separated a removed one). Every comment and every other
// byte survives. The output is checked with a strict reader of JSON with
// comments, independent of the product's own lenient scan: a file an agent
// could read before must stay readable after.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>

#include "Shared/Files/ConfigFile.hpp"
#include "Shared/Files/JSONCDocument.hpp"
#include "tests/Support/StrictJSONC.hpp"

namespace brimlatch {
namespace {

using nlohmann::json;

struct Key {
    std::string spelling;  // as written between the quotes
    std::string decoded;   // as a JSON parser reads it
};

// The decoded forms all differ, so a document that uses each entry at most once has no duplicate
// members. A key such as "//" must not be taken for the start of a comment.
const std::vector<Key> keyPool = {
    {"hooks", "hooks"}, {"model", "model"}, {"a", "a"}, {"env", "env"}, {"x/y", "x/y"},
    {"a\\\"b", "a\"b"}, {"h\\u0041", "hA"}, {"", ""},   {"ünï", "ünï"}, {"//", "//"},
};

// Offsets are bytes into the document's text. keyStart is the key's opening quote, and valueEnd
// lies one past the last byte of the value.
struct Member {
    size_t keyIndex;
    size_t keyStart;
    size_t valueStart;
    size_t valueEnd;
};

/// Builds one document and remembers where its top-level members are.
class Generator {
  public:
    // A fixed seed repeats the same documents from run to run, but only with the same standard
    // library, since the shuffle and the distributions are not specified bit for bit.
    explicit Generator(uint32_t seed) : random_(seed) {}

    struct Document {
        std::string text;
        std::vector<Member> members;
    };

    Document document() {
        // The helpers below append to this one buffer, so it has to start empty for each document.
        text_.clear();
        std::vector<Member> members;
        gap();
        text_ += '{';
        std::vector<size_t> keys(keyPool.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i] = i;
        }
        std::shuffle(keys.begin(), keys.end(), random_);
        // Taking the first entries of a shuffled list gives distinct keys. The upper bound of 8
        // must stay within the size of the key pool.
        size_t count = pick(0, 8);
        for (size_t i = 0; i < count; ++i) {
            gap();
            // The offset is read after the gap and before the quote, so white space and comments
            // ahead of the key lie outside the member. valueStart is likewise taken after the gap
            // that follows the colon.
            Member member{keys[i], text_.size(), 0, 0};
            text_ += "\"" + keyPool[keys[i]].spelling + "\"";
            memberGap();
            text_ += ':';
            memberGap();
            member.valueStart = text_.size();
            value(3);
            member.valueEnd = text_.size();
            members.push_back(member);
            gap();
            // A comma between members is required; after the last one it comes one time in four.
            // With no members the loop body is skipped, so "{,}" cannot arise.
            if (i + 1 < count || chance(4)) {
                text_ += ',';
            }
        }
        gap();
        text_ += '}';
        gap(true);
        return {text_, members};
    }

    json randomValue(int depth) {
        // At depth 0 only the four scalar cases can be drawn, which ends the recursion.
        switch (pick(0, depth > 0 ? 5 : 3)) {
            case 0:
                // The cast comes before the subtraction: as a size_t, 3 - 500 would wrap to a huge
                // number. The range is -500 to 500.
                return json(static_cast<int>(pick(0, 1000)) - 500);
            case 1:
                return json(chance(2));
            case 2:
                return json(stringContent());
            case 3:
                return json(nullptr);
            case 4: {
                json object = json::object();
                for (size_t i = pick(0, 3); i > 0; --i) {
                    // A repeated key overwrites the earlier entry, so the object may hold fewer
                    // members than were drawn.
                    object[stringContent()] = randomValue(depth - 1);
                }
                return object;
            }
            default: {
                json array = json::array();
                for (size_t i = pick(0, 3); i > 0; --i) {
                    array.push_back(randomValue(depth - 1));
                }
                return array;
            }
        }
    }

    // Both ends are included, and low must not exceed high. That makes chance(4) true one time in
    // four and chance(1) true every time.
    size_t pick(size_t low, size_t high) {
        return std::uniform_int_distribution<size_t>(low, high)(random_);
    }
    bool chance(size_t oneIn) { return pick(1, oneIn) == 1; }

  private:
    std::string stringContent() {
        // Each piece may stand between quotes as it is: a quote or backslash comes with its own
        // escape. The comment marks and brackets tempt a scan that loses track of being inside a
        // string. In randomValue the same text is plain data, which the JSON writer escapes once
        // more.
        static const std::vector<std::string> pieces = {
            "a", "//", "/*", "*/", "\\\"", "\\\\", "}", "]", ",", " ", "{", "é", "http://x", ":"};
        std::string text;
        for (size_t i = pick(0, 4); i > 0; --i) {
            text += pieces[pick(0, pieces.size() - 1)];
        }
        return text;
    }

    /// Inside a top-level member a comment blocks its removal, so it is rarer
    /// there, letting removals happen often enough.
    void memberGap() {
        // One time in five a full gap that may hold comments, otherwise plain white space or
        // nothing at equal odds.
        if (chance(5)) {
            gap();
        } else if (chance(2)) {
            text_ += chance(2) ? " " : "\n  ";
        }
    }

    /// White space and comments; a line comment always ends its line, except
    /// at the very end of the text.
    void gap(bool atEnd = false) {
        for (size_t i = pick(0, 3); i > 0; --i) {
            switch (pick(0, 6)) {
                case 0:
                    text_ += ' ';
                    break;
                case 1:
                    text_ += '\t';
                    break;
                case 2:
                    text_ += '\n';
                    break;
                case 3:
                    text_ += "\r\n";
                    break;
                case 4:
                    text_ += "// note " + commentContent();
                    // Without the line end, pieces that follow in the same gap join this comment
                    // until one of them brings a line feed. That is harmless after the closing
                    // brace but would swallow syntax anywhere else.
                    if (!(atEnd && chance(2))) {
                        text_ += '\n';
                    }
                    break;
                default: {
                    std::string content = commentContent();
                    for (size_t at; (at = content.find("*/")) != std::string::npos;) {
                        content.insert(at + 1, " ");
                    }
                    text_ += "/* " + content + " */";
                    break;
                }
            }
        }
    }

    std::string commentContent() {
        // Quotes, braces, commas and the word hooks would mislead a scan that looked for structure
        // inside comments.
        static const std::vector<std::string> pieces = {"x", "\"", "//", "/",     "*", "{",
                                                        "}", ",",  "'",  "hooks", "\\"};
        std::string text;
        for (size_t i = pick(0, 4); i > 0; --i) {
            text += pieces[pick(0, pieces.size() - 1)];
        }
        return text;
    }

    void value(int depth) {
        // Depth 0 leaves numbers, literals and strings. Above that, containers join in, objects
        // twice as often as arrays.
        switch (pick(0, depth > 0 ? 6 : 3)) {
            case 0:
                text_ += std::to_string(static_cast<int>(pick(0, 99)) - 50);
                break;
            case 1:
                text_ += chance(2) ? "true" : "null";
                break;
            case 2:
            case 3:
                text_ += "\"" + stringContent() + "\"";
                break;
            case 4:
            case 5:
                container('{', '}', depth);
                break;
            default:
                container('[', ']', depth);
                break;
        }
    }

    /// An object (with keys) or an array, possibly with a trailing comma.
    void container(char open, char close, int depth) {
        text_ += open;
        size_t count = pick(0, 3);
        for (size_t i = 0; i < count; ++i) {
            gap();
            if (open == '{') {
                // The index keeps the keys of one object apart whatever content follows it, as in
                // "k0..." and "k1...".
                text_ += "\"k" + std::to_string(i) + stringContent() + "\"";
                gap();
                text_ += ':';
                gap();
            }
            value(depth - 1);
            gap();
            if (i + 1 < count || chance(3)) {
                text_ += ',';
            }
        }
        gap();
        text_ += close;
    }

    std::mt19937 random_;
    std::string text_;
};

// Comments are compared by their text and order, not by offset, because a rewrite shifts the
// offsets.
std::vector<std::string> commentTexts(const std::string& text) {
    JSONCDocument document(text);
    std::vector<std::string> texts;
    for (auto range : document.comments()) {
        texts.push_back(text.substr(range.lowerBound, range.size()));
    }
    return texts;
}

bool hasComment(const JSONCDocument& document, size_t from, size_t to) {
    return document.hasCommentOverlapping({from, to});
}

/// True when `shorter` is `longer` with some bytes taken out; `removed` gets them.
bool isSubsequence(const std::string& shorter, const std::string& longer, std::string& removed) {
    size_t i = 0;
    for (char c : longer) {
        // Taking the earliest match is enough: if any way to fit the shorter text exists, this one
        // succeeds. Which of several equal bytes counts as removed may vary, but not how many of
        // each kind. The caller passes `removed` in empty, since bytes are only appended.
        if (i < shorter.size() && shorter[i] == c) {
            ++i;
        } else {
            removed += c;
        }
    }
    return i == shorter.size();
}

size_t nonWhiteCount(std::string_view text) {
    size_t count = 0;
    for (char c : text) {
        count += !(c == ' ' || c == '\t' || c == '\n' || c == '\r');
    }
    return count;
}

TEST(ConfigFileRewriteProperty, changesNothingOutsideTheMemberItWasAskedAbout) {
    Generator generator(20240611);
    int replaced = 0, inserted = 0, removed = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        auto [text, members] = generator.document();
        SCOPED_TRACE("document: " + text);
        JSONCDocument document(text);
        // A control on the generator: if the input were not valid, a broken output would prove
        // nothing about the rewrite.
        auto strictOriginal = testing::StrictJSONC::parse(text);
        ASSERT_TRUE(strictOriginal) << "the generator makes valid JSONC";
        json original = *strictOriginal;
        auto originalComments = commentTexts(text);

        // Drawn from the whole pool and not from the document's members, so absent keys come up as
        // well.
        size_t keyIndex = generator.pick(0, keyPool.size() - 1);
        const Key& key = keyPool[keyIndex];
        bool remove = generator.chance(2);
        std::optional<json> value;
        if (!remove) {
            value = generator.randomValue(2);
        }
        const Member* member = nullptr;
        for (const auto& m : members) {
            if (m.keyIndex == keyIndex) {
                member = &m;
            }
        }
        if (!member && !remove && key.spelling != key.decoded) {
            continue;  // inserted keys are written as given; only plain ones decode to themselves
        }

        bool refusalExpected =
            member && (remove ? hasComment(document, member->keyStart, member->valueEnd)
                              : hasComment(document, member->valueStart, member->valueEnd));
        std::string output;
        try {
            output = ConfigFile::rewriting(text, {{key.spelling, value}}, "p");
        } catch (const ConfigFile::RewriteFailure& failure) {
            EXPECT_TRUE(refusalExpected) << failure.description();
            EXPECT_EQ(failure.kind(), ConfigFile::RewriteFailure::Kind::commentInsideSection);
            ++refused;
            continue;
        }
        ASSERT_FALSE(refusalExpected) << "output: " << output;
        SCOPED_TRACE("output: " + output);

        EXPECT_EQ(commentTexts(output), originalComments);
        json expected = original;
        if (value) {
            expected[key.decoded] = *value;
        } else {
            // Erasing a key that is not there does nothing, so removal of an absent member expects
            // the original value.
            expected.erase(key.decoded);
        }
        auto actual = testing::StrictJSONC::parse(output);
        ASSERT_TRUE(actual) << "the rewrite broke the grammar";
        EXPECT_EQ(*actual, expected);

        if (value && member) {
            EXPECT_EQ(output.substr(0, member->valueStart), text.substr(0, member->valueStart));
            // The output's length may differ, so the bytes after the value are compared from the
            // end. In `{"a": 1, "b": 2}` the value of "a" spans 6 to 7, which leaves a tail of 16
            // - 7 = 9 bytes.
            size_t tail = text.size() - member->valueEnd;
            // Guards the unsigned subtraction in the next check, which would wrap for a shorter
            // output.
            ASSERT_GE(output.size(), tail);
            EXPECT_EQ(output.substr(output.size() - tail), text.substr(member->valueEnd));
            ++replaced;
        } else if (value) {
            // An insertion splits the text at this single offset: all bytes before it and all
            // bytes after it must reappear.
            size_t open = *document.rootInsertionOffset();
            EXPECT_EQ(output.substr(0, open), text.substr(0, open));
            size_t tail = text.size() - open;
            EXPECT_EQ(output.substr(output.size() - tail), text.substr(open));
            ++inserted;
        } else if (member) {
            std::string gone;
            ASSERT_TRUE(isSubsequence(output, text, gone));
            std::string_view memberText(text.data() + member->keyStart,
                                        member->valueEnd - member->keyStart);
            // For `"hooks": 1,` ten visible bytes go and nine belong to the member, so one is left
            // for the comma. If fewer bytes went than the member has, the subtraction would wrap
            // and the check would fail too.
            size_t extra = nonWhiteCount(gone) - nonWhiteCount(memberText);
            EXPECT_LE(extra, 1u) << "at most the separating comma goes with the member";
            ++removed;
        } else {
            EXPECT_EQ(output, text);
        }
    }
    // The generator must reach every path often enough to mean something.
    EXPECT_GT(replaced, 200);
    EXPECT_GT(inserted, 200);
    EXPECT_GT(removed, 200);
    EXPECT_GT(refused, 50);
}

// The property tests lean on this reader, so its own verdicts are pinned down here. One trailing
// comma after an element is accepted; a comma with nothing before it, or two in a row, is not.
TEST(ConfigFileRewriteProperty, theStrictReaderFollowsTheGrammar) {
    struct Case {
        const char* text;
        bool readable;
    };
    const Case cases[] = {
        {"{}", true},
        {" // lead\n{\"a\": [1, 2,], /* x */ \"b\": {\"c\": null,},} // end", true},
        {"{\"a\": -0.5e+3, \"b\": \"\\u00e9\\n\"}", true},
        {"{,}", false},
        {"[,]", false},
        {"{\"a\": 1,,}", false},
        {"{\"a\": 1 \"b\": 2}", false},
        {"{\"a\": [1,,2]}", false},
        {"{\"a\": 01}", false},
        {"{\"a\": 1.}", false},
        {"{\"a\": tru}", false},
        {"{\"a\": \"\\x\"}", false},
        {"{\"a\": 1} /* open", false},
        {"{\"a\": 1} x", false},
        {"{\"a\": 1", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing::StrictJSONC::parse(c.text).has_value(), c.readable) << c.text;
    }
}

// Here the input may be broken in any way, so nothing is said about when a refusal is due. Only
// rewrites that go through are checked.
TEST(ConfigFileRewriteProperty, damagedTextIsRefusedOrSplicedAtTheFoundMember) {
    Generator generator(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text = generator.document().text;
        // The test for empty text comes first in each pass, because size() - 1 would wrap on an
        // empty string.
        for (size_t cuts = generator.pick(1, 3); cuts > 0 && !text.empty(); --cuts) {
            size_t at = generator.pick(0, text.size() - 1);
            if (generator.chance(2)) {
                // A count that reaches beyond the end is cut to what is left.
                text.erase(at, generator.pick(1, 4));
            } else {
                static const std::string noise = "{}[],:\"/*\\\n x";
                text.insert(at, 1, noise[generator.pick(0, noise.size() - 1)]);
            }
        }
        SCOPED_TRACE("document: " + text);
        JSONCDocument document(text);
        const std::string key = "hooks";
        // Asked before the rewrite, on the damaged text: this range marks the bytes on both sides
        // that a replacement must keep.
        auto found = document.topLevelValueRange(key);
        bool remove = generator.chance(2);
        std::optional<json> value;
        if (!remove) {
            value = json{{"k", 1}};
        }
        std::string output;
        try {
            output = ConfigFile::rewriting(text, {{key, value}}, "p");
        } catch (const ConfigFile::RewriteFailure&) {
            // Any refusal is acceptable for damaged text, whatever its kind.
            continue;
        }
        if (remove && !found) {
            EXPECT_EQ(output, text);
        } else if (!remove && found) {
            EXPECT_EQ(output.substr(0, found->lowerBound), text.substr(0, found->lowerBound));
            size_t tail = text.size() - found->upperBound;
            EXPECT_EQ(output.substr(output.size() - tail), text.substr(found->upperBound));
        }
        EXPECT_EQ(commentTexts(output), commentTexts(text));
        std::string gone;
        if (remove) {
            EXPECT_TRUE(isSubsequence(output, text, gone));
        }
        // Damage can leave a document valid, for example when it falls inside a comment. The
        // rewrite must then keep it valid.
        if (testing::StrictJSONC::parse(text)) {
            EXPECT_TRUE(testing::StrictJSONC::parse(output))
                << "readable text became unreadable: " << output;
        }
    }
}

}  // namespace
}  // namespace brimlatch
