// Opening the conversation page on generated Claude Code transcripts: from
// the page being made to the first frame with the conversation's rows listed
// (the time), and to the first frame that shows the last block laid out at
// the bottom (bottomFrame_ms, the median of the openings that got there;
// the goal: within 200 ms; bottomMissed counts those that did not within
// 10 s), with the resident memory the open page adds. The transcripts are
// written by the benchmark, 8,000 lines each of prompts, thinking, tool calls
// with outputs of 1 to 8 KiB and long markdown replies with headings, lists,
// tables and code blocks; the realistic one (range 0) also has pasted
// screenshots as base64 and now and then a file read of 100 to 200 KiB, the
// other (range 1) keeps every output within 8 KiB.
//
// Three openings: cold (the center holds no model, the file is read), warm
// (the center still holds the model it closed) and again after every entry
// of the transcript was loaded into the model. With every entry loaded, two
// scrolls from the bottom to the top by wheel events 60 times a second: the
// intervals between frames, the worst frame and the rows made for it, the
// most rows alive and the resident memory after each scroll, and a third
// scroll that tells whether that memory keeps growing. For reference, the
// same scroll over a list of plain paragraphs in a window of the same size. One entry
// appended to the open page: the main thread's time from the model's change
// to the frame, and the rows made again or changed for it.
//
// Run on a display: QT_QPA_PLATFORM=xcb (bench/conversation_page.sh starts
// Xvfb and openbox) or QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>

#include "App/Shell/AppRuntime.hpp"
#include "Conversation/Model/ConversationCenter.hpp"
#include "Core/Store/SessionStore.hpp"
#include "UI/Card/CardServices.hpp"
#include "UI/Conversation/ConversationPageModel.hpp"

Q_IMPORT_QML_PLUGIN(Brimlatch_LatchPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_BridgePlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_RequestsPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_CardPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_MorphPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_TextEntryPlugin)
Q_IMPORT_QML_PLUGIN(Brimlatch_ConversationPlugin)

namespace {

using namespace brimlatch;
namespace fs = std::filesystem;
using json = nlohmann::json;
using conversation::ConversationPageModel;

constexpr const char* sessionID = "claude:5f1c2a7e-bench";
constexpr int entryCount = 8'000;

double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
    }
    return 0;
}

// A private folder for the transcript, removed with it.
class BenchFolder {
  public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "brimlatch-page-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~BenchFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove_all(path_, ignored);
        }
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Writes Claude Code's lines of one long session, each on the chain of the
// one before.
class TranscriptWriter {
  public:
    /// Without extras: no screenshots and no whole-file reads, every tool
    /// output within 8 KiB.
    TranscriptWriter(const fs::path& path, bool extras)
        : out_(path, std::ios::binary | std::ios::trunc), extras_(extras) {}

    bool good() const { return bool(out_); }
    int lines() const { return lines_; }
    std::uintmax_t bytes() const { return bytes_; }
    const std::string& last() const { return parent_; }

    /// One turn's entries at `n` (each a line): `n` picks sizes and kinds; a
    /// heavy turn has a screenshot and a whole file read.
    void turn(int n, bool heavy = false) {
        prompt(n, heavy);
        const int tools = 1 + n % 3;
        for (int t = 0; t < tools; ++t) {
            const std::string id = "toolu_01" + std::to_string(n) + "x" + std::to_string(t);
            toolUse(n, t, id);
            toolResult(n, t, id, heavy && t == 0);
        }
        reply(n);
    }

    void prompt(int n, bool heavy) {
        json content = json::array();
        content.push_back({{"type", "text"},
                           {"text",
                            "In `src/parser/List.cpp` the nested lists lose their "
                            "depth past level " +
                                std::to_string(n % 7 + 2) +
                                ". Please find why, fix it, and add a test; keep the "
                                "public interface as it is."}});
        if (heavy || (extras_ && n % 61 == 5)) {
            // A pasted screenshot of about 300 KiB.
            content.push_back({{"type", "image"},
                               {"source",
                                {{"type", "base64"},
                                 {"media_type", "image/png"},
                                 {"data", base64(225 * 1024)}}}});
        }
        write("user", {{"role", "user"}, {"content", content}});
    }

    void toolUse(int n, int t, const std::string& id) {
        json content = json::array();
        if (t == 0) {
            content.push_back({{"type", "thinking"},
                               {"thinking", prose(600 + (n % 5) * 300, n)},
                               {"signature", std::string(400, 'S')}});
        }
        json call;
        switch ((n + t) % 4) {
            case 0:
                call = {{"name", "Bash"},
                        {"input",
                         {{"command",
                           "cd build && ctest --output-on-failure -R Parser" + std::to_string(n)},
                          {"description", "Run the parser tests"}}}};
                break;
            case 1:
                call = {{"name", "Read"},
                        {"input",
                         {{"file_path", "/home/ann/src/app/src/parser/List" +
                                            std::to_string(n % 40) + ".cpp"}}}};
                break;
            case 2:
                call = {{"name", "Edit"},
                        {"input",
                         {{"file_path", "/home/ann/src/app/src/parser/List.cpp"},
                          {"old_string", code(12, n)},
                          {"new_string", code(14, n + 1)}}}};
                break;
            default:
                call = {{"name", "Grep"},
                        {"input", {{"pattern", "maximumDepth"}, {"path", "src"}}}};
                break;
        }
        content.push_back(
            {{"type", "tool_use"}, {"id", id}, {"name", call["name"]}, {"input", call["input"]}});
        write("assistant", {{"role", "assistant"},
                            {"model", "claude-sonnet-4-5-20250929"},
                            {"id", "msg_01" + std::to_string(n)},
                            {"content", content},
                            {"usage", {{"input_tokens", 4}, {"output_tokens", 311}}}});
    }

    void toolResult(int n, int t, const std::string& id, bool heavy) {
        // Outputs of 1 to 8 KiB; now and then a whole file of 100 to 200 KiB.
        const bool large = heavy || (extras_ && (n * 3 + t) % 97 == 7);
        const std::size_t size = large ? std::size_t(100 + (n % 5) * 25) * 1024
                                       : std::size_t(1024 + (n * 977 + t * 131) % (7 * 1024));
        json content = json::array({{{"type", "tool_result"},
                                     {"tool_use_id", id},
                                     {"content", code(int(size / 44), n)},
                                     {"is_error", (n + t) % 29 == 3}}});
        write("user", {{"role", "user"}, {"content", content}},
              {{"toolUseResult", {{"stdout", "(copy)"}, {"stderr", ""}, {"interrupted", false}}}});
    }

    void reply(int n) {
        std::string text = "## What was wrong\n\n" + prose(500, n) +
                           "\n\n- The depth check compared against `1`\n- Lists inside quotes "
                           "restarted at depth 0\n- The **limit** was read once per file\n\n"
                           "| file | change | lines |\n|---|---|---|\n"
                           "| `src/parser/List.cpp` | depth kept per level | +24 −9 |\n"
                           "| `src/parser/Quote.cpp` | passes the depth on | +6 −2 |\n"
                           "| `tests/ListTests.cpp` | nested cases | +41 |\n\n"
                           "```cpp\n" +
                           code(20 + n % 40, n) + "```\n\n" + prose(900 + (n % 4) * 400, n + 1) +
                           "\n\n### Next\n\n1. Run the full suite\n2. Look at the quote "
                           "parser's own limit\n";
        write("assistant", {{"role", "assistant"},
                            {"model", "claude-sonnet-4-5-20250929"},
                            {"id", "msg_02" + std::to_string(n)},
                            {"content", json::array({{{"type", "text"}, {"text", text}}})},
                            {"usage", {{"input_tokens", 4}, {"output_tokens", 920}}}});
    }

  private:
    void write(const char* type, json message, json extra = json::object()) {
        const std::string uuid = "4b1e" + std::to_string(lines_) + "-aa51-4c0e-9f1d-77c3";
        json line = {{"parentUuid", parent_.empty() ? json(nullptr) : json(parent_)},
                     {"isSidechain", false},
                     {"userType", "external"},
                     {"cwd", "/home/ann/src/app"},
                     {"sessionId", "5f1c2a7e-bench"},
                     {"version", "2.1.3"},
                     {"gitBranch", "main"},
                     {"type", type},
                     {"message", std::move(message)},
                     {"uuid", uuid},
                     {"timestamp", timestamp()}};
        line.update(extra);
        const std::string text = line.dump() + "\n";
        out_ << text;
        bytes_ += text.size();
        parent_ = uuid;
        ++lines_;
    }

    std::string timestamp() const {
        const int seconds = lines_ * 7;
        char text[40];
        std::snprintf(text, sizeof text, "2025-06-%02dT%02d:%02d:%02d.%03dZ", 1 + seconds / 86400,
                      seconds / 3600 % 24, seconds / 60 % 60, seconds % 60, lines_ % 1000);
        return text;
    }

    static std::string prose(std::size_t size, int n) {
        static const char* const words[] = {
            "the",   "parser", "keeps",   "depth", "of",    "each",  "nested", "list",
            "while", "quotes", "restart", "it;",   "fixed", "check", "limit",  "level",
            "reads", "once",   "per",     "file",  "and",   "tests", "cover",  "this."};
        std::string text;
        for (std::size_t i = std::size_t(n); text.size() < size; i = i * 7 + 3) {
            text += words[i % std::size(words)];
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

    std::string base64(std::size_t bytes) {
        static const char alphabet[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        text.reserve(bytes * 4 / 3 + 4);
        while (text.size() < bytes * 4 / 3) {
            text += alphabet[random_() % 64];
        }
        return text;
    }

    std::ofstream out_;
    bool extras_ = true;
    std::string parent_;
    int lines_ = 0;
    std::uintmax_t bytes_ = 0;
    std::mt19937 random_{7};
};

/// The two transcripts: `realistic` has pasted screenshots and whole-file
/// reads of 100 to 200 KiB besides; `issue` keeps every tool output within
/// 8 KiB (about 20 MiB for 8,000 lines).
enum Shape { realistic = 0, issue = 1 };

const char* shapeName(std::int64_t shape) {
    return shape == issue ? "issue" : "realistic";
}

/// A transcript, made once for every case of its shape.
struct Transcript {
    BenchFolder folder;
    fs::path path;
    int lines = 0;
    int turns = 0;
    std::uintmax_t bytes = 0;
    bool heavyWritten = false;
    /// The uuid of the last line: the next one's parent.
    std::string last;

    explicit Transcript(Shape shape) {
        path = folder.path() / "5f1c2a7e-bench.jsonl";
        TranscriptWriter writer(path, shape == realistic);
        // The last page the page opens on holds a heavy turn too.
        while (writer.lines() < entryCount) {
            const bool heavy =
                shape == realistic && writer.lines() >= entryCount - 40 && !heavyWritten;
            heavyWritten = heavyWritten || heavy;
            writer.turn(turns++, heavy);
        }
        lines = writer.lines();
        bytes = writer.bytes();
        last = writer.last();
        std::printf("%s transcript: %d lines, %.1f MiB, %d turns\n", shapeName(shape), lines,
                    double(bytes) / (1 << 20), turns);
    }

    void appendTurn() {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        const std::string uuid = "appended-" + std::to_string(++appended);
        const json line = {
            {"parentUuid", last},
            {"isSidechain", false},
            {"type", "assistant"},
            {"uuid", uuid},
            {"timestamp", "2025-06-30T10:00:00.000Z"},
            {"message",
             {{"role", "assistant"},
              {"content",
               json::array({{{"type", "text"}, {"text", "One more reply, appended."}}})}}}};
        out << line.dump() << "\n";
        last = uuid;
    }
    int appended = 0;
};

Transcript& transcript(std::int64_t shape) {
    static std::map<std::int64_t, std::unique_ptr<Transcript>> made;
    auto& one = made[shape];
    if (!one) {
        one = std::make_unique<Transcript>(shape == issue ? issue : realistic);
    }
    return *one;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    const auto at = std::size_t(std::ceil(share * double(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)];
}

/// Runs the event loop, sleeping between events, for `milliseconds`.
void idle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

/// The application's pieces the page reads: the main actor, the store with
/// the session, and a window on the display.
struct World {
    AppRuntime runtime;
    SessionStore store;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> component;
    Transcript& made;

    explicit World(std::int64_t shape) : made(transcript(shape)) {
        card::CardServices::installStore(&store);
        Session session;
        session.id = sessionID;
        session.agent = AgentKind::claudeCode;
        session.cwd = "/home/ann/src/app";
        session.transcriptPath = made.path.string();
        session.status = SessionStatus::idle();
        session.startedAt = currentDate();
        session.updatedAt = currentDate();
        store.upsert(std::move(session), true, SessionStore::Admission::immediate);
        engine.addImportPath("qrc:/qt/qml");
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(
            "import QtQuick\nimport Brimlatch.Conversation\n"
            "ConversationPage { width: 560; maxHeight: 620; sessionID: \"" +
                QByteArray(sessionID) + "\" }",
            QUrl("qrc:/PageBench.qml"));
        window.resize(560, 700);
        window.setColor(Qt::black);
        window.show();
        wait([&] { return window.isExposed(); }, 10000);
    }
    ~World() {
        ConversationCenter::shared().forget(sessionID);
        card::CardServices::reset();
    }

    static bool wait(const std::function<bool()>& done, int milliseconds) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > milliseconds) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        return true;
    }

    static ConversationPageModel* model(QQuickItem* page) {
        return page->property("pageModel").value<ConversationPageModel*>();
    }

    static QQuickItem* list(QQuickItem* page) {
        return page->property("list").value<QQuickItem*>();
    }

    /// The rows the list has made, by block id.
    static std::map<QString, QPointer<QQuickItem>> delegates(QQuickItem* page) {
        std::map<QString, QPointer<QQuickItem>> made;
        auto* content = list(page)->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* child : content->childItems()) {
            if (child->objectName() == QLatin1String("blockView")) {
                made[child->property("blockID").toString()] = child;
            }
        }
        return made;
    }

    /// The last block is built and its end sits at the view's bottom.
    static bool showsLastBlock(QQuickItem* page) {
        auto* shown = model(page);
        if (!shown || shown->content() != ConversationPageModel::List) {
            return false;
        }
        double distance = 1e9;
        QMetaObject::invokeMethod(page, "distance", Q_RETURN_ARG(double, distance));
        return std::abs(distance) < 1;
    }

    struct Opening {
        /// To the first frame after the conversation's rows were listed.
        double toListFrameMs = 0;
        /// To the first frame showing the last block at the bottom; -1 when
        /// the page never got there within the limit.
        double toFrameMs = -1;
        double toModelMs = 0;
        double residentGrowthMiB = 0;
        int blocks = 0;
        int delegates = 0;
        bool ok = false;
    };

    /// With PAGE_BENCH_TRACE set: what the page holds, the rows it made,
    /// where its list stands and the resident memory, every 300 ms while it
    /// opens or pages back to the start.
    static void trace(QQuickItem* page, const QElapsedTimer& since) {
        static QElapsedTimer last;
        if (last.isValid() && last.elapsed() < 300) {
            return;
        }
        last.restart();
        const auto held = ConversationCenter::shared().model(sessionID);
        QQuickItem* shown = list(page);
        std::fprintf(stderr,
                     "%lld ms: %zu entries, %d rows, %zu delegates; list at %.0f of %.0f, %.0f "
                     "high; %s; %.0f MiB\n",
                     since.elapsed(), held ? held->entries().size() : 0,
                     model(page)->blocks()->count(), delegates(page).size(),
                     shown->property("contentY").toDouble(),
                     shown->property("contentHeight").toDouble(), shown->height(),
                     page->property("atBottom").toBool() ? "at the bottom" : "away", residentMiB());
    }

    /// Makes the page and runs the event loop until a frame swapped after
    /// the page showed its last block at the bottom (at most `limitMs`).
    std::unique_ptr<QQuickItem> open(Opening& opening, int limitMs = 10000) {
        // Every opening starts at the bottom, as when the reader left it there.
        ConversationCenter::shared().setPlace(sessionID, std::nullopt);
        const double before = residentMiB();
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component->create()));
        if (!page) {
            return page;
        }
        page->setParentItem(window.contentItem());
        // Swaps are told on the render thread.
        std::atomic<bool> listed = false;
        std::atomic<bool> laidOut = false;
        std::atomic<double> listFrame = 0;
        std::atomic<double> bottomFrame = -1;
        auto frames = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
            const double now = double(timer.nsecsElapsed()) / 1e6;
            if (listed && listFrame == 0) {
                listFrame = now;
            }
            if (laidOut && bottomFrame < 0) {
                bottomFrame = now;
            }
        });
        wait(
            [&] {
                auto* shown = model(page.get());
                if (opening.toModelMs == 0 && shown->content() != ConversationPageModel::Loading) {
                    opening.toModelMs = double(timer.nsecsElapsed()) / 1e6;
                }
                if (!listed && shown->content() == ConversationPageModel::List) {
                    listed = true;
                    window.update();
                }
                if (!laidOut && showsLastBlock(page.get())) {
                    laidOut = true;
                    window.update();
                }
                if (qEnvironmentVariableIsSet("PAGE_BENCH_TRACE")) {
                    trace(page.get(), timer);
                }
                return bottomFrame >= 0;
            },
            limitMs);
        QObject::disconnect(frames);
        opening.toListFrameMs = listFrame;
        opening.toFrameMs = bottomFrame;
        opening.residentGrowthMiB = residentMiB() - before;
        opening.blocks = model(page.get())->blocks()->count();
        opening.delegates = int(delegates(page.get()).size());
        opening.ok = opening.toListFrameMs > 0;
        return page;
    }

    /// Opens the page and pages back until the model holds every entry it
    /// may; the page is closed again, the model stays in the center.
    bool loadEverything(benchmark::State& state) {
        Opening first;
        auto page = open(first);
        auto model = ConversationCenter::shared().model(sessionID);
        if (!first.ok || !model) {
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        wait(
            [&] {
                if (!model->isLoadingOlder() && !model->reachedStart() && !model->reachedLimit()) {
                    model->loadOlder();
                }
                if (qEnvironmentVariableIsSet("PAGE_BENCH_TRACE")) {
                    trace(page.get(), timer);
                }
                return model->reachedStart() || model->reachedLimit();
            },
            300000);
        state.counters["loaded"] = double(model->entries().size());
        close(std::move(page));
        return model->reachedStart() || model->reachedLimit();
    }

    /// Takes the page down as the panel does, and lets its deferred deletes run.
    static void close(std::unique_ptr<QQuickItem> page) {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

/// The openings' times to the bottom frame: their median and the slowest
/// of those that got there, and how many never did (within 10 s).
void report(benchmark::State& state, const World& world, const World::Opening& last,
            const std::vector<double>& bottomFrames, double growth) {
    std::vector<double> reached;
    std::copy_if(bottomFrames.begin(), bottomFrames.end(), std::back_inserter(reached),
                 [](double ms) { return ms >= 0; });
    state.SetLabel(shapeName(state.range(0)));
    state.counters["bottomFrame_ms"] = median(reached);
    state.counters["bottomFrameMax_ms"] =
        reached.empty() ? -1 : *std::max_element(reached.begin(), reached.end());
    state.counters["bottomMissed"] = double(bottomFrames.size() - reached.size());
    state.counters["blocks"] = last.blocks;
    state.counters["delegates"] = last.delegates;
    state.counters["toModel_ms"] = last.toModelMs;
    state.counters["rssGrowth_MiB"] = growth;
    state.counters["file_MiB"] = double(world.made.bytes) / (1 << 20);
    state.counters["lines"] = world.made.lines;
}

/// Opens and closes the page once per iteration and reports the openings;
/// `cold` makes the center forget the model before each.
void measureOpenings(benchmark::State& state, World& world, bool cold) {
    World::Opening last;
    std::vector<double> bottomFrames;
    double growth = 0;
    for (auto _ : state) {
        if (cold) {
            ConversationCenter::shared().forget(sessionID);
        }
        World::Opening opening;
        auto page = world.open(opening);
        if (!opening.ok) {
            state.SkipWithError("the page never listed its rows");
            return;
        }
        state.SetIterationTime(opening.toListFrameMs / 1000);
        last = opening;
        bottomFrames.push_back(opening.toFrameMs);
        growth = std::max(growth, opening.residentGrowthMiB);
        World::close(std::move(page));
    }
    report(state, world, last, bottomFrames, growth);
}

// The first opening: the center has no model, the last page is read from
// the file on the model's queue, its blocks built and laid out.
void openThePageCold(benchmark::State& state) {
    World world(state.range(0));
    measureOpenings(state, world, true);
}
BENCHMARK(openThePageCold)
    ->Arg(realistic)
    ->Arg(issue)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Reopening within five minutes: the center still holds the closed model,
// which is started again from where it stopped.
void openThePageWarm(benchmark::State& state) {
    World world(state.range(0));
    World::Opening first;
    World::close(world.open(first));
    measureOpenings(state, world, false);
}
BENCHMARK(openThePageWarm)
    ->Arg(realistic)
    ->Arg(issue)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Reopening a model that holds all 8,000 entries (the reader went to the
// top before): every block is listed, only the bottom's are built.
void openThePageWithEveryEntryLoaded(benchmark::State& state) {
    World world(state.range(0));
    if (!world.loadEverything(state)) {
        state.SkipWithError("the page never loaded every entry");
        return;
    }
    measureOpenings(state, world, false);
    state.counters["rssTotal_MiB"] = residentMiB();
}
BENCHMARK(openThePageWithEveryEntryLoaded)
    ->Arg(realistic)
    ->Arg(issue)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

/// What one frame of a scroll showed: when it was swapped, how many rows the
/// list held and which it made for it.
struct Frame {
    double atMs = -1;
    int delegates = 0;
    int made = 0;
    std::string madeKinds;
};

/// The window's frames while it runs. The render thread tells of them; the
/// rows are read while it synchronizes, when the main thread waits for it.
class FrameLog {
  public:
    FrameLog(QQuickWindow& window, QQuickItem* list) : list_(list) {
        clock_.start();
        // Without a context object the slots run on the thread that signals.
        sync_ = QObject::connect(&window, &QQuickWindow::beforeSynchronizing,
                                 [this] { synchronizing(); });
        swap_ = QObject::connect(&window, &QQuickWindow::frameSwapped, [this] { swapped(); });
    }
    ~FrameLog() { stop(); }

    void stop() {
        QObject::disconnect(sync_);
        QObject::disconnect(swap_);
    }

    double nowMs() const { return double(clock_.nsecsElapsed()) / 1e6; }

    /// The frames swapped since `fromMs`, in order.
    std::vector<Frame> frames(double fromMs) const {
        std::lock_guard lock(mutex_);
        std::vector<Frame> kept;
        for (const Frame& frame : frames_) {
            if (frame.atMs >= fromMs) {
                kept.push_back(frame);
            }
        }
        return kept;
    }

  private:
    void synchronizing() {
        auto* content = list_->property("contentItem").value<QQuickItem*>();
        std::set<QQuickItem*> rows;
        Frame frame;
        std::map<std::string, int> kinds;
        for (QQuickItem* child : content->childItems()) {
            if (child->objectName() != QLatin1String("blockView")) {
                continue;
            }
            rows.insert(child);
            if (!shown_.contains(child)) {
                ++frame.made;
                ++kinds[child->property("kind").toString().toStdString()];
            }
        }
        for (const auto& [kind, count] : kinds) {
            frame.madeKinds +=
                (frame.madeKinds.empty() ? "" : " ") + kind + "×" + std::to_string(count);
        }
        frame.delegates = int(rows.size());
        shown_ = std::move(rows);
        std::lock_guard lock(mutex_);
        pending_ = frame;
    }

    void swapped() {
        std::lock_guard lock(mutex_);
        Frame frame = pending_;
        pending_ = Frame{};
        frame.atMs = nowMs();
        frames_.push_back(frame);
    }

    QQuickItem* list_;
    QElapsedTimer clock_;
    QMetaObject::Connection sync_;
    QMetaObject::Connection swap_;
    std::set<QQuickItem*> shown_;
    mutable std::mutex mutex_;
    Frame pending_;
    std::vector<Frame> frames_;
};

struct ScrollPass {
    std::vector<Frame> frames;
    int events = 0;
    double seconds = 0;
    double pixelsPerEvent = 0;
    bool reachedTop = false;
};

/// Counts the wheel events that reach a window.
class WheelCount : public QObject {
  public:
    explicit WheelCount(QObject* window) { window->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Wheel;
        return false;
    }
};

/// Turns the wheel over the list as a mouse does, through the X server
/// (xdotool's wheel clicks, `notches` of them each sixtieth of a second),
/// until the list's top is in view (at most `limitS` seconds).
ScrollPass scrollToTop(QQuickWindow& window, QQuickItem* list, int notches, int limitS = 60) {
    const QPoint centre =
        window.mapToGlobal(list->mapToScene(QPointF(list->width() / 2, list->height() / 2)))
            .toPoint();
    FrameLog log(window, list);
    WheelCount wheels(&window);
    ScrollPass pass;
    const double startY = list->property("contentY").toDouble();
    const double start = log.nowMs();
    const int delay = std::max(1, int(std::lround(1000.0 / (60 * notches))));
    QProcess wheel;
    wheel.start("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()),
                            "click", "--repeat", QString::number(limitS * 1000 / delay), "--delay",
                            QString::number(delay), "4"});
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(16);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (list->property("atYBeginning").toBool() || log.nowMs() - start > limitS * 1000.0 ||
            wheel.state() == QProcess::NotRunning) {
            pass.reachedTop = list->property("atYBeginning").toBool();
            loop.quit();
        }
    });
    watch.start();
    loop.exec();
    wheel.kill();
    wheel.waitForFinished(1000);
    pass.seconds = (log.nowMs() - start) / 1000;
    // The frames of the last events.
    idle(100);
    log.stop();
    pass.events = wheels.count;
    pass.frames = log.frames(start);
    pass.pixelsPerEvent =
        pass.events ? (startY - list->property("contentY").toDouble()) / pass.events : 0;
    return pass;
}

// With every entry loaded, the page scrolled from the bottom towards the top
// by a wheel turned 60 times a second, twice, each pass for at most a minute
// (an 8,000-entry transcript is millions of points tall: a wheel needs many
// minutes to reach its top; reachedTop says whether it did; wheel events sent
// straight to the window rather than through the X server were refused by
// the list after the first, which moved nothing): the intervals between frames
// (goal: 95 % within 17 ms, 99 % within 34 ms), the worst frame and the rows
// made for it, the most rows alive at once (goal: 80), and the resident
// memory after the second pass against the first (goal: at most 5 MiB
// more). A third pass shows whether that memory goes on growing
// (rssThirdGrowth_MiB, after the third against the second): what the render
// thread holds for the largest frames drawn so far (Qt's scene graph and
// the driver) can reach its peak only within the second or third pass, and
// stays there after. The time reported is the 95th percentile of the
// intervals of the first two passes.
void scrollEveryEntry(benchmark::State& state) {
    World world(state.range(0));
    if (!world.loadEverything(state)) {
        state.SkipWithError("the page never loaded every entry");
        return;
    }
    const int notches = int(state.range(1));
    for (auto _ : state) {
        World::Opening opening;
        auto page = world.open(opening);
        if (!opening.ok) {
            state.SkipWithError("the page never listed its rows");
            return;
        }
        idle(300);
        std::vector<double> intervals;
        Frame worst;
        double worstInterval = 0;
        int mostDelegates = 0;
        double resident[3] = {0, 0, 0};
        ScrollPass passes[3];
        for (int round = 0; round < 3; ++round) {
            // Each pass starts at the bottom, put there as the latest-entry
            // key does.
            page->setProperty("atBottom", true);
            QMetaObject::invokeMethod(page.get(), "toBottom");
            idle(500);
            passes[round] = scrollToTop(world.window, World::list(page.get()), notches);
            const auto& frames = passes[round].frames;
            for (std::size_t i = 0; i < frames.size(); ++i) {
                mostDelegates = std::max(mostDelegates, frames[i].delegates);
                if (i == 0 || round == 2) {
                    continue;
                }
                const double interval = frames[i].atMs - frames[i - 1].atMs;
                intervals.push_back(interval);
                if (interval > worstInterval) {
                    worstInterval = interval;
                    worst = frames[i];
                }
            }
            // The frames of a pass take about half a MiB: kept, they would
            // count as the page's growth.
            passes[round].frames = {};
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            idle(500);
            resident[round] = residentMiB();
        }
        state.SetIterationTime(percentile(intervals, 0.95) / 1000);
        state.counters["p50_ms"] = percentile(intervals, 0.50);
        state.counters["p95_ms"] = percentile(intervals, 0.95);
        state.counters["p99_ms"] = percentile(intervals, 0.99);
        state.counters["worst_ms"] = worstInterval;
        state.counters["worstMade"] = worst.made;
        state.counters["frames"] = double(intervals.size() + 2);
        state.counters["events"] = passes[0].events + passes[1].events;
        state.counters["pass_s"] = passes[0].seconds;
        state.counters["px_per_event"] = passes[0].pixelsPerEvent;
        state.counters["reachedTop"] = passes[0].reachedTop && passes[1].reachedTop;
        state.counters["mostDelegates"] = mostDelegates;
        state.counters["rssFirst_MiB"] = resident[0];
        state.counters["rssSecond_MiB"] = resident[1];
        state.counters["rssGrowth_MiB"] = resident[1] - resident[0];
        state.counters["rssThirdGrowth_MiB"] = resident[2] - resident[1];
        state.SetLabel(std::string(shapeName(state.range(0))) + "; worst frame made " +
                       (worst.madeKinds.empty() ? "no row" : worst.madeKinds));
        World::close(std::move(page));
    }
}
BENCHMARK(scrollEveryEntry)
    ->Args({realistic, 1})
    ->Args({issue, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The floor under the page's scroll on this machine: a list of the page's
// size whose rows are plain wrapped paragraphs, made by nothing but Qt
// Quick, scrolled by the same wheel for half a minute. Where frames are not
// paced by the display (Xvfb has no vsync) and drawn by the processor
// (llvmpipe), its frame intervals show how far the page's own rows move
// them. Same counters as the page's scroll.
void scrollPlainTextList(benchmark::State& state) {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
ListView {
    width: 560; height: 620
    cacheBuffer: height
    model: 20000
    readonly property var paragraphs: [
        "The build failed because the linker could not find the symbol; the library was built without position independent code, so the shared object refused it.",
        "Read 214 lines.",
        "I changed the parser to keep the offsets of every token, so the error can point at the column where the quote was left open. The tests now cover an unterminated string at the end of the file, in the middle of a line, and after an escaped quote; all three pass, and the old fixture that hid the fault still passes too.",
        "for (std::size_t i = 0; i < values.size(); ++i) { total += values[i] * weights[i]; }",
        "Done. Two files changed: the reader and its tests."
    ]
    delegate: Text {
        required property int index
        width: ListView.view.width - 32; x: 16
        topPadding: 6; bottomPadding: 6
        wrapMode: Text.Wrap; color: "#e6e6e6"; font.pixelSize: 13
        text: ListView.view.paragraphs[index % 5]
    }
    Component.onCompleted: positionViewAtEnd()
}
)",
                      QUrl());
    QQuickWindow window;
    window.resize(560, 700);
    window.setColor(Qt::black);
    std::unique_ptr<QQuickItem> list(qobject_cast<QQuickItem*>(component.create()));
    if (!list) {
        state.SkipWithError("the list was not made");
        return;
    }
    list->setParentItem(window.contentItem());
    window.show();
    World::wait([&] { return window.isExposed(); }, 10000);
    for (auto _ : state) {
        idle(500);
        const ScrollPass pass = scrollToTop(window, list.get(), int(state.range(0)), 30);
        std::vector<double> intervals;
        for (std::size_t i = 1; i < pass.frames.size(); ++i) {
            intervals.push_back(pass.frames[i].atMs - pass.frames[i - 1].atMs);
        }
        if (intervals.empty()) {
            state.SkipWithError("no frame was drawn");
            return;
        }
        state.SetIterationTime(percentile(intervals, 0.95) / 1000);
        state.counters["p50_ms"] = percentile(intervals, 0.50);
        state.counters["p95_ms"] = percentile(intervals, 0.95);
        state.counters["p99_ms"] = percentile(intervals, 0.99);
        state.counters["worst_ms"] = *std::max_element(intervals.begin(), intervals.end());
        state.counters["frames"] = double(pass.frames.size());
        state.counters["events"] = pass.events;
    }
}
BENCHMARK(scrollPlainTextList)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One entry appended while the page is open at the bottom: the main
// thread's time from the model's change to the next frame (the file is
// read on the model's queue before that), and the rows of the list that
// were made again or changed for it (goal: none). Run on the first page
// (range 1 = 0) and with every entry loaded (range 1 = 1; goal: 25 ms).
void appendOneEntry(benchmark::State& state) {
    World world(state.range(0));
    if (state.range(1) != 0 && !world.loadEverything(state)) {
        state.SkipWithError("the page never loaded every entry");
        return;
    }
    // The model is made by the first opening: the clock starts before the
    // page hears of the change.
    World::Opening first;
    World::close(world.open(first));
    auto model = ConversationCenter::shared().model(sessionID);
    if (!first.ok || !model) {
        state.SkipWithError("the page never listed its rows");
        return;
    }
    QElapsedTimer timer;
    std::atomic<bool> changed = false;
    std::atomic<bool> synced = false;
    std::atomic<bool> swapped = false;
    std::int64_t appendedBefore = 0;
    auto moved = model->changed.connect([&] {
        if (!changed && model->appended() > appendedBefore) {
            changed = true;
            timer.start();
        }
    });
    World::Opening opening;
    auto page = world.open(opening);
    if (!opening.ok) {
        state.SkipWithError("the page never listed its rows");
        return;
    }
    // Only a frame synchronized after the change shows it: a frame that the
    // render thread was still drawing (a row's fade, a spinner) swaps first.
    // Both are told on the render thread.
    auto syncs = QObject::connect(
        &world.window, &QQuickWindow::afterSynchronizing, &world.window,
        [&] { synced = synced || changed; }, Qt::DirectConnection);
    auto frames = QObject::connect(&world.window, &QQuickWindow::frameSwapped,
                                   [&] { swapped = swapped || synced; });
    int rebuilt = 0;
    int changedRows = 0;
    std::vector<double> times;
    auto* rows = World::model(page.get())->blocks();
    for (auto _ : state) {
        idle(300);
        const auto before = World::delegates(page.get());
        const int countBefore = rows->count();
        auto rowChanges = QObject::connect(rows, &QAbstractItemModel::dataChanged,
                                           [&](const QModelIndex& from, const QModelIndex&) {
                                               changedRows += from.row() < countBefore ? 1 : 0;
                                           });
        appendedBefore = model->appended();
        changed = false;
        synced = false;
        swapped = false;
        world.made.appendTurn();
        const bool done = World::wait([&] { return bool(swapped); }, 20000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (!done) {
            state.SkipWithError("the appended entry never reached a frame");
            return;
        }
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
        World::wait([&] { return World::showsLastBlock(page.get()); }, 2000);
        QObject::disconnect(rowChanges);
        const auto after = World::delegates(page.get());
        for (const auto& [id, item] : before) {
            const auto found = after.find(id);
            rebuilt += found != after.end() && found->second != item ? 1 : 0;
        }
    }
    QObject::disconnect(frames);
    QObject::disconnect(syncs);
    moved = {};
    state.SetLabel(shapeName(state.range(0)));
    state.counters["median_ms"] = median(times);
    state.counters["loadedEntries"] = double(model->entries().size());
    state.counters["rebuilt"] = rebuilt;
    state.counters["changedRows"] = changedRows;
    state.counters["delegates"] = int(World::delegates(page.get()).size());
    World::close(std::move(page));
}
BENCHMARK(appendOneEntry)
    ->Args({realistic, 0})
    ->Args({realistic, 1})
    ->Args({issue, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && qgetenv("QT_QUICK_BACKEND").isEmpty()) {
        // Offscreen windows draw only with the software renderer.
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
