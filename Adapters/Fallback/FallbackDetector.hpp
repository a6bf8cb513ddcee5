// Finds coding agents that report nothing through hooks: every 15 seconds it
// lists the processes that run on a terminal and recognises agents by their
// command lines, and it recognises agent desktop applications among the
// running applications. The process list and the applications' title readers
// are read off the main thread; the findings are handed back on it, where
// each becomes a detected card in the session store, refreshed while it is
// found and removed at the first scan that no longer finds it. For aider it
// also follows the chat history, so that the card shows what aider does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Agents/AgentSignature.hpp"
#include "Core/Agents/AppSignature.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "Platform/Desktop/RunningApplications.hpp"
#include "Platform/Processes/ProcessTable.hpp"

namespace brimlatch {

class SerialQueue;
class SessionStore;
class TranscriptTailer;
struct TranscriptSnapshot;

class FallbackDetector {
  public:
    /// One recognised agent process; at most one per terminal.
    struct DetectedProcess {
        int32_t pid = 0;
        /// The controlling terminal as `ps -o tty=` names it ("pts/3").
        std::string tty;
        /// The display name of the signature that recognised it.
        std::string brand;
        friend bool operator==(const DetectedProcess&, const DetectedProcess&) = default;
    };

    /// One recognised agent application; at most one per signature.
    struct DetectedApp {
        /// The `match` token of the signature that recognised it.
        std::string id;
        int32_t pid = 0;
        /// As the application reports it, in its own case.
        std::optional<std::string> bundleID;
        /// The application's own name, else the signature's display name.
        std::string name;
        std::string displayName;
        std::function<std::optional<std::string>()> titleReader;
    };

    /// The titles read for the applications, by DetectedApp::id.
    using AppTitles = std::map<std::string, std::string>;
    /// What a scan hands on, on the main actor.
    using Apply =
        std::function<void(const std::vector<DetectedProcess>& processes,
                           const std::vector<DetectedApp>& apps, const AppTitles& appTitles)>;
    /// Lists the agent processes; blocks, so it runs off the main thread.
    using ProcessScanner = std::function<std::vector<DetectedProcess>()>;
    /// The resolved script or program path of a process's command line.
    using RealPathReader =
        std::function<std::optional<std::string>(std::string_view command, int32_t pid)>;

    static constexpr Duration scanInterval = std::chrono::seconds(15);
    static constexpr const char* queueLabel = "app.brimlatch.fallback";

    /// Nothing runs until start(); detected cards go to `store`, which must
    /// outlive the detector. `scanner` is scanProcesses unless a test gives
    /// another.
    FallbackDetector(SessionStore& store, std::shared_ptr<RunningApplications> applications,
                     ProcessScanner scanner = &FallbackDetector::scanProcesses);
    /// The scan cycle alone: findings go to `apply` instead of becoming cards.
    FallbackDetector(std::shared_ptr<RunningApplications> applications, Apply apply,
                     ProcessScanner scanner = &FallbackDetector::scanProcesses);
    /// Waits for a scan under way off the main thread; its findings are dropped.
    ~FallbackDetector();
    FallbackDetector(const FallbackDetector&) = delete;
    FallbackDetector& operator=(const FallbackDetector&) = delete;

    /// Main actor: one scan now, then one every 15 seconds.
    void start();
    /// Main actor: no further scans, and every aider history follower stops.
    /// A scan under way still hands on its findings.
    void stop();
    /// True from the start of a scan until its findings are handed on.
    bool isScanning() const { return scanning_; }

    /// The agent processes on terminals, from one reading of the process table.
    static std::vector<DetectedProcess> scanProcesses();
    /// The agent processes among processes on terminals, in the table's
    /// order, the first per terminal.
    static std::vector<DetectedProcess> processes(
        const std::vector<ProcessTable::TerminalProcess>& table, const RealPathReader& realPath);
    /// The same for the text `ps -o pid=,tty=,command=` prints.
    static std::vector<DetectedProcess> processes(std::string_view listing,
                                                  const RealPathReader& realPath);
    /// The first catalogue signature the command line matches; `realPath` is
    /// asked at most once.
    static std::optional<AgentSignature> signature(std::string_view command,
                                                   const AgentSignature::RealPath& realPath);
    /// The script an interpreter runs with its links resolved, else the
    /// executable the kernel reports for the process.
    static std::optional<std::string> realPath(std::string_view command, int32_t pid);
    /// The recognised agent applications among the regular ones, the first
    /// per signature.
    static std::vector<DetectedApp> runningApps(
        const std::vector<RunningApplication>& applications);
    /// Antigravity (with its title reader), then the catalogue's applications.
    static const std::vector<AppSignature>& appSignatures();

    // Detected cards.

    /// The brand of the catalogue's aider signature: only its cards follow a
    /// chat history.
    static constexpr const char* aiderBrand = "aider";
    /// Characters of the card's activity line taken from aider's history.
    static constexpr std::size_t activityLimit = 120;

    /// Where aider keeps its chat history, whether or not the file exists:
    /// the "--chat-history-file" option (the last one given), else
    /// AIDER_CHAT_HISTORY_FILE, else ".aider.chat.history.md" in the nearest
    /// folder from `cwd` up that holds ".git", else in `cwd`.
    static std::string aiderHistory(const std::string& cwd,
                                    const std::vector<std::string>& arguments,
                                    const std::map<std::string, std::string>& environment,
                                    const std::function<bool(const std::string&)>& exists);
    /// A process's current working folder, or "unknown".
    static std::string workingFolder(int32_t pid);
    /// The aider history followers, by card identifier.
    const std::map<std::string, std::unique_ptr<TranscriptTailer>>& transcriptTailers() const {
        return transcriptTailers_;
    }

  private:
    void scan();
    void scheduleTimer();
    void apply(const std::vector<DetectedProcess>& processes, const std::vector<DetectedApp>& apps,
               const AppTitles& appTitles);
    void startTranscriptTailIfNeeded(const std::string& sessionID, const DetectedProcess& process);
    void applyAiderSnapshot(const TranscriptSnapshot& snapshot, const std::string& sessionID);

    SessionStore* store_ = nullptr;
    std::map<std::string, std::unique_ptr<TranscriptTailer>> transcriptTailers_;
    std::shared_ptr<RunningApplications> applications_;
    Apply apply_;
    ProcessScanner scanner_;
    TimerHandle timer_;
    bool scanning_ = false;
    std::unique_ptr<SerialQueue> queue_;
    /// Last, so destroyed first: late findings find no detector.
    WeakSelf<FallbackDetector> self_{this};
};

}  // namespace brimlatch
