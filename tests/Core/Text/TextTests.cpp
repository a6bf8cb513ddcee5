/*
 * Pins down the text helpers with literal inputs and results: line counts, user-perceived
 * characters, trimming and case mapping, regular expressions, name order and path text. The
 * samples lean towards edge cases such as empty strings, invalid UTF-8, joined emoji and stray
 * slashes. Apart from the sample strings shared by the grapheme tests, each test stands alone.
 */
#include <gtest/gtest.h>

#include "Core/Text/Graphemes.hpp"
#include "Core/Text/LineCount.hpp"
#include "Core/Text/LocalizedCompare.hpp"
#include "Core/Text/PathText.hpp"
#include "Core/Text/Regex.hpp"
#include "Core/Text/Unicode.hpp"

namespace brimlatch {
namespace {

// "e" + combining acute, a family emoji (ZWJ sequence), a flag, CJK and CRLF
// are one user-perceived character each.
const std::string kCombining = "e\xCC\x81";
// Three four-byte emoji and two three-byte joiners make 18 bytes that count as one character.
const std::string kFamily =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
// Two regional indicators form one flag, so two flags in a row are four code points but two
// characters.
const std::string kFlag = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";
const std::string kCJK = "\xE6\xBC\xA2";

TEST(LineCount, AFinalLineFeedEndsTheLastLine) {
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "line\n";
    // A line feed closes a line and does not open another, so "a\nb\n" has 2 lines. The forty-line
    // text reaches 41 only once an x follows its last line feed.
    const struct {
        std::string text;
        std::int64_t lines;
    } cases[] = {
        {"", 0},     {"a", 1},          {"a\n", 1},    {"a\nb", 2}, {"a\nb\n", 2},     {"\n", 1},
        {"\n\n", 2}, {"a\r\nb\r\n", 2}, {"a\r\nb", 2}, {forty, 40}, {forty + "x", 41},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lineCount(c.text), c.lines) << c.text;
}

TEST(Graphemes, CountsUserPerceivedCharacters) {
    struct Case {
        std::string text;
        std::size_t count;
    } cases[] = {
        {"", 0},      {"abc", 3},         {kCombining, 1},
        {kFamily, 1}, {kFlag + kFlag, 2}, {kCJK + kCJK + "a", 3},
        {"\r\n", 1},  {"a\r\nb", 3},      {"\xFF\xFE", 2},  // invalid bytes still count, one each
    };
    for (const auto& c : cases)
        EXPECT_EQ(graphemes::count(c.text), c.count) << c.text;
}

TEST(Graphemes, PrefixAndClipNeverSplitACharacter) {
    std::string text = kCombining + kFamily + kCJK + "x";
    EXPECT_EQ(graphemes::prefix(text, 0), "");
    EXPECT_EQ(graphemes::prefix(text, 1), kCombining);
    EXPECT_EQ(graphemes::prefix(text, 2), kCombining + kFamily);
    EXPECT_EQ(graphemes::prefix(text, 10), text);

    EXPECT_EQ(graphemes::clipped(text, 4, "…"), text);  // exactly at the limit: whole
    // The marker comes on top of the limit: three characters are kept and the ellipsis makes a
    // fourth.
    EXPECT_EQ(graphemes::clipped(text, 3, "…"), kCombining + kFamily + kCJK + "…");
    // Here the limit and the number kept are separate. Four characters exceed 3, so the text is
    // cut to 2 before the marker is added.
    EXPECT_EQ(graphemes::clipped(text, 3, 2, "…"), kCombining + kFamily + "…");
    EXPECT_EQ(graphemes::characters(text).size(), 4u);
}

// ASCII text takes a short cut past ICU; ICU itself, reached by appending a
// character outside ASCII, is the oracle for where its boundaries fall.
TEST(Graphemes, ASCIIBoundariesMatchICU) {
    const std::string texts[] = {"a",  "ab",          "\r\n",      "\n\r",  "a\r\nb\r\r\n\n",
                                 "\r", "\t \x01\x7F", "x\r\n\r\n", "\r\ra", "e\u0301"};
    for (const std::string& text : texts) {
        // The appended letter is a character of its own and adds exactly one boundary at the end,
        // which pop_back takes off again.
        std::vector<std::size_t> viaICU = graphemes::boundaries(text + "\u00E9");
        viaICU.pop_back();
        EXPECT_EQ(graphemes::boundaries(text), viaICU) << text;
    }
}

TEST(Unicode, TrimsFoldsAndMapsCase) {
    EXPECT_EQ(unicode::trimmedWhitespaceAndNewlines("\u2028 \t a b \n\u3000"), "a b");
    // The trailing space goes, but the line feed is neither a space nor a tab, so trimming stops
    // there.
    EXPECT_EQ(unicode::trimmedSpacesAndTabs("\t a\n "), "a\n");
    // A run of mixed whitespace becomes one space, a no-break space included, and the ends are
    // dropped.
    EXPECT_EQ(unicode::foldedWhitespace("  a \t\n b\u00A0c  "), "a b c");
    EXPECT_EQ(unicode::foldedWhitespace(" \n "), "");
    EXPECT_EQ(unicode::lowercased("ÄBC"), "äbc");
    // Uppercasing can lengthen text, as one sharp s becomes two letters, so positions do not carry
    // over.
    EXPECT_EQ(unicode::uppercased("straße"), "STRASSE");
    EXPECT_EQ(unicode::capitalizedFirst("élan vital"), "Élan vital");
    EXPECT_EQ(unicode::capitalizedFirst(""), "");
    EXPECT_TRUE(unicode::isFormat(0x200D));
    EXPECT_FALSE(unicode::isFormat('a'));
    EXPECT_TRUE(unicode::isNumeric(0x0663));           // Arabic-Indic three
    EXPECT_EQ(unicode::lowercased("A\xFF"), "a\xFF");  // bad bytes kept
}

TEST(Regex, UsesUnicodeClassesAndLookBehind) {
    static const Regex digits("\\d+");
    auto match = digits.search("x \xD9\xA3\xD9\xA4 y");  // Arabic-Indic digits
    ASSERT_TRUE(match);
    EXPECT_EQ(match->begin(), 2u);

    static const Regex behind("(?<![a-z])/x");
    EXPECT_FALSE(behind.isMatch("a/x"));
    EXPECT_TRUE(behind.isMatch(" /x"));

    static const Regex any("a*");
    // The matches are empty at 0, "a" at 1, empty at 2 and empty at 3. A search that did not step
    // past an empty match would stay at 0 forever.
    EXPECT_EQ(any.matches("bab").size(), 4u);  // empty matches advance
    EXPECT_FALSE(digits.isMatch("\xFF\xFE"));  // invalid UTF-8 is searched, not failed
}

TEST(LocalizedCompare, OrdersLikeAFileBrowser) {
    // Digit runs compare as numbers, so 2 comes before 10 although the character 1 sorts before 2.
    EXPECT_LT(localizedStandardCompare("file2", "file10"), 0);
    EXPECT_LT(localizedStandardCompare("A", "b"), 0);
    EXPECT_LT(localizedStandardCompare("a", "B"), 0);
    // Names that differ only in case compare as equal, so a zero result does not mean identical
    // text.
    EXPECT_EQ(localizedStandardCompare("abc", "ABC"), 0);
}

TEST(PathText, ReadsPathsAsThePlatformDoes) {
    EXPECT_EQ(PathText::lastPathComponent("/a/b/"), "b");
    EXPECT_EQ(PathText::lastPathComponent("b"), "b");
    EXPECT_EQ(PathText::lastPathComponent("/"), "/");
    EXPECT_EQ(PathText::lastPathComponent(""), "");
    EXPECT_EQ(PathText::deletingLastPathComponent("/a/b"), "/a");
    EXPECT_EQ(PathText::deletingLastPathComponent("/a"), "/");
    // The tilde becomes the given home, the single dot vanishes, y and the double dot cancel out,
    // and the last slash is dropped.
    EXPECT_EQ(PathText::standardized("~/x/./y/../z/", "/home/u"), "/home/u/x/z");
    // Two of the three double dots use up b and a; the third has nothing left to remove and stays
    // at the root.
    EXPECT_EQ(PathText::standardized("/a//b/../../..", "/h"), "/");
    EXPECT_EQ(PathText::appending("/a/", "/b"), "/a/b");
}

TEST(PathText, WritesTheHomeAsATildeOnlyForWholeComponents) {
    // The home must end at a component border, so /home/u does not match /home/u2. A trailing
    // slash on either side makes no difference, and an empty home or the root shortens nothing.
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] = {
        {"/home/u/x", "/home/u", "~/x"},         {"/home/u", "/home/u", "~"},
        {"/home/u/", "/home/u/", "~"},           {"/home/u2/x", "/home/u", "/home/u2/x"},
        {"/home/u/x", "/home/u/", "~/x"},        {"/etc/x", "/home/u", "/etc/x"},
        {"/home/u/x", "", "/home/u/x"},          {"/x", "/", "/x"},
        {"relative/x", "/home/u", "relative/x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PathText::abbreviatingWithTilde(c.path, c.home), c.shown)
            << c.path << " under " << c.home;
    }
}

}  // namespace
}  // namespace brimlatch
