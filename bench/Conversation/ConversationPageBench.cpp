// Opening the conversation page on a realistic Claude Code transcript: from
// the page being made to the first frame with the conversation's rows listed
// (the time), and to the first frame that shows the last block laid out at
// the bottom (bottomFrame_ms; the goal: within 200 ms; -1 when the page did
// not get there within 10 s), with the resident memory the open page adds. The transcript is
// written by the benchmark: 8,000 entries of prompts (some with pasted screenshots as base64),
// thinking, tool calls with outputs of 1 to 8 KiB and now and then a file read of 100 to 200 KiB,
// and long markdown replies with headings, lists, tables and code blocks.
//
// Three openings: cold (the center holds no model, the file is read), warm
// (the center still holds the model it closed) and again after every entry
// of the transcript was loaded into the model. Also one entry appended to
// the open page: the main thread's time from the model's change to the frame.
//
// Run on a display: QT_QPA_PLATFORM=xcb (bench/conversation_page.sh starts
// Xvfb and openbox) or QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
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
    explicit TranscriptWriter(const fs::path& path)
        : out_(path, std::ios::binary | std::ios::trunc) {}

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
        if (heavy || n % 61 == 5) {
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
        const bool large = heavy || (n * 3 + t) % 97 == 7;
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
    std::string parent_;
    int lines_ = 0;
    std::uintmax_t bytes_ = 0;
    std::mt19937 random_{7};
};

/// The transcript, made once for every case.
struct Transcript {
    BenchFolder folder;
    fs::path path;
    int lines = 0;
    int turns = 0;
    std::uintmax_t bytes = 0;
    bool heavyWritten = false;
    /// The uuid of the last line: the next one's parent.
    std::string last;

    Transcript() {
        path = folder.path() / "5f1c2a7e-bench.jsonl";
        TranscriptWriter writer(path);
        // The last page the page opens on holds a heavy turn too.
        while (writer.lines() < entryCount) {
            const bool heavy = writer.lines() >= entryCount - 40 && !heavyWritten;
            heavyWritten = heavyWritten || heavy;
            writer.turn(turns++, heavy);
        }
        lines = writer.lines();
        bytes = writer.bytes();
        last = writer.last();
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

Transcript& transcript() {
    static Transcript made;
    return made;
}

/// The application's pieces the page reads: the main actor, the store with
/// the session, and a window on the display.
struct World {
    AppRuntime runtime;
    SessionStore store;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQmlComponent> component;

    World() {
        card::CardServices::installStore(&store);
        Session session;
        session.id = sessionID;
        session.agent = AgentKind::claudeCode;
        session.cwd = "/home/ann/src/app";
        session.transcriptPath = transcript().path.string();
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

    /// Makes the page and runs the event loop until a frame swapped after
    /// the page showed its last block at the bottom (at most `limitMs`).
    std::unique_ptr<QQuickItem> open(Opening& opening, int limitMs = 10000) {
        const double before = residentMiB();
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem*>(component->create()));
        if (!page) {
            return page;
        }
        page->setParentItem(window.contentItem());
        bool listed = false;
        bool laidOut = false;
        auto frames = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
            const double now = double(timer.nsecsElapsed()) / 1e6;
            if (listed && opening.toListFrameMs == 0) {
                opening.toListFrameMs = now;
            }
            if (laidOut && opening.toFrameMs < 0) {
                opening.toFrameMs = now;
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
                return opening.toFrameMs >= 0;
            },
            limitMs);
        QObject::disconnect(frames);
        opening.residentGrowthMiB = residentMiB() - before;
        opening.blocks = model(page.get())->blocks()->count();
        opening.delegates = int(page->findChildren<QQuickItem*>("blockView").size());
        opening.ok = opening.toListFrameMs > 0;
        return page;
    }

    /// Takes the page down as the panel does, and lets its deferred deletes run.
    static void close(std::unique_ptr<QQuickItem> page) {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

void report(benchmark::State& state, const World::Opening& last, double growth) {
    state.counters["bottomFrame_ms"] = last.toFrameMs;
    state.counters["blocks"] = last.blocks;
    state.counters["delegates"] = last.delegates;
    state.counters["toModel_ms"] = last.toModelMs;
    state.counters["rssGrowth_MiB"] = growth;
    state.counters["file_MiB"] = double(transcript().bytes) / (1 << 20);
    state.counters["entries"] = transcript().lines;
}

// The first opening: the center has no model, the last page is read from
// the file on the model's queue, its blocks built and laid out.
void openThePageCold(benchmark::State& state) {
    World world;
    World::Opening last;
    double growth = 0;
    for (auto _ : state) {
        ConversationCenter::shared().forget(sessionID);
        World::Opening opening;
        auto page = world.open(opening);
        if (!opening.ok) {
            state.SkipWithError("the page never listed its rows");
            return;
        }
        state.SetIterationTime(opening.toListFrameMs / 1000);
        last = opening;
        growth = std::max(growth, opening.residentGrowthMiB);
        World::close(std::move(page));
    }
    report(state, last, growth);
}
BENCHMARK(openThePageCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// Reopening within five minutes: the center still holds the closed model,
// which is started again from where it stopped.
void openThePageWarm(benchmark::State& state) {
    World world;
    World::Opening first;
    World::close(world.open(first));
    World::Opening last;
    double growth = 0;
    for (auto _ : state) {
        World::Opening opening;
        auto page = world.open(opening);
        if (!opening.ok) {
            state.SkipWithError("the page never listed its rows");
            return;
        }
        state.SetIterationTime(opening.toListFrameMs / 1000);
        last = opening;
        growth = std::max(growth, opening.residentGrowthMiB);
        World::close(std::move(page));
    }
    report(state, last, growth);
}
BENCHMARK(openThePageWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// Reopening a model that holds all 8,000 entries (the reader went to the
// top before): every block is listed, only the bottom's are built.
void openThePageWithEveryEntryLoaded(benchmark::State& state) {
    World world;
    {
        World::Opening first;
        auto page = world.open(first);
        auto model = ConversationCenter::shared().model(sessionID);
        if (!first.ok || !model) {
            state.SkipWithError("the page never listed its rows");
            return;
        }
        World::wait(
            [&] {
                if (!model->isLoadingOlder() && !model->reachedStart() && !model->reachedLimit()) {
                    model->loadOlder();
                }
                return model->reachedStart() || model->reachedLimit();
            },
            120000);
        state.counters["loaded"] = double(model->entries().size());
        World::close(std::move(page));
    }
    World::Opening last;
    double growth = 0;
    for (auto _ : state) {
        World::Opening opening;
        auto page = world.open(opening);
        if (!opening.ok) {
            state.SkipWithError("the page never listed its rows");
            return;
        }
        state.SetIterationTime(opening.toListFrameMs / 1000);
        last = opening;
        growth = std::max(growth, opening.residentGrowthMiB);
        World::close(std::move(page));
    }
    report(state, last, growth);
    state.counters["rssTotal_MiB"] = residentMiB();
}
BENCHMARK(openThePageWithEveryEntryLoaded)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One entry appended while the page is open at the bottom: the main
// thread's time from the model's change to the next frame (the file is
// read on the model's queue before that).
void appendOneEntry(benchmark::State& state) {
    World world;
    World::Opening first;
    auto page = world.open(first);
    if (!first.ok) {
        state.SkipWithError("the page never listed its rows");
        return;
    }
    auto* model = World::model(page.get());
    for (auto _ : state) {
        const double before = model->appended();
        QElapsedTimer timer;
        bool changed = false;
        bool swapped = false;
        auto moved = QObject::connect(model, &ConversationPageModel::modelChanged, [&] {
            if (!changed && model->appended() > before) {
                changed = true;
                timer.start();
                world.window.update();
            }
        });
        auto frames = QObject::connect(&world.window, &QQuickWindow::frameSwapped,
                                       [&] { swapped = swapped || changed; });
        transcript().appendTurn();
        const bool done = World::wait([&] { return swapped; }, 20000);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        QObject::disconnect(moved);
        QObject::disconnect(frames);
        if (!done) {
            state.SkipWithError("the appended entry never reached a frame");
            return;
        }
        state.SetIterationTime(ms / 1000);
        World::wait([&] { return World::showsLastBlock(page.get()); }, 2000);
    }
    state.counters["delegates"] = int(page->findChildren<QQuickItem*>("blockView").size());
    World::close(std::move(page));
}
BENCHMARK(appendOneEntry)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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
    const auto& made = transcript();
    std::printf("transcript: %d entries, %.1f MiB, %d turns\n", made.lines,
                double(made.bytes) / (1 << 20), made.turns);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
