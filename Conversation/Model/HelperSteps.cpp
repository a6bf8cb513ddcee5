/*
 * Finds the transcript of one helper through the description file that names its call, and keeps
 * the newest entries of it for display. A read runs the static lookup and paging as background
 * work, then hands the result back to the object, which updates its phase and entries and emits
 * only on a difference. At most one follow-up read is remembered while another is under way.
 */
#include "Conversation/Model/HelperSteps.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Conversation/Readers/ClaudeConversationReader.hpp"
#include "Conversation/Readers/LineJSON.hpp"
#include "Conversation/Readers/TranscriptPager.hpp"
#include "Core/Runtime/BackgroundWork.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Ingestion/Transcripts/LocalTranscriptFile.hpp"

namespace brimlatch {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view descriptionSuffix = ".meta.json";
constexpr std::int64_t lineLimit = 16'777'216;
constexpr std::uint64_t pageBytes = 8'388'608;

// Reads the whole file as bytes. An empty file gives an empty string, while one that cannot be
// opened or breaks off with a stream error gives nothing.
std::optional<std::string> contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

HelperSteps::HelperSteps(std::optional<std::string> sessionTranscript, std::string callID)
    : sessionTranscript_(std::move(sessionTranscript)), callID_(std::move(callID)) {
    MainThread::assertOnMainThread();
    if (!sessionTranscript_) {
        phase_ = Phase::unavailable;
        return;
    }
    // The phase stays loading until this first read delivers its result.
    read();
}

void HelperSteps::reload() {
    MainThread::assertOnMainThread();
    if (!sessionTranscript_) {
        return;
    }
    // Requests made during a read collapse into one flag: three calls while reading lead to one
    // further read, not three.
    if (reading_) {
        readsAgain_ = true;
        return;
    }
    read();
}

void HelperSteps::read() {
    reading_ = true;
    // The work gets its own copies of the path and call identifier and runs a static method, so it
    // touches no member while the main thread uses the object.
    BackgroundWork::current().runThenPost(
        [transcript = *sessionTranscript_, callID = callID_] { return steps(transcript, callID); },
        self_.bind([](HelperSteps& self, std::optional<std::vector<ConversationEntry>> found) {
            self.reading_ = false;
            bool changed = false;
            if (found) {
                // Comparing first keeps a reload that found the same steps from emitting.
                if (self.entries_ != *found) {
                    self.entries_ = std::move(*found);
                    changed = true;
                }
                if (self.phase_ != Phase::ready) {
                    self.phase_ = Phase::ready;
                    changed = true;
                }
            } else if (self.phase_ == Phase::loading) {
                // Steps already shown stay when a later read finds nothing.
                self.phase_ = Phase::unavailable;
                changed = true;
            }
            if (changed) {
                self.changed.emit();
            }
            if (self.readsAgain_) {
                // Cleared before the next read starts, otherwise each result would start another
                // read without end.
                self.readsAgain_ = false;
                self.read();
            }
        }));
}

std::optional<std::string> HelperSteps::helperFile(const std::string& sessionTranscript,
                                                   const std::string& callID) {
    // For "/a/s1.jsonl" this is "/a/s1/subagents": the extension goes and the rest of the path
    // becomes a folder.
    const fs::path folder = fs::path(sessionTranscript).replace_extension() / "subagents";
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    // A folder that is missing or cannot be opened counts as no helper found.
    if (error) {
        return std::nullopt;
    }
    for (const fs::directory_entry& item : listing) {
        const std::string name = item.path().filename().string();
        // A pipe or a folder under a description's name is nothing to read.
        if (!item.is_regular_file(error)) {
            continue;
        }
        // The name must be longer than the suffix, so a bare ".meta.json", which would leave no
        // name for the transcript, is passed over.
        if (name.size() <= descriptionSuffix.size() || !name.ends_with(descriptionSuffix)) {
            continue;
        }
        const std::optional<std::string> text = contents(item.path());
        if (!text) {
            continue;
        }
        const std::optional<nlohmann::json> description = LineJSON::parseObject(*text);
        if (!description) {
            continue;
        }
        const std::string* toolUseID =
            LineJSON::string(LineJSON::member(&*description, "toolUseId"));
        if (toolUseID == nullptr || *toolUseID != callID) {
            continue;
        }
        // "agent-7.meta.json" has 17 characters; dropping the suffix's 10 leaves "agent-7", so the
        // transcript is "agent-7.jsonl".
        const fs::path transcript =
            folder / (name.substr(0, name.size() - descriptionSuffix.size()) + ".jsonl");
        // The first description that matches the call settles the search: without its transcript,
        // no further descriptions are tried.
        if (!fs::exists(transcript, error)) {
            return std::nullopt;
        }
        return transcript.string();
    }
    return std::nullopt;
}

std::optional<std::vector<ConversationEntry>> HelperSteps::steps(
    const std::string& sessionTranscript, const std::string& callID) {
    const std::optional<std::string> file = helperFile(sessionTranscript, callID);
    if (!file) {
        return std::nullopt;
    }
    TranscriptPager pager(std::make_shared<LocalTranscriptFile>(*file),
                          std::make_shared<ClaudeConversationReader>(true), false, lineLimit);
    std::vector<ConversationEntry> entries;
    // A transcript that is found but does not open as ready skips the loop and gives an empty
    // list, which differs from the nothing returned when no file was found.
    if (pager.open().kind == TranscriptPager::Opening::Kind::ready) {
        while (entries.size() < keptEntries) {
            TranscriptPager::Page page = pager.olderPage(keptEntries, pageBytes);
            // Paging runs from the newest entries backwards, so each page goes in front of those
            // already collected to keep the list oldest first.
            entries.insert(entries.begin(), std::make_move_iterator(page.entries.begin()),
                           std::make_move_iterator(page.entries.end()));
            // A failing read would fail again at once: show what was read.
            if (page.reachedStart || page.failed) {
                break;
            }
        }
    }
    pager.close();
    // The last page can overshoot, since every page is asked for the full count: 100 entries plus
    // a page of 50 make 150, and the oldest 30 are dropped to leave 120.
    if (entries.size() > keptEntries) {
        entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(keptEntries));
    }
    return entries;
}

}  // namespace brimlatch
