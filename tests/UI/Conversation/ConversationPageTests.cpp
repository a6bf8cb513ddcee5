// The conversation page offscreen over a real Claude Code transcript that the
// test keeps appending to, read through the shared conversation center on
// the virtual clock: it stays at the bottom while lines arrive, counts new
// entries in a pill once the reader has scrolled 24 pt up with the wheel,
// keeps the place over an older page and across reopening, says why there
// is nothing to show, and takes its keys; its list follows the entries by
// touching only the rows that changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QKeyEvent>
#include <QQuickItem>
#include <QWheelEvent>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bench/RealisticTranscript.hpp"

#include "Conversation/Model/ConversationBuilder.hpp"
#include "Conversation/Model/ConversationCenter.hpp"
#include "UI/Conversation/ConversationKeys.hpp"
#include "UI/Conversation/ConversationPageModel.hpp"
#include "UI/Conversation/ConversationRows.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/UI/Card/CardPartsFixture.hpp"
#include "tests/UI/Latch/QmlScene.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using conversation::ConversationPageModel;

std::string line(int i) {
    const std::string n = std::to_string(i);
    if (i % 2 == 0) {
        return R"({"type":"user","uuid":"u)" + n + R"(","message":{"content":"Question )" + n +
               "\"}}\n";
    }
    return R"({"type":"assistant","uuid":"a)" + n +
           R"(","message":{"content":[{"type":"text","text":"Answer )" + n +
           R"( with a second line\n\nand a paragraph that takes some room on the page."}]}})" +
           "\n";
}

class ConversationPageScene : public CardPartsFixture {
  protected:
    ConversationPageScene() {
        transcript = (folder / "t.jsonl").string();
        std::string text;
        for (int i = 0; i < lines; ++i) {
            text += line(i);
        }
        writeFixture(transcript, text);
        Session made = session("claude:s", SessionStatus::idle());
        made.transcriptPath = transcript;
        made.cwd = "/home/ann/shop";
        add(made);
    }
    ~ConversationPageScene() override { ConversationCenter::shared().forget("claude:s"); }

    std::unique_ptr<QmlScene> open() {
        auto scene = std::make_unique<QmlScene>(
            "Brimlatch.Conversation",
            "ConversationPage { property int closes: 0; width: 560; maxHeight: 420; sessionID: "
            "\"claude:s\"; onCloseRequested: closes++ }");
        scene->window().resize(560, 900);
        settle();
        return scene;
    }
    void settle() {
        for (int round = 0; round < 4; ++round) {
            actor.drainBackground();
            actor.advance(300ms);
            QmlScene::settle();
        }
    }
    /// Appends `count` lines and waits until the page's model has read them.
    void append(QmlScene& scene, int count) {
        auto* shown = model(scene);
        const double before = shown->appended();
        std::ofstream out(transcript, std::ios::app);
        for (int i = 0; i < count; ++i) {
            out << line(lines++);
        }
        out.close();
        // The watcher posts its report; the tail reads after its pause.
        for (int round = 0; round < 50 && shown->appended() < before + count; ++round) {
            actor.waitForPosted(200ms);
            actor.advance(ConversationModel::tailDelay);
            actor.drainBackground();
        }
        ASSERT_EQ(shown->appended(), before + count);
        QmlScene::settle();
    }
    static QQuickItem* page(QmlScene& scene) { return scene.root(); }
    static QQuickItem* list(QmlScene& scene) { return scene.item("conversationList"); }
    static ConversationPageModel* model(QmlScene& scene) {
        return scene.root()->property("pageModel").value<ConversationPageModel*>();
    }
    static double distance(QmlScene& scene) {
        double value = 0;
        QMetaObject::invokeMethod(scene.root(), "distance", Q_RETURN_ARG(double, value));
        return value;
    }
    /// The reader scrolls the conversation up by `by` points with two
    /// fingers on a touchpad: wheel events with pixel deltas, which move the
    /// view by exactly their pixels once the first two have started the
    /// scroll. Aimed at the list's left margin, beside the rows, so that no
    /// row (a code block scrolls sideways) takes the events.
    static void scrollUp(QmlScene& scene, double by) {
        auto* view = list(scene);
        const QPointF at = view->mapToScene({10, view->height() / 2});
        const auto send = [&](Qt::ScrollPhase phase, int pixels) {
            // Qt takes pixel deltas from a scroll the system reports in
            // phases, and skips an update without an angle after one taken.
            QWheelEvent wheel(at, scene.window().mapToGlobal(at), QPoint(0, pixels),
                              QPoint(0, pixels), Qt::NoButton, Qt::NoModifier, phase, false,
                              Qt::MouseEventSynthesizedBySystem);
            wheel.setTimestamp(QmlScene::eventTime());
            QCoreApplication::sendEvent(&scene.window(), &wheel);
        };
        send(Qt::ScrollBegin, 0);
        send(Qt::ScrollUpdate, 1);
        send(Qt::ScrollUpdate, 1);
        send(Qt::ScrollUpdate, int(by));
        send(Qt::ScrollEnd, 0);
        QmlScene::settle();
    }
    /// How far the bottom of the last block lies above the list's bottom
    /// margin, read from the block's own geometry.
    static double lastBlockGap(QmlScene& scene) {
        auto* view = list(scene);
        QQuickItem* last = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, last),
                                  Q_ARG(int, view->property("count").toInt() - 1));
        if (last == nullptr) {
            return -1e9;
        }
        const double bottom = last->mapToItem(view, QPointF(0, last->height())).y();
        return view->height() - view->property("bottomMargin").toDouble() - bottom;
    }
    /// The first block that reaches into the list, and where it starts in
    /// the list (at or above its top edge).
    static std::pair<QString, double> topBlock(QmlScene& scene) {
        auto* view = list(scene);
        auto* content = view->property("contentItem").value<QQuickItem*>();
        std::pair<QString, double> top{QString(), 1e9};
        for (QQuickItem* row : content->childItems()) {
            if (row->objectName() != "blockView" || !row->isVisible()) {
                continue;
            }
            const double y = row->mapToItem(view, QPointF(0, 0)).y();
            if (y + row->height() > 0 && y < top.second) {
                top = {row->property("blockID").toString(), y};
            }
        }
        return top;
    }
    static double blockTop(QmlScene& scene, const QString& id) {
        auto* view = list(scene);
        auto* content = view->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* row : content->childItems()) {
            if (row->objectName() == "blockView" && row->isVisible() &&
                row->property("blockID").toString() == id) {
                return row->mapToItem(view, QPointF(0, 0)).y();
            }
        }
        return 1e9;
    }
    static bool pillShown(QmlScene& scene) { return scene.root()->property("showsPill").toBool(); }
    static QString pillText(QmlScene& scene) {
        return scene.item("newPillText")->property("text").toString();
    }

    std::string transcript;
    int lines = 60;
};

TEST_F(ConversationPageScene, followsTheTailCountsNewEntriesAndKeepsThePlace) {
    auto scene = open();
    auto* m = model(*scene);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->content(), ConversationPageModel::List);
    EXPECT_GT(list(*scene)->property("count").toInt(), 10);
    EXPECT_LT(distance(*scene), 1) << "opens at the bottom";

    append(*scene, 2);
    EXPECT_LT(distance(*scene), 1) << "pinned while lines arrive";
    EXPECT_FALSE(pillShown(*scene));

    // 23 pt up is still the bottom; 24 pt is not.
    scrollUp(*scene, 23);
    append(*scene, 1);
    EXPECT_FALSE(pillShown(*scene));
    EXPECT_LT(distance(*scene), 1) << "growth kept the bottom";
    scrollUp(*scene, 24);
    EXPECT_FALSE(scene->root()->property("atBottom").toBool());
    append(*scene, 1);
    EXPECT_TRUE(pillShown(*scene));
    EXPECT_EQ(pillText(*scene), "1 new");
    append(*scene, 1);
    EXPECT_EQ(pillText(*scene), "2 new");
    EXPECT_EQ(scene->item("newPill")->property("accessibleName").toString(),
              "2 new, jump to the latest");
    EXPECT_GE(distance(*scene), 24) << "the reader stays where it was";

    // The pill brings the reader back to the bottom.
    scene->click(scene->item("newPill"));
    QmlScene::settle();
    EXPECT_LT(distance(*scene), 1);
    EXPECT_FALSE(pillShown(*scene));

    // Closed scrolled up, it reopens at the same block.
    scrollUp(*scene, 300);
    const QString top = scene->root()->property("topID").toString();
    ASSERT_FALSE(top.isEmpty());
    EXPECT_EQ(model(*scene)->property("readerPlace").toString(), top);
    scene.reset();
    EXPECT_EQ(ConversationCenter::shared().place("claude:s"), top.toStdString());
    auto again = open();
    EXPECT_FALSE(again->root()->property("atBottom").toBool());
    EXPECT_EQ(model(*again)->place(), top);
    // The remembered block is the one at the top edge.
    auto* view = list(*again);
    QQuickItem* block = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, block),
                              Q_ARG(int, model(*again)
                                             ->property("blocks")
                                             .value<conversation::ConversationBlockList*>()
                                             ->indexOf(top)));
    ASSERT_TRUE(block);
    const double contentY = view->property("contentY").toDouble();
    EXPECT_LE(block->y(), contentY + 1);
    EXPECT_GT(block->y() + block->height(), contentY);
}

/// Claude Code's lines as a long session writes them, each on the chain of
/// the one before: prompts short and long, tool calls with outputs of a few
/// lines to several hundred, and replies in markdown with headings, lists,
/// tables and code blocks of very different lengths, so that the rows the
/// list has not built yet are far from its estimate.
class LiveTurns {
  public:
    explicit LiveTurns(std::string parent) : parent_(std::move(parent)) {}

    std::string next() {
        const int n = count_++;
        switch (n % 4) {
            case 0:
                return write("user", {{"role", "user"},
                                      {"content", n % 8 == 0 ? words(40, n) : words(900, n)}});
            case 1:
                return write(
                    "assistant",
                    {{"role", "assistant"},
                     {"content",
                      json::array({{{"type", "text"}, {"text", words(120 + n * 7 % 400, n)}},
                                   {{"type", "tool_use"},
                                    {"id", "toolu_live" + std::to_string(n)},
                                    {"name", "Bash"},
                                    {"input",
                                     {{"command", "ctest --output-on-failure -R Parser"},
                                      {"description", "Run the parser tests"}}}}})}});
            case 2:
                return write("user",
                             {{"role", "user"},
                              {"content",
                               json::array({{{"type", "tool_result"},
                                             {"tool_use_id", "toolu_live" + std::to_string(n - 1)},
                                             {"content", code(3 + n * 37 % 400, n)},
                                             {"is_error", n % 3 == 0}}})}});
            default:
                return write(
                    "assistant",
                    {{"role", "assistant"},
                     {"content",
                      json::array(
                          {{{"type", "text"},
                            {"text", "## What changed\n\n" + words(300 + n * 53 % 1500, n) +
                                         "\n\n- the depth is kept per level\n- quotes pass it "
                                         "on\n\n| file | lines |\n|---|---|\n| `List.cpp` | +24 "
                                         "−9 |\n| `Quote.cpp` | +6 −2 |\n\n```cpp\n" +
                                         code(2 + n * 29 % 90, n) + "```\n\n" +
                                         words(100 + n * 31 % 700, n + 1)}}})}});
        }
    }

  private:
    using json = nlohmann::json;

    std::string write(const char* type, json message) {
        const std::string uuid = "live-" + std::to_string(count_);
        json line{{"parentUuid", parent_},
                  {"isSidechain", false},
                  {"type", type},
                  {"message", std::move(message)},
                  {"uuid", uuid},
                  {"cwd", "/home/ann/shop"},
                  {"timestamp", "2025-06-02T10:00:00.000Z"}};
        parent_ = uuid;
        return line.dump() + "\n";
    }
    static std::string words(std::size_t size, int n) {
        static const char* const list[] = {"the",   "parser", "keeps", "depth", "of",
                                           "each",  "nested", "list",  "while", "quotes",
                                           "reset", "it,",    "fixed", "now."};
        std::string text;
        for (std::size_t i = std::size_t(n); text.size() < size; i = i * 7 + 3) {
            text += list[i % std::size(list)];
            text += ' ';
        }
        return text;
    }
    static std::string code(int lines, int n) {
        std::string text;
        for (int i = 0; i < lines; ++i) {
            text += "    if (depth > maximumDepth_" + std::to_string((n + i) % 97) +
                    ") { return std::nullopt; }\n";
        }
        return text;
    }

    std::string parent_;
    int count_ = 0;
};

/// The uuid of the last line that has one: where the next line hangs.
std::string lastUuid(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        const auto record = nlohmann::json::parse(line, nullptr, false);
        if (record.is_object() && record.contains("uuid")) {
            last = record["uuid"].get<std::string>();
        }
    }
    return last;
}

// The faults this guards against, on a realistic transcript: the page stopped
// following the bottom, because the list's own moves (estimates changing as
// rows enter its buffer) were taken for the reader's; and it never finished
// opening, because rows learnt their height only after the list had placed
// them, so it dropped and made the last rows again for ever, its memory
// growing. Checked on the last block's own geometry after every entry.
TEST_F(ConversationPageScene, followsARealisticTranscriptUntilTheReaderScrollsAway) {
    const std::string path = (folder / "realistic.jsonl").string();
    const std::string start = bench::RealisticTranscript(5).generate(3u << 20);
    writeFixture(path, start);
    LiveTurns turns(lastUuid(start));
    Session made = session("claude:realistic", SessionStatus::idle());
    made.transcriptPath = path;
    made.cwd = "/home/ann/shop";
    add(made);
    auto scene = std::make_unique<QmlScene>(
        "Brimlatch.Conversation",
        "ConversationPage { width: 560; maxHeight: 420; sessionID: \"claude:realistic\" }");
    scene->window().resize(560, 900);
    settle();
    auto* shown = model(*scene);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->content(), ConversationPageModel::List);
    EXPECT_NEAR(lastBlockGap(*scene), 0, 1) << "opens on the last block";

    const auto arrive = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const double before = shown->appended();
            std::ofstream(path, std::ios::app) << turns.next();
            for (int round = 0; round < 50 && shown->appended() <= before; ++round) {
                actor.waitForPosted(200ms);
                actor.advance(ConversationModel::tailDelay);
                actor.drainBackground();
            }
            ASSERT_GT(shown->appended(), before);
            QmlScene::settle();
        }
    };
    for (int entry = 0; entry < 48; ++entry) {
        arrive(1);
        ASSERT_NEAR(lastBlockGap(*scene), 0, 1) << "left the bottom after entry " << entry;
    }

    // The reader leaves: later entries raise the pill, and the block at the
    // top edge stays where the reader left it.
    scrollUp(*scene, 160);
    EXPECT_GE(-lastBlockGap(*scene), 24);
    const auto [top, at] = topBlock(*scene);
    ASSERT_FALSE(top.isEmpty());
    const double appendedThen = shown->appended();
    for (int entry = 0; entry < 12; ++entry) {
        arrive(1);
        EXPECT_NEAR(blockTop(*scene, top), at, 1) << "the top block moved at entry " << entry;
        EXPECT_TRUE(scene->item("newPill")->isVisible());
        EXPECT_EQ(pillText(*scene), QString::number(shown->appended() - appendedThen) + " new");
    }

    // The pill takes the reader to the bottom, which holds again.
    scene->click(scene->item("newPill"));
    QmlScene::settle();
    EXPECT_NEAR(lastBlockGap(*scene), 0, 1);
    for (int entry = 0; entry < 8; ++entry) {
        arrive(1);
        ASSERT_NEAR(lastBlockGap(*scene), 0, 1) << "left the bottom after entry " << entry;
    }
    scene.reset();
    ConversationCenter::shared().forget("claude:realistic");
}

/// Claude Code's lines, each on the chain of the one before.
std::string chained(int i, const std::string& type, const std::string& content) {
    const std::string parent = i == 0 ? "null" : "\"c" + std::to_string(i - 1) + "\"";
    return R"({"parentUuid":)" + parent + R"(,"isSidechain":false,"type":")" + type +
           R"(","message":{"role":")" + (type == "user" ? "user" : "assistant") +
           R"(","content":)" + content + R"(},"uuid":"c)" + std::to_string(i) +
           R"(","timestamp":"2026-12-17T06:0)" + std::to_string(i) + R"(:00.000Z"})" + "\n";
}

TEST_F(ConversationPageScene, showsEachEntryOfAChainedTranscriptOnceAsTurnsArrive) {
    const std::string path = (folder / "chained.jsonl").string();
    writeFixture(path, chained(0, "user", R"("Keep the depth")") +
                           chained(1, "assistant",
                                   R"([{"type":"text","text":"Running the tests."},)"
                                   R"({"type":"tool_use","id":"toolu_1","name":"Bash",)"
                                   R"("input":{"command":"ctest"}}])") +
                           chained(2, "user",
                                   R"([{"type":"tool_result","tool_use_id":"toolu_1",)"
                                   R"("content":"1 failed","is_error":false}])") +
                           chained(3, "assistant", R"([{"type":"text","text":"Fixed it."}])"));
    Session made = session("claude:chained", SessionStatus::idle());
    made.transcriptPath = path;
    made.cwd = "/home/ann/shop";
    add(made);
    auto scene = std::make_unique<QmlScene>(
        "Brimlatch.Conversation",
        "ConversationPage { width: 560; maxHeight: 420; sessionID: \"claude:chained\" }");
    settle();
    auto* shown = model(*scene);
    ASSERT_TRUE(shown);
    const auto texts = [&] {
        std::vector<std::string> result;
        auto* blocks = shown->blocks();
        for (int row = 0; row < blocks->count(); ++row) {
            const QVariantMap block =
                blocks->data(blocks->index(row), conversation::ConversationBlockList::BlockRole)
                    .toMap();
            if (block.value("kind") == "prompt" || block.value("kind") == "prose") {
                result.push_back(block.value("text").toString().toStdString());
            }
        }
        return result;
    };
    // The finished turn folds its steps, the prose between them too.
    ASSERT_EQ(texts(), (std::vector<std::string>{"Keep the depth", "Fixed it."}));

    // A turn arrives line by line, each line read on its own.
    const std::vector<std::string> arriving{
        chained(4, "user", R"("And the quotes?")"),
        chained(5, "assistant", R"([{"type":"text","text":"They keep it too."}])")};
    for (const std::string& text : arriving) {
        const double before = shown->appended();
        std::ofstream(path, std::ios::app) << text;
        for (int round = 0; round < 50 && shown->appended() < before + 1; ++round) {
            actor.waitForPosted(200ms);
            actor.advance(ConversationModel::tailDelay);
            actor.drainBackground();
        }
        ASSERT_EQ(shown->appended(), before + 1);
        settle();
    }
    EXPECT_EQ(texts(), (std::vector<std::string>{"Keep the depth", "Fixed it.", "And the quotes?",
                                                 "They keep it too."}));
    scene.reset();
    ConversationCenter::shared().forget("claude:chained");
}

/// Claude Code's lines of turns that each run a tool (a prompt, the call, its
/// result and the reply), each on the chain of the one before, a minute
/// apart, with a pause of 20 minutes before every seventh turn.
std::string grownLine(int i) {
    const std::string n = std::to_string(i);
    const std::string parent = i == 0 ? "null" : "\"g" + std::to_string(i - 1) + "\"";
    const int seconds = i * 60 + (i / 28) * 1200;
    char at[40];
    std::snprintf(at, sizeof at, "2026-12-17T%02d:%02d:%02d.000Z", 6 + seconds / 3600,
                  seconds / 60 % 60, seconds % 60);
    std::string type = "assistant";
    std::string content;
    switch (i % 4) {
        case 0:
            type = "user";
            content = "\"Question " + n + "\"";
            break;
        case 1:
            content = R"([{"type":"tool_use","id":"toolu_)" + n +
                      R"(","name":"Bash","input":{"command":"ctest -R Case)" + n + R"("}}])";
            break;
        case 2:
            type = "user";
            content = R"([{"type":"tool_result","tool_use_id":"toolu_)" + std::to_string(i - 1) +
                      R"(","content":"1 passed","is_error":false}])";
            break;
        default:
            content = R"([{"type":"text","text":"Answer )" + n + R"( and **more**."}])";
            break;
    }
    return R"({"parentUuid":)" + parent + R"(,"isSidechain":false,"type":")" + type +
           R"(","message":{"role":")" + type + R"(","content":)" + content + R"(},"uuid":"g)" + n +
           R"(","timestamp":")" + at + "\"}\n";
}

// The page lists what a build of every entry from scratch lists, after each
// older page and each arriving line, and gets there by inserting the rows
// that came, removing those that went and changing those whose content
// changed: a row that stays as it was is never touched, never removed and
// made again, and the list is never reset.
TEST_F(ConversationPageScene, listsWhatABuildOfEveryEntryListsTouchingOnlyWhatChanged) {
    const std::string path = (folder / "grown.jsonl").string();
    int written = 0;
    std::string text;
    while (written < 200) {
        text += grownLine(written++);
    }
    writeFixture(path, text);
    Session made = session("claude:grown", SessionStatus::idle());
    made.transcriptPath = path;
    made.cwd = "/home/ann/shop";
    add(made);
    ConversationPageModel page;
    page.setSessionID("claude:grown");
    page.setActive(true);
    settle();
    ASSERT_TRUE(page.model());
    ASSERT_FALSE(page.model()->reachedStart()) << "the first page holds the last entries only";

    auto* list = page.blocks();
    using Rows = std::vector<std::pair<QString, QVariantMap>>;
    const auto listed = [&] {
        Rows rows;
        for (int i = 0; i < list->count(); ++i) {
            rows.emplace_back(
                list->idAt(i),
                list->data(list->index(i), conversation::ConversationBlockList::BlockRole).toMap());
        }
        return rows;
    };
    const auto wanted = [&] {
        const ConversationModel& model = *page.model();
        const auto blocks = ConversationBuilder::blocks(
            model.entries(), model.reachedStart(),
            conversation::BlockCache::liveState(*page.session()), model.joinsProseLines());
        Rows rows;
        for (const QVariant& row : conversation::ConversationRows::rows(
                 blocks, {page.session()->cwd, QDir::homePath().toStdString(), currentDate()})) {
            rows.emplace_back(row.toMap().value("id").toString(), row.toMap());
        }
        return rows;
    };
    const auto ids = [](const Rows& rows) {
        QStringList made;
        for (const auto& [id, row] : rows) {
            made << id;
        }
        return made;
    };
    QStringList inserted;
    QStringList removed;
    QStringList changed;
    int resets = 0;
    QObject::connect(list, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(list, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int first, int last) {
                         for (int i = first; i <= last; ++i) {
                             inserted << list->idAt(i);
                         }
                     });
    QObject::connect(list, &QAbstractItemModel::rowsAboutToBeRemoved,
                     [&](const QModelIndex&, int first, int last) {
                         for (int i = first; i <= last; ++i) {
                             removed << list->idAt(i);
                         }
                     });
    QObject::connect(list, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         for (int i = from.row(); i <= to.row(); ++i) {
                             changed << list->idAt(i);
                         }
                     });
    Rows before = listed();
    ASSERT_EQ(ids(before), ids(wanted()));
    ASSERT_TRUE(before == wanted());
    const auto check = [&](const std::string& what) {
        const Rows now = listed();
        const Rows want = wanted();
        EXPECT_EQ(ids(now), ids(want)) << what;
        EXPECT_TRUE(now == want) << what << ": the rows as a build of every entry makes them";
        // The least that brings the rows from before to the wanted ones.
        std::map<QString, QVariantMap> was(before.begin(), before.end());
        std::map<QString, QVariantMap> will(want.begin(), want.end());
        QStringList wantInserted;
        QStringList wantRemoved;
        QStringList wantChanged;
        for (const auto& [id, row] : want) {
            if (!was.contains(id)) {
                wantInserted << id;
            } else if (was[id] != row) {
                wantChanged << id;
            }
        }
        for (const auto& [id, row] : before) {
            if (!will.contains(id)) {
                wantRemoved << id;
            }
        }
        for (QStringList* seen :
             {&inserted, &removed, &changed, &wantInserted, &wantRemoved, &wantChanged}) {
            seen->sort();
        }
        EXPECT_EQ(inserted, wantInserted) << what;
        EXPECT_EQ(removed, wantRemoved) << what;
        EXPECT_EQ(changed, wantChanged) << what;
        EXPECT_EQ(resets, 0) << what;
        inserted.clear();
        removed.clear();
        changed.clear();
        before = now;
    };

    for (int round = 0; round < 20 && !page.model()->reachedStart(); ++round) {
        const std::size_t held = page.model()->entries().size();
        page.loadOlder();
        settle();
        ASSERT_GT(page.model()->entries().size(), held);
        check("older page " + std::to_string(round));
    }
    ASSERT_TRUE(page.model()->reachedStart());

    // A turn and a half arriving line by line: each line changes the last
    // turn's rows only.
    for (int line = 0; line < 6; ++line) {
        const double appended = page.appended();
        std::ofstream(path, std::ios::app) << grownLine(written++);
        for (int round = 0; round < 50 && page.appended() < appended + 1; ++round) {
            actor.waitForPosted(200ms);
            actor.advance(ConversationModel::tailDelay);
            actor.drainBackground();
        }
        ASSERT_EQ(page.appended(), appended + 1);
        settle();
        check("line " + std::to_string(written - 1));
    }
    page.setActive(false);
    ConversationCenter::shared().forget("claude:grown");
}

TEST_F(ConversationPageScene, keysScrollCloseAndPassOnWhatTheyDoNotTake) {
    auto scene = open();
    auto* view = list(*scene);
    const double viewport = view->height();

    auto press = [&](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        bool taken = false;
        QMetaObject::invokeMethod(
            scene->root(), "handle", Q_RETURN_ARG(bool, taken),
            Q_ARG(int, conversation::ConversationKeys::map(key, modifiers, text, false)
                           .value_or(conversation::ConversationKeys::Mapped{
                               conversation::ConversationKeys::Key(-1)})
                           .key),
            Q_ARG(int, 0));
        QmlScene::settle();
        return taken;
    };
    // Measured on the last block, which stays built within a screen.
    EXPECT_TRUE(press(Qt::Key_Up, Qt::NoModifier, ""));
    EXPECT_NEAR(distance(*scene), 56, 1);
    const double lineUp = view->property("contentY").toDouble();
    EXPECT_TRUE(press(Qt::Key_PageUp, Qt::NoModifier, ""));
    EXPECT_LT(view->property("contentY").toDouble(), lineUp - viewport / 2);
    EXPECT_TRUE(press(Qt::Key_Down, Qt::ControlModifier, ""));
    EXPECT_NEAR(distance(*scene), 0, 1);
    EXPECT_FALSE(press(Qt::Key_Return, Qt::ControlModifier, "\r")) << "nothing to allow";
    EXPECT_FALSE(press(Qt::Key_Slash, Qt::NoModifier, "/")) << "no live bridge record";
    EXPECT_TRUE(press(Qt::Key_Escape, Qt::NoModifier, ""));
    EXPECT_EQ(scene->root()->property("closes").toInt(), 1);
}

TEST_F(ConversationPageScene, saysWhyThereIsNothingToShow) {
    struct Case {
        const char* what;
        std::function<void(Session&)> shape;
        QString message;
        QString detail;
    };
    const std::string empty = (folder / "empty.jsonl").string();
    writeFixture(empty, "");
    const std::string archived = (folder / "old.jsonl").string();
    writeFixture(archived, std::string("\x28\xb5\x2f\xfd", 4) + "zstd");
    const std::vector<Case> cases{
        {"ready, empty, at the start", [&](Session& s) { s.transcriptPath = empty; },
         "Nothing in the conversation yet.", ""},
        {"archived",
         [&](Session& s) {
             s.agent = AgentKind::codex;
             s.transcriptPath = archived;
             s.terminal.appName = "xterm";
         },
         "Codex archived this conversation.",
         "It can be read here again once the thread is resumed."},
        {"opencode",
         [](Session& s) {
             s.agent = AgentKind::opencode;
             s.transcriptPath.reset();
         },
         "opencode keeps no conversation Brimlatch can read.", "Its history is in the terminal."},
        {"remote",
         [](Session& s) {
             s.id = "remote:box:" + s.id;
             s.agent = AgentKind::gemini;
             s.machine = "box";
             s.transcriptPath.reset();
         },
         "Gemini keeps no conversation Brimlatch can read.", "Its history is on box."},
    };
    for (const auto& c : cases) {
        Session made =
            session("claude:case" + std::to_string(&c - cases.data()), SessionStatus::idle());
        c.shape(made);
        ConversationCenter::shared().forget(made.id);
        add(made);
        auto scene = std::make_unique<QmlScene>(
            "Brimlatch.Conversation",
            QByteArray("ConversationPage { width: 560; maxHeight: 420; sessionID: \"") +
                QByteArray::fromStdString(made.id) + "\" }");
        settle();
        auto* shown = model(*scene);
        EXPECT_EQ(scene->item("stateMessageText")->property("text").toString(), c.message)
            << c.what << ": content " << shown->content() << ", phase "
            << (shown->model() ? int(shown->model()->phase()) : -1) << " start "
            << shown->reachedStart() << " loading " << shown->isLoadingOlder() << " failing "
            << shown->olderReadsFailing() << " entries "
            << (shown->model() ? shown->model()->entries().size() : 0);
        EXPECT_EQ(scene->item("stateDetail")->property("text").toString(), c.detail) << c.what;
        scene.reset();
        ConversationCenter::shared().forget(made.id);
    }
}

// Opening at the bottom of a long conversation, and opening it again, reads
// its last page and no more: before the list had measured its rows it was
// one point high and stood at its top, and each opening read an older page
// before it showed the bottom.
TEST_F(ConversationPageScene, opensAtTheBottomOfALongConversationReadingNoOlderPage) {
    std::string text;
    for (lines = 0; lines < 200;) {
        text += line(lines++);
    }
    writeFixture(transcript, text);
    for (int opening = 0; opening < 3; ++opening) {
        auto scene = open();
        auto* shown = model(*scene);
        ASSERT_EQ(shown->content(), ConversationPageModel::List) << opening;
        EXPECT_EQ(shown->model()->entries().size(), ConversationModel::pageEntries) << opening;
        EXPECT_FALSE(shown->reachedStart()) << opening;
        EXPECT_LT(std::abs(distance(*scene)), 1) << opening;
    }
}

// A closed page's model stays for a quick reopening, and once the center
// drops it nothing the page made (its rows, their memo, the list) still
// holds it: its entries go with it.
TEST_F(ConversationPageScene, freesAClosedPagesModelOnceTheCenterDropsIt) {
    std::weak_ptr<ConversationModel> held;
    auto scene = open();
    held = ConversationCenter::shared().model("claude:s");
    ASSERT_FALSE(held.expired());
    ASSERT_FALSE(held.lock()->entries().empty());
    scrollUp(*scene, 200);
    append(*scene, 2);
    scene.reset();
    settle();
    ASSERT_FALSE(held.expired()) << "kept for reopening";

    // The center sweeps when it next opens or closes a conversation.
    actor.advance(ConversationCenter::closedLifetime + 1s);
    Session other = session("claude:other", SessionStatus::idle());
    add(other);
    ConversationCenter::shared().open(other);
    ConversationCenter::shared().close(other.id);
    settle();
    EXPECT_TRUE(held.expired()) << "the model outlived the center's hold on it";
    ConversationCenter::shared().forget(other.id);
}

}  // namespace
}  // namespace brimlatch::testing
