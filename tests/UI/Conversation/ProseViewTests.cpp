/*
 * Builds small QML scenes from markdown or code text and checks what they draw, by looking up
 * items by object name and reading their properties and text documents. Text passes through
 * quoted() into a QML literal; named() and documentOf() then lead from the scene's root to the
 * items and their rich text. The fixture's ManualMainActor holds time and background work still,
 * so a test can look at the state before an answer or a timeout, then move on with advance() or
 * drainBackground(). Path link tests add a real folder on disk and follow a link from its check to
 * its click.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>

#include <algorithm>
#include <future>

#include "Actions/Desktop/MessageLinkOpener.hpp"
#include "UI/Conversation/CodeBlockLayout.hpp"
#include "UI/Conversation/PathLinkChecks.hpp"
#include "UI/Conversation/RowStateStore.hpp"
#include "UI/Latch/Palette.hpp"
#include "UI/Latch/TextStyle.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace brimlatch {
namespace {

using latch::TextStyle;
using Style = TextStyle::Style;

// Backslashes are doubled first, because the later replacements add backslashes of their own that
// must stay single. A line break becomes the two characters \n, which keeps the literal on one
// line.
QByteArray quoted(const QString& text) {
    QString escaped = text;
    escaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
    return ("\"" + escaped + "\"").toUtf8();
}

QByteArray proseScene(const QString& text, const QByteArray& extra = {}) {
    return "ProseView { width: 400; text: " + quoted(text) + "\n" + extra + "}";
}

// Items by name, through the item tree: views made by repeaters and loaders
// are not QObject children of their view.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& found) {
    // The root is tested too, and a parent is added before its children. Tests that index the
    // result, such as the one for headings, take this depth-first order as document order.
    if (item->objectName() == name)
        found << item;
    for (QQuickItem* child : item->childItems())
        collect(child, name, found);
}

// A null root gives an empty list, and value(0) on an empty list gives a null pointer, so callers
// see a missing item as null.
QList<QQuickItem*> named(QQuickItem* root, const char* name) {
    QList<QQuickItem*> found;
    if (root)
        collect(root, QString::fromLatin1(name), found);
    return found;
}

// Takes the first proseEdit at or below the view, even if there are several. The pointer is
// borrowed from the scene and must not outlive it.
QTextDocument* documentOf(QQuickItem* view) {
    auto* edit = named(view, "proseEdit").value(0);
    return edit ? edit->property("textDocument").value<QQuickTextDocument*>()->textDocument()
                : nullptr;
}

struct Fragment {
    QString text;
    QTextCharFormat format;
};

// Qt keeps neighbouring text of the same format in one fragment, so within a block a new entry
// means a change of format. An empty block adds no entry.
std::vector<Fragment> fragments(QTextDocument* document) {
    std::vector<Fragment> result;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            result.push_back({it.fragment().text(), it.fragment().charFormat()});
    }
    return result;
}

class ProseViewTest : public ::testing::Test {
  protected:
    // As a fixture member it is built before a test's body runs and destroyed after it, so it
    // outlives the scenes and layouts that tests create as locals.
    testing::ManualMainActor actor;
};

// Level two gives Title and level three gives Body, inside a quote or not. The quoted heading
// keeps the colour of the others while the quoted paragraph gets a different one, and the two
// quoted lines share one bar.
TEST_F(ProseViewTest, HeadingsDrawInTitleAndBodyEvenInsideAQuote) {
    QmlScene scene("Brimlatch.Conversation", proseScene("## Two\n### Three\n> ## Quoted\n> text"));
    auto headings = named(scene.root(), "heading");
    ASSERT_EQ(headings.size(), 3);
    const int expected[] = {int(Style::Title), int(Style::Body), int(Style::Title)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(headings[i]->property("textStyle").toInt(), expected[i]);
        EXPECT_EQ(headings[i]->property("weight").toInt(), 600);
        EXPECT_EQ(headings[i]->property("color").value<QColor>(),
                  headings[0]->property("color").value<QColor>());
    }
    auto paragraphs = named(scene.root(), "paragraph");
    ASSERT_EQ(paragraphs.size(), 1);
    EXPECT_NE(paragraphs[0]->property("color").value<QColor>(),
              headings[2]->property("color").value<QColor>());
    EXPECT_EQ(named(scene.root(), "quoteBar").size(), 1);
}

// Only the first number of an ordered list counts: 3, 7, 9 show as 3, 4, 5. A task shows its box
// in place of the marker even in a numbered list, so the last two items show no numbers.
TEST_F(ProseViewTest, ListsCountFromTheirFirstNumberAndTasksShowBoxes) {
    QmlScene scene("Brimlatch.Conversation",
                   proseScene("3. a\n7. b\n9. c\n\n- x\n\n1. [ ] open\n2. [x] done"));
    QStringList shown;
    for (QQuickItem* marker : named(scene.root(), "listMarker"))
        shown << marker->property("shown").toString();
    EXPECT_EQ(shown, (QStringList{"3.", "4.", "5.", "•", "square", "checkmark.square"}));
}

TEST_F(ProseViewTest, CodeSpansTakeTheirShareOfTheScale) {
    struct Case {
        int style;
        double factor;
    };
    for (const Case& c : {Case{int(Style::Prose), 0.96}, Case{int(Style::Callout), 0.92}}) {
        QmlScene scene("Brimlatch.Conversation",
                       "ProseTextView { width: 300; text: \"a `code` <b>b</b>\"; textStyle: " +
                           QByteArray::number(c.style) + " }");
        QTextDocument* document = documentOf(scene.root());
        ASSERT_NE(document, nullptr);
        auto parts = fragments(document);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[1].text, "code");
        EXPECT_EQ(parts[2].text, " <b>b</b>");  // tags stay text
        const double base = TextStyle::size(Style(c.style), 1.0);
        // Taking a ratio cancels any factor common to both pixel sizes. Multiplied by the base
        // size, it is back in the units of TextStyle::size and must match the Code style at 0.96
        // or 0.92.
        const double ratio =
            double(parts[1].format.font().pixelSize()) / double(parts[0].format.font().pixelSize());
        EXPECT_NEAR(ratio * base, TextStyle::size(Style::Code, c.factor), 0.05);
        EXPECT_EQ(parts[1].format.background().color(), latch::Palette::tile2());
        EXPECT_EQ(parts[1].format.foreground().color(), QColor(Qt::white));
    }
}

TEST_F(ProseViewTest, TablesTakeTheirWidestRow) {
    // The header has two cells but the first body row has three, so the grid has three columns.
    // The header and the last row are padded: 3 header cells and 2 × 3 = 6 body cells.
    QmlScene scene(
        "Brimlatch.Conversation",
        proseScene("| a | b |\n|---|---|\n| 1 | 2 | ./x |\n| `c` | [l](https://e.org) |"));
    auto* grid = named(scene.root(), "tableGrid").value(0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->property("columns").toInt(), 3);
    EXPECT_EQ(named(scene.root(), "headerCell").size(), 3);
    EXPECT_EQ(named(scene.root(), "bodyCell").size(), 6);
}

// An empty cell keeps its column and a short row is padded: every cell
// stands under its own header.
TEST_F(ProseViewTest, TableCellsStandUnderTheirHeaders) {
    QmlScene scene("Brimlatch.Conversation",
                   proseScene("| first | second | third |\n|---|---|---|\n|  | 2 | 3 |\n| 4 "
                              "|\n| 5 | | 6 |\n|||last|"));
    // Sorting by the index property makes the checks below independent of the order in the item
    // tree. The index runs row by row, so 12 cells are four rows of three.
    auto byIndex = [&](const char* name) {
        QList<QQuickItem*> cells = named(scene.root(), name);
        std::sort(cells.begin(), cells.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return cells;
    };
    const QList<QQuickItem*> headers = byIndex("headerCell");
    const QList<QQuickItem*> cells = byIndex("bodyCell");
    ASSERT_EQ(headers.size(), 3);
    ASSERT_EQ(cells.size(), 12);
    EXPECT_LT(headers[0]->x(), headers[1]->x());
    EXPECT_LT(headers[1]->x(), headers[2]->x());
    for (int i = 0; i < cells.size(); ++i) {
        // Here i % 3 is the column and i - i % 3 the first cell of the same row: cell 7 is held
        // against header 1 and cell 6.
        EXPECT_EQ(cells[i]->x(), headers[i % 3]->x()) << "cell " << i;
        EXPECT_EQ(cells[i]->y(), cells[i - i % 3]->y()) << "cell " << i;
    }
    // The two empty cells at the start of the last row still take their columns, so its text sits
    // at 3 × 3 + 2 = 11.
    EXPECT_EQ(documentOf(cells[11])->toPlainText(), "last");
}

// Depth stops at 64 for quotes and lists alike: 60,000 quote signs give 64 bars, and 200 items,
// each one tab deeper than the last, give 64 markers. Without a bound the number of nested items
// would follow the input.
TEST_F(ProseViewTest, HostileNestingDrawsWithinTheBound) {
    QmlScene quotes("Brimlatch.Conversation", proseScene(QString(60'000, '>') + " end"));
    EXPECT_EQ(named(quotes.root(), "quoteBar").size(), 64);
    QString lists;
    for (int i = 0; i < 200; ++i)
        lists += QString(i, '\t') + "- item\n";
    QmlScene nested("Brimlatch.Conversation", proseScene(lists));
    EXPECT_EQ(named(nested.root(), "listMarker").size(), 64);
}

// The diff flag wins over the language, so swift shows as Diff. A missing language and an empty
// one both read Code, and a name of two words has both capitalised.
TEST(CodeBlockLayout, NamesLanguages) {
    struct Case {
        std::optional<std::string> language;
        bool diff;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"PY", false, "Python"}, {"zig", false, "Zig"},         {std::nullopt, false, "Code"},
        {"", false, "Code"},     {"swift", true, "Diff"},       {"console", false, "Terminal"},
        {"cs", false, "C#"},     {"my lang", false, "My Lang"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(conversation::CodeBlockLayout::languageName(c.language, c.diff), c.name);
    }
}

// Numbers from 1 and adds no trailing line break, so the text holds count - 1 breaks. The fold
// test relies on this.
QString lines(int count) {
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list << QString("line %1").arg(i);
    return list.join('\n');
}

// Twenty-four lines are still shown in full; the twenty-fifth makes the block foldable. Empty code
// counts as one line and must keep some height.
TEST_F(ProseViewTest, LongCodeFoldsBehindShowAll) {
    struct Case {
        QString code;
        bool foldable;
        int lineCount;
    };
    for (const Case& c :
         {Case{lines(24), false, 24}, Case{lines(25), true, 25}, Case{"", false, 1}}) {
        QmlScene scene("Brimlatch.Conversation",
                       "CodeBlockView { width: 300; code: " + quoted(c.code) + " }");
        auto* layout = scene.root()->property("layout").value<conversation::CodeBlockLayout*>();
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(layout->lineCount(), c.lineCount);
        auto* fold = named(scene.root(), "foldButton").value(0);
        EXPECT_EQ(fold->isVisible(), c.foldable);
        EXPECT_GT(named(scene.root(), "codeText").value(0)->height(), 0);
        if (!c.foldable)
            continue;
        EXPECT_EQ(fold->property("label").toString(), "Show all 25 lines");
        // 23 breaks mean 24 lines while folded; after the click, 24 breaks mean the whole 25.
        EXPECT_EQ(layout->shownText().count('\n'), 23);
        scene.click(fold);
        EXPECT_EQ(fold->property("label").toString(), "Show less");
        EXPECT_EQ(layout->shownText().count('\n'), 24);
    }
}

// The language is given as py and no diff flag is set, so the text itself makes this a Diff. Its
// five rows are the hunk header, a context line, a removed line, an added line and a lone plus.
TEST_F(ProseViewTest, DiffsMarkTheirRows) {
    QmlScene scene("Brimlatch.Conversation",
                   "CodeBlockView { width: 300; language: \"py\"; code: \"@@ -1,2 +1,2 @@\\n "
                   "keep\\n-old x\\n+new x\\n+\" }");
    EXPECT_EQ(named(scene.root(), "languageName").value(0)->property("text").toString(), "Diff");
    auto rows = named(scene.root(), "codeRow");
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1]->property("color").value<QColor>().alpha(), 0);
    EXPECT_EQ(rows[2]->property("color").value<QColor>(), latch::Palette::syntaxRemovedLine());
    EXPECT_EQ(rows[3]->property("color").value<QColor>(), latch::Palette::syntaxAddedLine());
    EXPECT_EQ(rows[4]->property("color").value<QColor>(), latch::Palette::syntaxAddedLine());
    // Reads the runs of one row's own edit. The sign has its own colour, so it forms a separate
    // first fragment ahead of the code.
    auto firstOf = [](QQuickItem* row) {
        auto* edit = named(row, "tintedEdit").value(0);
        return fragments(
            edit->property("textDocument").value<QQuickTextDocument*>()->textDocument());
    };
    auto removed = firstOf(rows[2]);
    ASSERT_GE(removed.size(), 2u);
    EXPECT_EQ(removed[0].text, "-");
    EXPECT_EQ(removed[0].format.foreground().color(), latch::Palette::red());
    auto added = firstOf(rows[3]);
    EXPECT_EQ(added[0].text, "+");
    EXPECT_EQ(added[0].format.foreground().color(), latch::Palette::green());
    // A lone "+" is a non-empty added line: its sign is coloured too.
    auto lone = firstOf(rows[4]);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_EQ(lone[0].text, "+");
    EXPECT_EQ(lone[0].format.foreground().color(), latch::Palette::green());
    // Every row spans the whole code area.
    EXPECT_EQ(rows[1]->width(), named(scene.root(), "codeScroller").value(0)->width());
}

TEST_F(ProseViewTest, LongLinesScrollSidewaysAndShortOnesSpanTheView) {
    // These 404 characters must not wrap in a view 300 wide, so the content grows to more than
    // twice the scroller's width.
    const QString wide = "x = " + QString(400, 'a');
    QmlScene scene("Brimlatch.Conversation",
                   "CodeBlockView { width: 300; code: " + quoted(wide + "\nshort") + " }");
    auto* scroller = named(scene.root(), "codeScroller").value(0);
    ASSERT_NE(scroller, nullptr);
    EXPECT_GT(scroller->property("contentWidth").toDouble(), 2 * scroller->width());
    EXPECT_EQ(scroller->height(), named(scene.root(), "codeContent").value(0)->height());
    QmlScene narrow("Brimlatch.Conversation", "CodeBlockView { width: 300; code: \"x\" }");
    auto* content = named(narrow.root(), "codeContent").value(0);
    EXPECT_EQ(content->width(), named(narrow.root(), "codeScroller").value(0)->width());
}

// The reset is due 1400 ms after the first press, and later presses do not postpone it. They come
// at 500 and 1000; at 1399 the flag still stands, at 1400 it is gone.
TEST_F(ProseViewTest, CopiedRevertsAfterTheFirstOfSeveralPresses) {
    // Kept by the block itself, and kept by a page's store under its key.
    for (bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "in a store" : "in the block");
        // Declared before the layout, so it is destroyed after it and the pointer given to
        // setStore stays valid for the layout's whole life.
        conversation::RowStateStore store;
        conversation::CodeBlockLayout layout;
        if (kept) {
            layout.setStore(&store);
            layout.setStateKey("2048-0-4");
        }
        layout.setCode(lines(25));
        using std::chrono::milliseconds;
        layout.copy();
        EXPECT_EQ(store.flag("copied|2048-0-4"), kept);
        actor.advance(milliseconds(500));
        layout.copy();
        actor.advance(milliseconds(500));
        layout.copy();
        actor.advance(milliseconds(399));
        EXPECT_TRUE(layout.copied());
        actor.advance(milliseconds(1));
        EXPECT_FALSE(layout.copied());
        EXPECT_FALSE(store.flag("copied|2048-0-4"));
        // The later presses' resets still come and find nothing to undo.
        actor.advance(milliseconds(1000));
        // The resets of the second and third presses fall due at 1900 and 2400, and the clock now
        // stands at 2400.
        EXPECT_FALSE(layout.copied());
    }
}

class PathLinkViewTest : public ProseViewTest {
  protected:
    testing::TempFolder project;
    void SetUp() override {
        testing::writeFixture(project / "a.txt", "a");
        std::filesystem::create_directories(project / "src");
    }
    // Paths such as ./a.txt are looked up under linkFolder, so it has to be this test's folder.
    // The checks object is named so that a test can fetch it and replace its test function.
    QByteArray scene(const QString& text) {
        return "ProseTextView { width: 400; text: " + quoted(text) +
               "; linkFolder: " + quoted(QString::fromStdString(project.path().string())) +
               "; checks: PathLinkChecks { objectName: \"checks\" } }";
    }
    // Gives one entry of text and target per linked fragment, in document order. A link whose text
    // had two formats would appear twice.
    static QStringList linked(QQuickItem* view) {
        QStringList result;
        for (const Fragment& part : fragments(documentOf(view))) {
            if (part.format.isAnchor())
                result << part.text + " -> " + part.format.anchorHref();
        }
        return result;
    }
};

// The web link needs no check and stands at once, while path links wait for theirs. After the
// drain the path in the code span is a link too, and the missing gone.txt stays plain text.
TEST_F(PathLinkViewTest, LinksAppearWhenTheChecksAnswer) {
    QmlScene view("Brimlatch.Conversation",
                  scene("see ./a.txt, `./src` and ./gone.txt [x](https://e.org)"));
    // Drawn at once, before any check has answered.
    EXPECT_EQ(linked(view.root()), QStringList{"x -> https://e.org"});
    actor.drainBackground();
    EXPECT_EQ(linked(view.root()),
              (QStringList{"./a.txt -> ./a.txt", "./src -> ./src", "x -> https://e.org"}));
}

TEST_F(PathLinkViewTest, AHungFileSystemNeverHoldsTheMainThread) {
    std::promise<void> release;
    // A shared future can be copied into the lambda and waited on by more than one check.
    std::shared_future<void> released = release.get_future().share();
    QmlScene view("Brimlatch.Conversation", scene("see ./a.txt"));
    auto* checks = qobject_cast<conversation::PathLinkChecks*>(view.object("checks"));
    ASSERT_NE(checks, nullptr);
    // Installed before the text changes, so that checks for the new text meet the blocking
    // function.
    checks->setTest([released](const std::string& path) {
        released.wait();
        return MessageLink::fileKind(path);
    });
    QElapsedTimer clock;
    clock.start();
    qint64 firedAt = -1;
    QTimer::singleShot(100, [&] { firedAt = clock.elapsed(); });
    view.root()->setProperty("text", "now ./a.txt and ./src/ too");
    // Turns the event loop until the 100 ms timer has fired. A check that held the main thread
    // would delay it past the limit of 150, or for good.
    while (firedAt < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_LE(firedAt, 150);
    EXPECT_EQ(documentOf(view.root())->toPlainText(), "now ./a.txt and ./src/ too");
    EXPECT_TRUE(linked(view.root()).isEmpty());
    // Must come before the drain: a check run there would otherwise wait for a release that this
    // thread has yet to give.
    release.set_value();
    actor.drainBackground();
    EXPECT_EQ(linked(view.root()), (QStringList{"./a.txt -> ./a.txt", "./src -> ./src"}));
}

// Both image addresses point to this listener, so a fetch would leave a connection waiting in its
// queue. It has to listen before the view is built, or an early request could go unnoticed.
TEST_F(PathLinkViewTest, TagsShowAsTextAndFetchNothing) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    {
        const QString text = "<img src=\"http://127.0.0.1:9/x\"> ![i](http://127.0.0.1:9/y)";
        QmlScene view("Brimlatch.Conversation", proseScene(text));
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(documentOf(named(view.root(), "paragraph").value(0))->toPlainText(),
                  "<img src=\"http://127.0.0.1:9/x\"> i");
    }
    // The socket is non-blocking, so with no connection queued accept returns -1 at once instead
    // of hanging the test.
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
    ::close(listener);
}

/// Records what the desktop was asked to do.
class RecordingWorkspace : public DesktopWorkspace {
  public:
    // Calls are kept in order with a prefix for the method, so opening a path can be told from
    // revealing it.
    std::vector<std::string> requests;
    void openURL(const std::string& url) override { requests.push_back("url " + url); }
    void openPath(const std::string& path) override { requests.push_back("open " + path); }
    void reveal(const std::string& path) override { requests.push_back("reveal " + path); }
};

// The view reports both clicked links, the javascript one included; the decision falls in the
// opener, which discards that one and only reveals the executable.
TEST_F(PathLinkViewTest, ClickedLinksRunNothing) {
    testing::writeExecutable(project / "run.sh", "#!/bin/sh\ntouch ran\n");
    QByteArray body = scene("[x](javascript:alert(1)) then ./run.sh");
    // The last brace closes the view, as the one of the checks object comes before it, so the
    // handler becomes part of the view.
    body.insert(body.lastIndexOf('}'),
                "\n property var clicked: []\n onLinkActivated: link => clicked = "
                "clicked.concat([link])\n");
    QmlScene view("Brimlatch.Conversation", body);
    // ./run.sh becomes a link only once its check has answered, so the drain has to precede the
    // clicks.
    actor.drainBackground();
    auto* edit = named(view.root(), "proseEdit").value(0);
    ASSERT_NE(edit, nullptr);
    // positionToRectangle gives the cursor's place at the left edge of the character, so a quarter
    // of the line height is added to land on the character itself.
    auto clickAt = [&](int position) {
        QRectF rect;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                  Q_ARG(int, position));
        const QPointF scenePoint = edit->mapToScene(rect.center() + QPointF(rect.height() / 4, 0));
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(
                type, scenePoint, scenePoint, view.window().mapToGlobal(scenePoint), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&view.window(), &event);
        }
        QmlScene::settle();
    };
    const QString plain = documentOf(view.root())->toPlainText();
    clickAt(0);
    // The text reads "x then ./run.sh", so the path starts at 7 and the click goes to 9, inside
    // the link.
    clickAt(int(plain.indexOf("./run.sh")) + 2);
    const QStringList clicked = view.root()->property("clicked").toStringList();
    EXPECT_EQ(clicked, (QStringList{"javascript:alert(1)", "./run.sh"}));
    RecordingWorkspace workspace;
    std::vector<std::string> results;
    for (const QString& link : clicked) {
        auto result = MessageLinkOpener::open(link.toStdString(), project.path().string(), false,
                                              false, workspace);
        results.push_back(result == MessageLinkOpener::Result::handled ? "handled" : "discarded");
    }
    EXPECT_EQ(results, (std::vector<std::string>{"discarded", "handled"}));
    EXPECT_EQ(workspace.requests,
              std::vector<std::string>{"reveal " + (project / "run.sh").string()});
    EXPECT_FALSE(std::filesystem::exists(project / "ran"));
}

}  // namespace
}  // namespace brimlatch
