// The tool-call detail: the pieces each kind of call shows (a table over the
// kinds and their edges), the code block's bounded height drawn offscreen,
// a path shortened in its middle, and the risk note of a write looked up on
// real files (a FIFO, a device, a huge file) off the main thread.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QFontMetricsF>

#include <fstream>

#include "Core/Payload/RiskNotes.hpp"
#include "UI/Latch/Figtree.hpp"
#include "UI/Requests/MiddleTruncation.hpp"
#include "UI/Requests/ToolDetailModel.hpp"
#include "UI/Requests/VisibleText.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/Latch/FontFolders.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

using namespace brimlatch;
using brimlatch::requests::ToolDetailModel;
using Piece = ToolDetailModel::Piece;
using Type = Piece::Type;

namespace {

// Joins with line feeds and puts none at the end, so lines(64) has 63 feeds and exactly 64 lines;
// lines(0) is empty.
std::string lines(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n) {
        text += (n > 1 ? "\n" : "") + std::string("line ") + std::to_string(n);
    }
    return text;
}

/// The pieces as "type:text" and, for rows, "first second" per row.
std::vector<std::string> summary(const std::vector<Piece>& pieces) {
    // Flattens each piece to one string, so that a failed comparison reads at a glance. A command
    // limited to eight lines becomes "code:ls|8$", with "$" for the prompt, and an option row of
    // "1", "Red" and "warm" becomes "|1 Red (warm)".
    std::vector<std::string> out;
    for (const auto& piece : pieces) {
        // Indexed by the numeric value of Piece::Type, so the order here must match the enum's. A
        // type added or moved there has to be added or moved here too, or the index names the
        // wrong kind or runs past the end.
        static const char* names[] = {"caption", "code", "diff", "options", "chip", "parameters"};
        std::string line = std::string(names[static_cast<int>(piece.type)]) + ":" + piece.text;
        if (piece.type == Type::code) {
            line += "|" + std::to_string(piece.lines) + (piece.prompt ? "$" : "");
        }
        for (const auto& row : piece.rows) {
            // The third part of a row is optional and is left out, brackets included, when unset.
            line += "|" + row.first + " " + row.second + (row.third ? " (" + *row.third + ")" : "");
        }
        out.push_back(line);
    }
    return out;
}

ToolDetail editWith(int hunks, std::string oldText = "a", std::string newText = "b") {
    // The path is fixed, so each edit in the table starts with the same caption. All hunks are
    // alike, and a count of 0 gives an edit without any.
    ToolDetail::Edit edit{"/src/main.cpp", {}};
    for (int n = 0; n < hunks; ++n) {
        edit.hunks.push_back({oldText, newText});
    }
    return edit;
}

AgentQuestion question(std::string text, std::vector<QuestionOption> options) {
    // Sets the two members the tests care about and leaves the others at their defaults.
    AgentQuestion made;
    made.question = std::move(text);
    made.options = std::move(options);
    return made;
}

}  // namespace

TEST(ToolDetailPieces, eachKindShowsItsOwnBoundedPieces) {
    struct Case {
        const char* name;
        ToolDetail detail;
        std::optional<int> previewLines;
        std::vector<std::string> pieces;
    };
    // An unset previewLines leaves each kind its own limit, the number after the bar: 8 for a
    // command or search, 12 for a write, 16 for a plan. A preview limit can lower a command's 8
    // but not raise it, so 4 gives 4 and 20 still gives 8. Edits show three hunks and count the
    // rest, 5 - 3 = 2, and twelve old lines are cut to eight without a remark. A side of a hunk
    // that is empty still makes one empty row.
    const std::vector<Case> cases{
        {"command", ToolDetail::Bash{"ls -la", "List", false}, std::nullopt, {"code:ls -la|8$"}},
        {"command in the background",
         ToolDetail::Bash{"make", std::nullopt, true},
         std::nullopt,
         {"code:make|8$", "caption:Runs in the background"}},
        {"command, four preview lines",
         ToolDetail::Bash{lines(20), std::nullopt, false},
         4,
         {"code:" + lines(20) + "|4$"}},
        {"command, twenty preview lines never raise the maximum",
         ToolDetail::Bash{"ls", std::nullopt, false},
         20,
         {"code:ls|8$"}},
        {"edit of five hunks",
         editWith(5),
         std::nullopt,
         {"caption:/src/main.cpp", "diff:|- a|+ b", "diff:|- a|+ b", "diff:|- a|+ b",
          "caption:+2 more changes"}},
        {"edit of three hunks",
         editWith(3),
         std::nullopt,
         {"caption:/src/main.cpp", "diff:|- a|+ b", "diff:|- a|+ b", "diff:|- a|+ b"}},
        {"edit without hunks", editWith(0), std::nullopt, {"caption:/src/main.cpp"}},
        {"a hunk whose old text is empty",
         editWith(1, "", "x"),
         std::nullopt,
         {"caption:/src/main.cpp", "diff:|- |+ x"}},
        {"a hunk of twelve old lines shows eight",
         editWith(1, lines(12), ""),
         std::nullopt,
         {"caption:/src/main.cpp",
          "diff:|- line 1|- line 2|- line 3|- line 4|- line 5|- line "
          "6|- line 7|- line 8|+ "}},
        {"a trailing line feed keeps its empty line",
         editWith(1, "a\n", "b"),
         std::nullopt,
         {"caption:/src/main.cpp", "diff:|- a|- |+ b"}},
        {"one-line write",
         ToolDetail::Write{"/tmp/a.txt", "hello", 1},
         std::nullopt,
         {"caption:/tmp/a.txt · 1 lines", "code:hello|12"}},
        {"plan",
         ToolDetail::Plan{"# Plan\n**do** it"},
         std::nullopt,
         {"code:# Plan\n**do** it|16"}},
        {"read", ToolDetail::Read{"/etc/hosts"}, std::nullopt, {"caption:/etc/hosts"}},
        {"search with a path",
         ToolDetail::Search{"Search", "TODO", "/src"},
         std::nullopt,
         {"caption:/src"}},
        {"search without a path",
         ToolDetail::Search{"Search", "TODO", std::nullopt},
         std::nullopt,
         {"code:TODO|8"}},
        {"web",
         ToolDetail::Web{"Fetch", "https://example.org"},
         std::nullopt,
         {"caption:https://example.org"}},
        {"general-purpose helper",
         ToolDetail::Agent{"general-purpose", "look"},
         std::nullopt,
         {"caption:Helper: Helper"}},
        {"MCP tool without parameters",
         ToolDetail::Other{"mcp__files__list", "List", {}},
         std::nullopt,
         {"chip:MCP tool"}},
        {"other tool without parameters",
         ToolDetail::Other{"Frobnicate", "Frob", {}},
         std::nullopt,
         {}},
        {"MCP tool with parameters",
         ToolDetail::Other{"mcp__db__query", "Query", {{"sql", "select 1"}, {"db", "main"}}},
         std::nullopt,
         {"chip:MCP tool", "parameters:|sql select 1|db main"}},
        {"question: only the first question's options, from 1",
         ToolDetail::Question{AgentInquiry{
             {question("Which?", {{"Red", "warm"}, {"Blue", {}}}), question("Other?", {{"X", {}}})},
             false}},
         std::nullopt,
         {"options:|1 Red (warm)|2 Blue"}},
        {"question without questions",
         ToolDetail::Question{AgentInquiry{}},
         std::nullopt,
         {"options:"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(summary(ToolDetailModel::piecesOf(c.detail, c.previewLines)), c.pieces) << c.name;
    }
    // Both heights fit 17.5 a line plus 18: 4 × 17.5 + 18 = 88 and 8 × 17.5 + 18 = 158. The view
    // tests below expect the same two figures of the drawn block, so a change of line height or
    // padding has to be made in both places.
    EXPECT_EQ(ToolDetailModel::codeHeight(4), 88);
    EXPECT_EQ(ToolDetailModel::codeHeight(8), 158);
}

// What the user reads is what runs: a character that draws nothing but
// changes how the rest is drawn is spelled out, never applied.
TEST(VisibleText, invisibleFormatAndControlCharactersAreShownAsEscapes) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // An escape holds the code point in upper-case hex, padded to four digits: the byte 0x1B
    // becomes <U+001B>, while U+E0041 needs five. The NUL is added through a std::string of its
    // own, as a text built from a plain literal would end there. Tabs, line feeds and carriage
    // returns pass, and bytes that are not valid UTF-8 come back as they were, neither dropped nor
    // replaced.
    const std::vector<Case> cases{
        {"plain text", "rm -rf node_modules", "rm -rf node_modules"},
        {"an empty text", "", ""},
        {"right-to-left override that reads evil as live", "echo \u202Elive\u202C; rm x",
         "echo <U+202E>live<U+202C>; rm x"},
        {"the other embeddings and overrides", "\u202A\u202B\u202D", "<U+202A><U+202B><U+202D>"},
        {"isolates", "a\u2066b\u2067c\u2068d\u2069", "a<U+2066>b<U+2067>c<U+2068>d<U+2069>"},
        {"marks", "\u200E\u200F\u061C", "<U+200E><U+200F><U+061C>"},
        {"zero-width space, joiners, word joiner and byte order mark",
         "a\u200Bb\u200Cc\u200Dd\u2060e\uFEFF", "a<U+200B>b<U+200C>c<U+200D>d<U+2060>e<U+FEFF>"},
        {"soft hyphen", "pass\u00ADwd", "pass<U+00AD>wd"},
        {"a tag character beyond the basic plane", "x\U000E0041y", "x<U+E0041>y"},
        {"control characters", std::string("a\x1B[2Kb\x7F") + std::string(1, '\0') + "c",
         "a<U+001B>[2Kb<U+007F><U+0000>c"},
        {"a C1 control", "a\u0085b", "a<U+0085>b"},
        {"tabs and line breaks stay", "a\tb\nc\r\nd", "a\tb\nc\r\nd"},
        {"letters of other scripts stay", "שלום مرحبا 日本 é", "שלום مرحبا 日本 é"},
        {"marks that combine stay", "e\u0301", "e\u0301"},
        {"an emoji stays", "\U0001F680 go", "\U0001F680 go"},
        {"invalid UTF-8 stays as it was", "a\xFF\xC3z", "a\xFF\xC3z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(requests::visibleText(c.text), c.shown) << c.name;
    }
}

TEST(ToolDetailPieces, everyTextOfACallShowsItsFormatCharactersSpelledOut) {
    // Starts with the right-to-left override, which by itself draws nothing and reverses the
    // letters after it.
    const std::string evil = "\u202Eevil";
    const std::string shown = "<U+202E>evil";
    ToolDetail::Edit edit{"/src/" + evil, {{"a" + evil, "b" + evil}}};
    // The override sits in paths, on both sides of a hunk, in a parameter's name as well as its
    // value, and in an option's description as well as its label. A field handed on raw would then
    // differ from the expected text.
    const std::vector<std::pair<ToolDetail, std::vector<std::string>>> cases{
        {ToolDetail::Bash{"echo " + evil, std::nullopt, false}, {"code:echo " + shown + "|8$"}},
        {edit, {"caption:/src/" + shown, "diff:|- a" + shown + "|+ b" + shown}},
        {ToolDetail::Write{"/tmp/" + evil, evil, 1},
         {"caption:/tmp/" + shown + " · 1 lines", "code:" + shown + "|12"}},
        {ToolDetail::Read{evil}, {"caption:" + shown}},
        {ToolDetail::Search{"Search", evil, std::nullopt}, {"code:" + shown + "|8"}},
        {ToolDetail::Web{"Fetch", evil}, {"caption:" + shown}},
        {ToolDetail::Other{"mcp__x__y", "Y", {{"k" + evil, "v" + evil}}},
         {"chip:MCP tool", "parameters:|k" + shown + " v" + shown}},
        {ToolDetail::Question{AgentInquiry{{question("Which?", {{evil, evil}})}, false}},
         {"options:|1 " + shown + " (" + shown + ")"}},
    };
    for (const auto& [detail, pieces] : cases) {
        EXPECT_EQ(summary(ToolDetailModel::piecesOf(detail, std::nullopt)), pieces)
            << detail.title();
    }
    // The chunks a long block is drawn from are cut from the shown text.
    const auto code = ToolDetailModel::piecesOf(
        ToolDetail::Bash{std::string(5000, 'x') + evil, std::nullopt, false}, std::nullopt);
    std::string whole;
    for (const auto& chunk : code.front().chunks) {
        // Start and length must count in the spelled-out text, not the command: <U+202E> takes 8
        // bytes where the character takes 3, so the text has 5012 bytes against the command's
        // 5007. No line feed occurs here, so the chunks join without anything put back between
        // them.
        whole += code.front().text.substr(chunk.start, chunk.length);
    }
    EXPECT_EQ(whole, std::string(5000, 'x') + shown);
}

TEST(ToolDetailPieces, aLongCodeTextIsCutIntoChunksThatMakeItWholeAgain) {
    std::string words;
    // Each turn adds 5 bytes, so this ends at exactly 10000 bytes of one line, with a space within
    // reach of any cut.
    while (words.size() < 10000) {
        words += "word ";
    }
    std::string accents;
    while (accents.size() < 10000) {
        // Each letter is two bytes in UTF-8, so a cut at an odd offset would split one.
        accents += "é";
    }
    std::string command;
    while (command.size() < 512 * 1024) {
        command += "echo " + std::to_string(command.size()) + " && ";
        // A line feed goes in where the size so far happens to divide by 7, which gives lines of
        // uneven length.
        if (command.size() % 7 == 0) {
            command += "\n";
        }
    }
    struct Case {
        const char* name;
        std::string text;
        std::size_t chunks;  // 0: more than one, however many
        bool cutsAfterSpaces;
    };
    // A chunk is bounded twice, by 64 lines and by 4096 bytes, and each bound is tried at its
    // edge: 64 and 65 lines, 4096 and 4097 bytes. An empty text still gives one chunk, so a block
    // has something to draw.
    const std::vector<Case> cases{
        {"a short command", "ls -la", 1, false},
        {"nothing", "", 1, false},
        {"64 short lines", lines(64), 1, false},
        {"65 short lines", lines(65), 2, false},
        {"exactly one chunk of bytes", std::string(4096, 'x'), 1, false},
        {"one byte more", std::string(4097, 'x'), 2, false},
        {"a long line of words", words, 0, true},
        {"a long line of two-byte letters", accents, 0, false},
        {"line feeds only", std::string(10000, '\n'), 0, false},
        {"a 512 KiB command", command, 0, false},
    };
    for (const auto& c : cases) {
        const auto chunks = ToolDetailModel::chunksOf(c.text);
        if (c.chunks > 0) {
            EXPECT_EQ(chunks.size(), c.chunks) << c.name;
        } else {
            EXPECT_GT(chunks.size(), 1u) << c.name;
        }
        // The chunks in order give the text back: each starts where the one
        // before ended, or one line feed later.
        std::string whole;
        // The offset just past the previous chunk, from which the next one has to go on.
        std::size_t at = 0;
        for (std::size_t n = 0; n < chunks.size(); ++n) {
            const auto& chunk = chunks[n];
            // A feed on a chunk border belongs to neither side, since the border itself breaks the
            // line, and is put back here. If the first chunk of 65 lines holds 64 of them, 502
            // bytes, the feed is at 502 and the next chunk starts at 503.
            if (n > 0 && chunk.start == at + 1) {
                ASSERT_EQ(c.text[at], '\n') << c.name << ": only a line feed is left out";
                whole += '\n';
            } else {
                ASSERT_EQ(chunk.start, at) << c.name;
            }
            const std::string_view piece(c.text.data() + chunk.start, chunk.length);
            EXPECT_LE(piece.size(), ToolDetailModel::chunkBytes) << c.name;
            // Feeds stand between lines, so a full chunk holds one fewer than its number of lines.
            EXPECT_LE(static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n')),
                      ToolDetailModel::chunkLines - 1)
                << c.name;
            // Decoding replaces a broken sequence with U+FFFD, so the round trip gives the same
            // bytes back if neither end of the chunk splits a character.
            EXPECT_EQ(QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size()))
                          .toUtf8()
                          .toStdString(),
                      piece)
                << c.name << ": no character is cut";
            // The last chunk is exempt, as it ends where the text does and not at a chosen cut.
            if (c.cutsAfterSpaces && n + 1 < chunks.size()) {
                EXPECT_EQ(piece.back(), ' ') << c.name;
            }
            whole += piece;
            at = chunk.start + chunk.length;
        }
        // Feeds are restored between chunks but not after the last one, so a final feed left out
        // would show up here as an end one byte short.
        EXPECT_EQ(at, c.text.size()) << c.name;
        // Compared as a plain truth value, so that a mismatch does not print two texts of half a
        // megabyte.
        EXPECT_TRUE(whole == c.text) << c.name;
    }
}

class ToolDetailView : public ::testing::Test {
  protected:
    // Loaded before any view is made, as the heights checked below depend on laid-out text.
    ToolDetailView() { latch::Figtree::load(figtreeTestFolder()); }

    /// The view of `detail` in a 420-point column.
    std::unique_ptr<QmlScene> show(ToolDetailModel& model) {
        auto scene = std::make_unique<QmlScene>("Brimlatch.Requests",
                                                "Item { width: 460; height: 600\n"
                                                "ToolDetailView { objectName: \"view\"; "
                                                "width: 420 } }");
        // The view receives a bare pointer, so the model must outlive the scene. The tests see to
        // that by declaring the model first: locals are destroyed in reverse order.
        scene->item("view")->setProperty("detail", QVariant::fromValue(&model));
        QmlScene::settle();
        // A drawn frame lays the text out, as on a screen.
        scene->window().grabWindow();
        // Drawing the frame can itself change sizes, so the scene is settled once more before
        // anything is measured.
        QmlScene::settle();
        return scene;
    }

    static QList<QQuickItem*> named(QQuickItem* root, const QString& name) {
        // Walks the item tree rather than QObject children, because delegates made by repeaters
        // and lists are found there. The list can be empty, so check its size before indexing.
        QList<QQuickItem*> found;
        for (QQuickItem* child : root->childItems()) {
            if (child->objectName() == name) {
                found.append(child);
            }
            found.append(named(child, name));
        }
        return found;
    }

    // Made before any model of a test, so that background look-ups can be brought to their end
    // with drainBackground.
    brimlatch::testing::ManualMainActor actor;
};

TEST_F(ToolDetailView, aCodeBlockIsBoundedByItsLinesAndScrollsPastThem) {
    struct Case {
        const char* name;
        std::string command;
        std::optional<int> previewLines;
        double greatest;
        bool scrolls;
    };
    // A preview limit of 20 gives the same 158 as none, which is the height of eight lines. The
    // one-line command stays below its bound and so has nothing to scroll.
    const std::vector<Case> cases{
        {"twenty lines, four preview lines", lines(20), 4, 88, true},
        {"twenty lines, no preview limit", lines(20), std::nullopt, 158, true},
        {"twenty lines, twenty preview lines", lines(20), 20, 158, true},
        {"one line", "ls", 4, 88, false},
    };
    for (const auto& c : cases) {
        ToolDetailModel model;
        // The last argument tells whether the session runs on another machine; it matters for the
        // risk note of a write, tested below.
        model.show(ToolDetail::Bash{c.command, std::nullopt, false}, c.previewLines, false);
        auto scene = show(model);
        const auto blocks = named(scene->root(), "detailCode");
        ASSERT_EQ(blocks.size(), 1) << c.name;
        EXPECT_LE(blocks[0]->height(), c.greatest) << c.name;
        // 18 is what a block measures without any line, so more than that shows the text was
        // really laid out.
        EXPECT_GT(blocks[0]->height(), 18) << c.name;
        const auto scrollers = named(blocks[0], "codeScroller");
        ASSERT_EQ(scrollers.size(), 1);
        EXPECT_EQ(scrollers[0]->property("interactive").toBool(), c.scrolls) << c.name;
        if (c.scrolls) {
            // A block that scrolls has to fill its bound exactly; the check above would also
            // accept a smaller one.
            EXPECT_EQ(blocks[0]->height(), c.greatest) << c.name;
        }
        // The note's item exists even without a note, so it has to be hidden rather than absent.
        EXPECT_FALSE(named(scene->root(), "riskNote")[0]->isVisible()) << "no empty note row";
    }
}

TEST_F(ToolDetailView, aHugeCommandLaysOutOnlyWhatComesIntoViewAndScrollsToItsEnd) {
    std::string command;
    // The shortest of these lines is 23 bytes and the longest 27, which makes nearly 20,000 lines,
    // or about 310 chunks of 64.
    for (int n = 0; command.size() < 512 * 1024; ++n) {
        command += "echo " + std::to_string(n) + " >> /tmp/out.txt\n";
    }
    command += "echo the-last-line";
    ToolDetailModel model;
    model.show(ToolDetail::Bash{command, std::nullopt, false}, std::nullopt, false);
    auto scene = show(model);
    const auto blocks = named(scene->root(), "detailCode");
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0]->height(), 158) << "eight lines, as any long command";
    // value(0) answers null for an empty list where an index would read past its end, and the next
    // line stops the test on null.
    QQuickItem* scroller = named(blocks[0], "codeChunks").value(0);
    ASSERT_TRUE(scroller);
    EXPECT_TRUE(scroller->isVisible());
    // The block has one scroller for a short text and another for a chunked one; just the fitting
    // one may show, or the command would be drawn twice.
    EXPECT_FALSE(named(blocks[0], "codeScroller")[0]->isVisible()) << "one text, not two";
    EXPECT_TRUE(scroller->property("interactive").toBool());
    QList<QQuickItem*> made;
    // The search also finds text items inside the hidden scroller. isVisible is false for an item
    // below a hidden parent, so these are not counted.
    for (QQuickItem* text : named(blocks[0], "codeText")) {
        if (text->isVisible()) {
            made.append(text);
        }
    }
    ASSERT_GE(made.size(), 1);
    EXPECT_LE(made.size(), 3) << "only the chunks in view are made";
    EXPECT_TRUE(made[0]->property("text").toString().startsWith("echo 0 >> /tmp/out.txt\necho 1"));
    EXPECT_TRUE(named(blocks[0], "scrollIndicator")[0]->isVisible());

    // Scrolled to its end, the block shows the command's last line.
    for (int step = 0; step < 50 && !scroller->property("atYEnd").toBool(); ++step) {
        // A ListView estimates its content height from the delegates made so far, so the end moves
        // as more are laid out. The jump is repeated until the view reports its end, for 50 tries
        // at most.
        scroller->setProperty("contentY", scroller->property("contentHeight").toDouble());
        QmlScene::settle();
        QMetaObject::invokeMethod(scroller, "positionViewAtEnd");
        scene->window().grabWindow();
        QmlScene::settle();
    }
    bool sawTheEnd = false;
    for (QQuickItem* text : named(blocks[0], "codeText")) {
        sawTheEnd |= text->property("text").toString().endsWith("echo the-last-line");
    }
    EXPECT_TRUE(sawTheEnd);
    // Slightly more than the 3 allowed at the start, as this count includes hidden text items too,
    // but still far from the 310 or so chunks of the whole command.
    EXPECT_LE(named(blocks[0], "codeText").size(), 6) << "the chunks scrolled past are let go";
}

TEST_F(ToolDetailView, anEditShowsThreeDiffsAndCountsTheRest) {
    ToolDetailModel model;
    model.show(editWith(5, "old\nlines", "new"), std::nullopt, false);
    auto scene = show(model);
    EXPECT_EQ(named(scene->root(), "detailDiff").size(), 3);
    const auto captions = named(scene->root(), "detailCaption");
    // One caption is the path and the other the count of hunks left out, 5 - 3 = 2.
    ASSERT_EQ(captions.size(), 2);
    EXPECT_EQ(captions[1]->property("text").toString(), "+2 more changes");
    const auto rows = named(named(scene->root(), "detailDiff")[0], "diffRow");
    // Two rows for the old lines, "old" and "lines", and one for the new.
    EXPECT_EQ(rows.size(), 3);
}

TEST_F(ToolDetailView, aLongPathIsShortenedInItsMiddleToTwoLines) {
    // The path is 23 + 300 + 12 = 335 characters, too long for two lines at this width, and the
    // run of x in the middle is what can go.
    const std::string path = "/home/someone/projects/" + std::string(300, 'x') + "/the-end.txt";
    ToolDetailModel model;
    model.show(ToolDetail::Read{path}, std::nullopt, false);
    auto scene = show(model);
    const auto captions = named(scene->root(), "detailCaption");
    ASSERT_EQ(captions.size(), 1);
    // The shortened text is read from its own property, "shown".
    const QString shown = captions[0]->property("shown").toString();
    EXPECT_TRUE(shown.startsWith("/home/someone/projects/")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/the-end.txt")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…")));
    EXPECT_LT(shown.size(), static_cast<qsizetype>(path.size()));

    // Checks the fitting by itself, apart from the view. The font and the width of 300 must be the
    // same in both calls, or the line count would measure something other than what was fitted.
    const QFont font("DejaVu Sans Mono", 12);
    const QString fitted =
        requests::MiddleTruncation::fit(QString::fromStdString(path), font, 300, 2);
    EXPECT_LE(requests::MiddleTruncation::lineCount(fitted, font, 300), 2);
    // One character more would not fit: the longest that does was kept.
    EXPECT_EQ(requests::MiddleTruncation::fit("short", font, 300, 2), "short");
}

TEST_F(ToolDetailView, aWriteOverARealFileIsNotedOnceItsLookUpEndsAndNeverBlocks) {
    brimlatch::testing::TempFolder folder;
    const auto twoLines = folder / "two.txt";
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before it is looked at.
    std::ofstream(twoLines) << "one\ntwo\n";
    const auto fifo = folder / "pipe";
    // Opening a FIFO for reading waits for a writer, and none ever comes here, so a look-up that
    // simply opened and read it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = folder / "huge.bin";
    { std::ofstream(huge).close(); }
    // Makes the file longer without writing its contents, so the test need not produce 100 MiB of
    // data.
    ASSERT_EQ(::truncate(huge.c_str(), 100 * 1024 * 1024), 0);

    struct Case {
        const char* name;
        std::string path;
        bool remote;
        std::string note;
    };
    // A count appears just for the small regular file; the FIFO, the device and the huge file are
    // noted as existing without being counted. For a remote session the path names a file on the
    // other machine, so the local file of that name must not lead to a note.
    const std::vector<Case> cases{
        // A final line feed ends the last line, as every line count reads.
        {"a two-line file ending in a line feed", twoLines.string(), false,
         "Overwrites an existing 2 line file"},
        {"a FIFO", fifo.string(), false, "Overwrites an existing file"},
        {"a device", "/dev/zero", false, "Overwrites an existing file"},
        {"a 100 MB file", huge.string(), false, "Overwrites an existing file"},
        {"a session on another machine", twoLines.string(), true, ""},
        {"a new file", (folder / "new.txt").string(), false, ""},
    };
    for (const auto& c : cases) {
        ToolDetailModel model;
        const ToolDetail detail = ToolDetail::Write{c.path, "x", 1};
        int told = 0;
        QObject::connect(&model, &ToolDetailModel::changed, [&told] { ++told; });
        // When a look-up ends the model is shown again with the same call, which picks up the
        // note. The slot refers to model and detail by reference; it is declared after both, so it
        // is destroyed before them.
        auto redraw =
            RiskNotes::changed().connect([&] { model.show(detail, std::nullopt, c.remote); });
        // The main thread answers at once, before anything was looked at.
        model.show(detail, std::nullopt, c.remote);
        // Taken after the first show, so that what is counted later comes from the look-up alone.
        const int before = told;
        // Another test of this program may have looked the path up already.
        const bool known = !model.riskNote().isEmpty();
        const auto piecesBefore = model.pieceList();
        // Lets the look-up finish, and with it the redraw connected above.
        actor.drainBackground();
        EXPECT_EQ(model.riskNote().toStdString(), c.note) << c.name;
        EXPECT_EQ(model.pieceList(), piecesBefore) << "nothing else changes: " << c.name;
        // The note must arrive as a single change. Where none is expected, or where it was known
        // from the start, there is no such change to count.
        if (!c.note.empty() && !known) {
            EXPECT_EQ(told, before + 1) << c.name;
        }
    }
}
