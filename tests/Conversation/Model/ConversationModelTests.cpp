/*
 * Drives a ConversationModel over real files: opening on the newest page, paging back, following
 * appended lines, and recovering from missing, replaced or failing files. Many tests use a small
 * reader that turns each line into one entry, so expected contents can be written as number
 * ranges; others build the source from a session to cover the Codex and Gemini formats. File
 * events arrive in real time but delays run on the manual clock, so a test appends, waits for the
 * event, advances past the delay and drains before it looks. Where nothing may be read, the file's
 * read counter is compared.
 */
#include "Conversation/Model/ConversationModel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Core/Session/Session.hpp"
#include "Ingestion/Transcripts/LocalTranscriptFile.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using Entry = ConversationEntry;
using Phase = ConversationModel::Phase;

// Each line is one prose entry holding the line; a line "key:K:text" carries
// the key K, as a transcript that writes one message twice does.
class EchoReader : public ConversationLineReader {
  public:
    // In "key:m1:first copy" the second colon is at index 6, so the key is the two characters from
    // index 4, "m1". The text keeps the whole line, prefix included, and the tests compare against
    // that.
    ConversationLine read(std::string_view line, std::uint64_t offset) const override {
        Entry entry{{offset, 0}, std::nullopt, Entry::Prose{std::string(line), false}, {}};
        if (line.starts_with("key:")) {
            const std::size_t end = line.find(':', 4);
            entry.key = std::string(line.substr(4, end - 4));
        }
        return {{std::move(entry)}, {}, {}, false};
    }
};

// A real file that a test can make unreadable, or have polled.
class SwitchableFile : public LocalTranscriptFile {
  public:
    SwitchableFile(std::string path, bool polled)
        : LocalTranscriptFile(std::move(path)), polled_(polled) {}
    // The attempt is counted before it may fail, so refused reads show in the counter too; the
    // retry test relies on that.
    std::optional<std::string> read(std::uint64_t offset, std::int64_t count) override {
        ++reads;
        if (failReads) {
            return std::nullopt;
        }
        return LocalTranscriptFile::read(offset, count);
    }
    bool isPolled() const override { return polled_; }
    std::atomic<bool> failReads{false};
    std::atomic<int> reads{0};

  private:
    bool polled_;
};

// The colon ends the number, so it can be parsed back from a padded line: numberedLine(7, 5) gives
// "7:...". The width leaves out the newline, and a longer line is not cut.
std::string numberedLine(int number, std::size_t width = 0) {
    std::string line = std::to_string(number) + ":";
    if (line.size() < width) {
        line.resize(width, '.');
    }
    return line;
}

// The stream closes on return, so the bytes are written out before a test waits for the event.
// Binary mode keeps a newline one byte, which the size sums below count on.
void append(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

std::string numberedLines(int from, int to, std::size_t width = 0) {
    std::string text;
    for (int i = from; i < to; ++i) {
        text += numberedLine(i, width) + "\n";
    }
    return text;
}

// The line numbers of the entries, in order.
std::vector<int> numbers(const ConversationModel& model) {
    std::vector<int> result;
    for (const Entry& entry : model.entries()) {
        // Works for unkeyed prose only: std::get throws on another kind, and std::stoi throws on a
        // keyed line, whose text before the first colon is "key".
        const std::string& text = std::get<Entry::Prose>(entry.kind).text;
        result.push_back(std::stoi(text.substr(0, text.find(':'))));
    }
    return result;
}

std::vector<int> range(int from, int to) {
    std::vector<int> result;
    for (int i = from; i < to; ++i) {
        result.push_back(i);
    }
    return result;
}

class ConversationModelTest : public ::testing::Test {
  protected:
    ManualMainActor actor;
    TempFolder folder;
    fs::path path = folder / "t.jsonl";
    std::shared_ptr<SwitchableFile> file;

    // The test keeps a share of the file it hands to the model, so it can make reads fail or count
    // them later. The model comes back unstarted, which leaves time to connect to its signal.
    std::unique_ptr<ConversationModel> echoModel(bool polled = false) {
        file = std::make_shared<SwitchableFile>(path.string(), polled);
        ConversationSource source{file, std::make_shared<EchoReader>(), false, false};
        return std::make_unique<ConversationModel>("claude:s", std::move(source));
    }

    // Lets the watcher's events arrive and the debounce run out.
    void settleTail() {
        // A failed assertion leaves only this helper, not the calling test. The wait is in real
        // time because the event comes from the file system; the clock is moved only once it has
        // arrived.
        ASSERT_TRUE(actor.waitForPosted(5000ms)) << "no file event arrived";
        actor.advance(ConversationModel::tailDelay);
        actor.drainBackground();
    }
};

TEST_F(ConversationModelTest, SessionsWithoutAReadableTranscriptAreUnavailable) {
    const auto make = [](const std::string& id, AgentKind agent, std::optional<std::string> path) {
        Session session;
        session.id = id;
        session.agent = agent;
        session.transcriptPath = std::move(path);
        return session;
    };
    const std::vector<std::pair<const char*, Session>> cases{
        {"no transcript", make("claude:a", AgentKind::claudeCode, std::nullopt)},
        {"an empty path", make("claude:a", AgentKind::claudeCode, "")},
        {"OpenCode", make("opencode:a", AgentKind::opencode, "/t/x.jsonl")},
        {"a catalogue agent", make("pi:a", AgentKind::hookAgent, "/t/x.jsonl")},
        {"a detected agent that is not aider",
         make("detected:a", AgentKind::detected, "/t/notes.md")},
        {"a remote session no machine link owns",
         make("remote:m/a", AgentKind::claudeCode, "/t/x.jsonl")},
    };
    // The phase must be unavailable rather than missing, already before start, and neither start
    // nor loadOlder may move it.
    for (const auto& [what, session] : cases) {
        ConversationModel model(session.id, ConversationSource::make(session));
        EXPECT_EQ(model.phase(), Phase::unavailable) << what;
        EXPECT_FALSE(model.hasPager()) << what;
        model.start();
        model.loadOlder();
        actor.drainBackground();
        EXPECT_EQ(model.phase(), Phase::unavailable) << what;
    }
    // Has the same id and agent as the refused notes.md case; only the path differs, so the path
    // is what makes this one readable.
    Session aider = make("detected:a", AgentKind::detected, "/p/.aider.chat.history.md");
    const auto source = ConversationSource::make(aider);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->joinsProseLines);
}

TEST_F(ConversationModelTest, OpensOnTheNewestPageAndLoadsOlderOnRequest) {
    // A page holds 80 entries here: of 100 lines the first read shows 20 to 99, and one older page
    // brings in the remaining 0 to 19.
    writeFixture(path, numberedLines(0, 100));
    auto model = echoModel();
    int changes = 0;
    Connection connection = model->changed.connect([&] { ++changes; });
    EXPECT_EQ(model->phase(), Phase::loading);
    model->start();
    actor.drainBackground();
    EXPECT_EQ(model->phase(), Phase::ready);
    EXPECT_EQ(numbers(*model), range(20, 100));
    EXPECT_FALSE(model->reachedStart());
    EXPECT_GT(changes, 0);

    model->loadOlder();
    EXPECT_TRUE(model->isLoadingOlder());
    model->loadOlder();  // one page at a time
    actor.drainBackground();
    EXPECT_FALSE(model->isLoadingOlder());
    EXPECT_EQ(numbers(*model), range(0, 100));
    EXPECT_TRUE(model->reachedStart());

    const int before = file->reads;
    model->loadOlder();  // nothing older remains
    actor.drainBackground();
    EXPECT_EQ(file->reads, before);
}

TEST_F(ConversationModelTest, TheTailWaitsAQuarterSecondAfterAWrite) {
    writeFixture(path, numberedLines(0, 3));
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    ASSERT_EQ(numbers(*model), range(0, 3));

    append(path, numberedLines(3, 5));
    ASSERT_TRUE(actor.waitForPosted(5000ms));
    actor.advance(ConversationModel::tailDelay - 1ms);
    actor.drainBackground();
    EXPECT_EQ(numbers(*model), range(0, 3));
    actor.advance(1ms);
    actor.drainBackground();
    EXPECT_EQ(numbers(*model), range(0, 5));
    // Counts the two lines that came through the tail, not the three read on opening.
    EXPECT_EQ(model->appended(), 2);
}

// 40 MiB written while the page was closed take several reads: they follow
// one another without waiting for a write that a finished session never makes.
TEST_F(ConversationModelTest, ABacklogIsReadToItsEndWithoutAnotherWrite) {
    writeFixture(path, numberedLines(0, 3));
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    model->stop();
    const int last = 40 * 1024 + 8;
    append(path, numberedLines(3, last + 1, 1023));
    ASSERT_GT(fs::file_size(path), 40u << 20);

    model->start();
    actor.drainBackground();
    ASSERT_FALSE(model->entries().empty());
    EXPECT_EQ(numbers(*model).back(), last);
    EXPECT_EQ(model->appended(), last - 2);
}

TEST_F(ConversationModelTest, APolledTranscriptIsReadEverySecond) {
    writeFixture(path, numberedLines(0, 1));
    auto model = echoModel(true);
    model->start();
    actor.drainBackground();
    append(path, numberedLines(1, 2));
    actor.advance(999ms);
    actor.drainBackground();
    EXPECT_EQ(numbers(*model), range(0, 1));
    actor.advance(1ms);
    actor.drainBackground();
    EXPECT_EQ(numbers(*model), range(0, 2));
    // After stop the polling must end: five seconds pass and the new line stays unread.
    model->stop();
    append(path, numberedLines(2, 3));
    actor.advance(5s);
    actor.drainBackground();
    EXPECT_EQ(numbers(*model), range(0, 2));
    // Started again, it reads what came meanwhile at once.
    model->start();
    actor.drainBackground();
    EXPECT_EQ(numbers(*model), range(0, 3));
}

TEST_F(ConversationModelTest, AMissingTranscriptIsOpenedOnceItAppears) {
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    EXPECT_EQ(model->phase(), Phase::missing);
    // A missing file is tried again after each openRetryInterval. The first retry still finds
    // nothing; the one after the file is written opens it.
    actor.advance(ConversationModel::openRetryInterval);
    actor.drainBackground();
    EXPECT_EQ(model->phase(), Phase::missing);

    writeFixture(path, numberedLines(0, 2));
    actor.advance(ConversationModel::openRetryInterval);
    actor.drainBackground();
    actor.drainBackground();
    EXPECT_EQ(model->phase(), Phase::ready);
    EXPECT_EQ(numbers(*model), range(0, 2));
}

TEST_F(ConversationModelTest, TheRetriesForAMissingTranscriptStopAfterAMinute) {
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    // Uses up the retries while the file is absent. The file written afterwards stays unnoticed
    // over ten more intervals, so the retrying has ended.
    for (int i = 0; i < ConversationModel::openRetries; ++i) {
        actor.advance(ConversationModel::openRetryInterval);
        actor.drainBackground();
    }
    writeFixture(path, numberedLines(0, 1));
    actor.advance(10 * ConversationModel::openRetryInterval);
    actor.drainBackground();
    EXPECT_EQ(model->phase(), Phase::missing);
    // The next start opens it again.
    model->stop();
    model->start();
    actor.drainBackground();
    EXPECT_EQ(model->phase(), Phase::ready);
}

TEST_F(ConversationModelTest, AnArchivedTranscriptShowsNothing) {
    // The path still ends in .jsonl, so the content has to reveal the archive. The literal is
    // closed before "compressed" because a hex escape takes in all hex digits that follow, and the
    // c is one.
    writeFixture(path, std::string("\x28\xB5\x2F\xFD", 4) + "compressed\n");
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    EXPECT_EQ(model->phase(), Phase::archived);
    EXPECT_TRUE(model->entries().empty());
}

TEST_F(ConversationModelTest, AReplacedTranscriptIsReadAgainFromItsEnd) {
    writeFixture(path, numberedLines(0, 3));
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    append(path, numberedLines(3, 4));
    settleTail();
    ASSERT_EQ(model->appended(), 1);

    writeFixture(folder / "rotated", numberedLines(50, 52));
    // Renaming over the path puts a different file there in one step, instead of changing the one
    // that was opened.
    fs::rename(folder / "rotated", path);
    ASSERT_TRUE(actor.waitForPosted(5000ms));
    actor.runPending();
    actor.advance(ConversationModel::reopenDelay);
    actor.drainBackground();
    EXPECT_EQ(model->generation(), 1);
    EXPECT_EQ(model->phase(), Phase::ready);
    EXPECT_EQ(numbers(*model), range(50, 52));
    EXPECT_EQ(model->appended(), 1);  // never reset

    // Truncation below what was read shows in the tail and starts over too.
    fs::resize_file(path, 0);
    // The two lines read so far, "50:" and "51:" with newlines, take 8 bytes. The file now holds
    // only the 4 bytes of "70:" and its newline, so it is still shorter than what was read even
    // after the append.
    append(path, numberedLines(70, 71));
    settleTail();
    actor.drainBackground();
    EXPECT_EQ(model->generation(), 2);
    EXPECT_EQ(numbers(*model), range(70, 71));
}

TEST_F(ConversationModelTest, AMessageWrittenTwiceIsShownOnce) {
    writeFixture(path, "key:m1:first copy\nother\n");
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    // The repeat of m1 arrives in a later read than the first copy, so keys must be remembered
    // between reads. The first copy stays in place, and appended() counts only m2.
    append(path, "key:m1:second copy\nkey:m2:new\n");
    settleTail();
    ASSERT_EQ(model->entries().size(), 3u);
    EXPECT_EQ(std::get<Entry::Prose>(model->entries()[0].kind).text, "key:m1:first copy");
    EXPECT_EQ(std::get<Entry::Prose>(model->entries()[2].kind).text, "key:m2:new");
    EXPECT_EQ(model->appended(), 1);
}

TEST_F(ConversationModelTest, ACodexAnswerRecordedTwiceIsShownOnce) {
    const std::string response =
        R"({"type":"response_item","payload":{"type":"message","role":"assistant","id":"m1","content":[{"type":"output_text","text":"Done"}]}})";
    const std::string item =
        R"({"type":"event_msg","payload":{"type":"item_completed","item":{"type":"AgentMessage","id":"m1","content":[{"text":"Done"}]}}})";
    // Two record types carry the same message id and text, and one prose entry must come out. The
    // later append of the item tries the same through the tail.
    writeFixture(path, response + "\n" + item + "\n");
    Session session;
    session.id = "codex:s";
    session.agent = AgentKind::codex;
    session.transcriptPath = path.string();
    ConversationModel model(session.id, ConversationSource::make(session));
    model.start();
    actor.drainBackground();
    ASSERT_EQ(model.entries().size(), 1u);
    EXPECT_EQ(model.entries()[0].kind, Entry::Kind(Entry::Prose{"Done", false}));
    append(path, item + "\n");
    settleTail();
    EXPECT_EQ(model.entries().size(), 1u);
    model.stop();
}

TEST_F(ConversationModelTest, AGeminiMessageWrittenTwiceIsShownOnce) {
    const std::string message =
        R"({"id":"m1","type":"gemini","content":"Looking","toolCalls":[{"id":"c1","name":"read_file","args":{"path":"/a"}},{"name":"glob","args":{}}]})";
    // One message gives three entries: the text and two tool calls. The second call has no id, so
    // its repeat must be recognised without one.
    writeFixture(path, message + "\n" + message + "\n");
    Session session;
    session.id = "gemini:s";
    session.agent = AgentKind::gemini;
    session.transcriptPath = path.string();
    ConversationModel model(session.id, ConversationSource::make(session));
    model.start();
    actor.drainBackground();
    ASSERT_EQ(model.entries().size(), 3u);
    EXPECT_EQ(model.entries()[0].kind, Entry::Kind(Entry::Prose{"Looking", false}));
    append(path, message + "\n");
    settleTail();
    EXPECT_EQ(model.entries().size(), 3u);
    model.stop();
}

TEST_F(ConversationModelTest, AYoungCodexRolloutShowsItsFirstCompletedItem) {
    writeFixture(path, R"({"type":"session_meta","payload":{"id":"s"}})"
                       "\n");
    Session session;
    session.id = "codex:s";
    session.agent = AgentKind::codex;
    session.transcriptPath = path.string();
    ConversationModel model(session.id, ConversationSource::make(session));
    model.start();
    actor.drainBackground();
    ASSERT_EQ(model.phase(), Phase::ready);
    EXPECT_TRUE(model.entries().empty());

    // The metadata line gave no entry, so the model was ready but empty. This item has no id and
    // no second record of its text, and must be shown from this form alone.
    append(
        path,
        R"({"type":"event_msg","payload":{"type":"item_completed","item":{"type":"UserMessage","content":[{"text":"hello"}]}}})"
        "\n");
    settleTail();
    actor.drainBackground();
    ASSERT_EQ(model.entries().size(), 1u);
    EXPECT_EQ(model.entries()[0].kind, Entry::Kind(Entry::Prompt{"hello", false}));
    model.stop();
}

// Lines of about 60 KB: the 24 MiB of text a model holds is some 400 of them.
constexpr std::size_t wide = 60'000;

TEST_F(ConversationModelTest, TrimmingThenLoadingOlderLeavesNoGap) {
    writeFixture(path, numberedLines(0, 500, wide));
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    // The first page and three more of 80 make 320 entries, the oldest being 500 - 4 * 80 = 180.
    // That is about 19.2 million bytes, still below the limit.
    for (int page = 0; page < 3; ++page) {
        model->loadOlder();
        actor.drainBackground();
    }
    ASSERT_EQ(numbers(*model), range(180, 500));
    ASSERT_FALSE(model->reachedLimit());

    // 100 more lines bring the text to 420 * 60,000 = 25,200,000 bytes, just above 24 MiB
    // (25,165,824), so entries at the front have to go.
    append(path, numberedLines(500, 600, wide));
    settleTail();
    const std::vector<int> afterTrim = numbers(*model);
    ASSERT_EQ(afterTrim.back(), 599);
    ASSERT_GT(afterTrim.front(), 180) << "the oldest entries were let go of";
    EXPECT_FALSE(model->reachedStart());
    EXPECT_LE(model->textBytes(), ConversationModel::textByteLimit);

    // Paging must go on from the oldest entry still held. Going on from 180, where it had got to
    // before the trim, would leave a hole.
    model->loadOlder();
    actor.drainBackground();
    const std::vector<int> shown = numbers(*model);
    EXPECT_LT(shown.front(), afterTrim.front());
    // Whatever is shown runs without a gap up to the newest line.
    EXPECT_EQ(shown, range(shown.front(), 600));
    EXPECT_TRUE(model->reachedLimit());
    const int reads = file->reads;
    model->loadOlder();  // full now
    actor.drainBackground();
    EXPECT_EQ(file->reads, reads);
}

TEST_F(ConversationModelTest, AKeyedEntryLetGoOfComesBackWhenPagedToAgain) {
    // The keyed line is the oldest, so it is the first to go when the model trims.
    std::string lines = "key:k0:" + std::string(wide, 'k') + "\n";
    for (int i = 1; i < 300; ++i) {
        lines += numberedLine(i, wide) + "\n";
    }
    writeFixture(path, lines);
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    while (!model->reachedStart()) {
        model->loadOlder();
        actor.drainBackground();
    }
    ASSERT_TRUE(model->entries().front().key);
    append(path, numberedLines(300, 420, wide));
    settleTail();
    ASSERT_FALSE(model->entries().front().key) << "the keyed entry was let go of";
    // The key must be given up along with its entry: were it still remembered, the line read again
    // would pass for a repeat and stay hidden. The limit check ends the loop if the model fills up
    // before the start.
    while (!model->reachedStart() && !model->reachedLimit()) {
        model->loadOlder();
        actor.drainBackground();
    }
    // Paged back to the start, the keyed entry is there again.
    EXPECT_TRUE(model->reachedStart());
    EXPECT_EQ(model->entries().front().key, "k0");
}

TEST_F(ConversationModelTest, AFailingOlderReadBacksOffAndSaysSo) {
    writeFixture(path, numberedLines(0, 200));
    auto model = echoModel();
    model->start();
    actor.drainBackground();
    ASSERT_EQ(model->entries().size(), 80u);

    file->failReads = true;
    model->loadOlder();
    actor.drainBackground();
    EXPECT_TRUE(model->olderReadsFailing());
    EXPECT_FALSE(model->isLoadingOlder());

    // Asked again at once (the page's top row is still in view), nothing is read.
    int reads = file->reads;
    model->loadOlder();
    actor.drainBackground();
    EXPECT_EQ(file->reads, reads);

    // The retry comes by itself when the time is up, without a call to loadOlder. It fails again,
    // which doubles the next wait.
    actor.advance(ConversationModel::firstOlderRetry);
    actor.drainBackground();
    EXPECT_EQ(file->reads, reads + 1);
    // The next try waits twice as long.
    reads = file->reads;
    actor.advance(ConversationModel::firstOlderRetry * 2 - 1ms);
    actor.drainBackground();
    EXPECT_EQ(file->reads, reads);

    file->failReads = false;
    // Completes the doubled wait. This attempt succeeds, clears the failure and adds a page: 80 +
    // 80 = 160.
    actor.advance(1ms);
    actor.drainBackground();
    EXPECT_FALSE(model->olderReadsFailing());
    EXPECT_EQ(model->entries().size(), 160u);
}

}  // namespace
}  // namespace brimlatch::testing
