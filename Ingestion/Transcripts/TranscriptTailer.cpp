/*
 * Follows a growing file: it folds new bytes into a snapshot on a serial queue and hands copies of
 * that snapshot to the main actor. openAndWatch opens the file, sets an inotify watch and reads;
 * after that handleEvents either reads on or, when the file is gone, closes it and schedules a
 * reopening. Each field of State belongs to the main actor or to the queue, and the atomic
 * stopRequested is written by one and read by the other. Work that crosses between them holds the
 * state weakly, so pending work does not keep it alive.
 */
#include "Ingestion/Transcripts/TranscriptTailer.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Runtime/SerialQueue.hpp"
#include "Core/Session/SaturatingCount.hpp"
#include "Core/Text/PathText.hpp"
#include "Ingestion/Transcripts/TranscriptRecord.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

// The tailer's own descriptor keeps an unlinked file's inode alive, so IN_DELETE_SELF does not
// arrive while the file is open; IN_ATTRIB reports the changed link count.
constexpr std::uint32_t watchedEvents = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Keeps the fraction: 100 seconds and 500000000 nanoseconds give 100.5.
std::optional<Date> modificationDate(const struct stat& status) {
    return Date::fromUnixSeconds(static_cast<double>(status.st_mtim.tv_sec) +
                                 static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

std::optional<Date> modificationDate(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return modificationDate(status);
}

}  // namespace

// Must be owned by a shared_ptr before any work runs, since weak_from_this gives an empty pointer
// otherwise and the callbacks would do nothing.
struct TranscriptTailer::State : std::enable_shared_from_this<State> {
    State(std::string url, TranscriptFold fold, OpenRetry openRetry, OnUpdate onUpdate)
        : url(std::move(url)),
          onUpdate(std::move(onUpdate)),
          fold(std::move(fold)),
          openRetry(openRetry) {}

    // The inotify descriptor outlives stopOnQueue, which cancels the source reading it, and is
    // closed here.
    ~State() {
        closeFile();
        if (notifyFD >= 0) {
            ::close(notifyFD);
        }
    }

    const std::string url;
    // Not owned. The tailer sets it before queueing the first work and frees the queue after
    // stop().
    SerialQueue* queue = nullptr;

    // Main actor only.
    OnUpdate onUpdate;
    bool hasGivenUp = false;
    bool stoppedOnMain = false;
    TimerHandle pendingTimer;

    // Set by stop() at once, so that work already queued opens nothing more.
    std::atomic<bool> stopRequested{false};

    // Queue only.
    int fileDescriptor = -1;
    // Created once and kept across reopenings, while the watch is replaced each time. A value of
    // -1 means none, for all three numbers.
    int notifyFD = -1;
    int watch = -1;
    std::shared_ptr<SerialQueue::Source> source;
    // The next byte to read. A file size below it means the file was cut short.
    std::uint64_t offset = 0;
    TranscriptFold fold;
    OpenRetry openRetry;
    // Failed openings in a row; a success sets it back to zero.
    std::int64_t openAttempts = 0;
    bool stopped = false;

    std::string fileName() const { return PathText::lastPathComponent(url); }

    // Runs `work` on the queue `seconds` from now. The delay is kept on the
    // main actor's clock, which owns every timer of the application.
    void runAfter(Duration delay, std::function<void(State&)> work) {
        std::weak_ptr<State> weak = weak_from_this();
        MainThread::postIfPresent([weak, delay, work = std::move(work)]() mutable {
            auto self = weak.lock();
            if (!self || self->stoppedOnMain) {
                return;
            }
            // stop() cancels the timer through this handle, on the actor that also sets it.
            self->pendingTimer = MainActor::current().after(
                std::max(delay, Duration::zero()), [weak, work = std::move(work)]() mutable {
                    auto self = weak.lock();
                    if (!self || self->stoppedOnMain) {
                        return;
                    }
                    // The stoppedOnMain check guards this use of the queue: the destructor sets
                    // the flag through stop() before it frees the queue.
                    self->queue->async([weak, work = std::move(work)] {
                        if (auto self = weak.lock()) {
                            work(*self);
                        }
                    });
                });
        });
    }

    // May be called again without harm, as both numbers return to -1. Clearing the watch also
    // makes handleEvents pass over events still buffered for it.
    void closeFile() {
        if (watch >= 0 && notifyFD >= 0) {
            ::inotify_rm_watch(notifyFD, watch);
        }
        watch = -1;
        if (fileDescriptor >= 0) {
            ::close(fileDescriptor);
            fileDescriptor = -1;
        }
    }

    // The first opening may start near the end of a large file, while a reopening starts over at
    // byte 0. The flag travels through the retries, so a file that appears late still gets its
    // first opening.
    void openAndWatch(bool initial) {
        if (stopped || stopRequested.load()) {
            return;
        }
        // O_NONBLOCK keeps the queue from hanging if the path is a FIFO that has no writer.
        const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            openAttempts = saturatingSum(openAttempts, 1);
            // With three attempts allowed, the first two failures schedule a retry and the third
            // gives up.
            if (openAttempts < openRetry.attempts) {
                runAfter(openRetry.interval,
                         [initial](State& self) { self.openAndWatch(initial); });
            } else {
                diagnostic("tailer: giving up on " + fileName());
                std::weak_ptr<State> weak = weak_from_this();
                MainThread::postIfPresent([weak] {
                    if (auto self = weak.lock()) {
                        self->hasGivenUp = true;
                    }
                });
            }
            return;
        }
        fileDescriptor = fd;
        openAttempts = 0;
        // Watching starts before reading, so bytes appended during the read raise an event instead
        // of going unnoticed.
        startWatching();
        if (initial) {
            struct stat status {};
            if (::stat(url.c_str(), &status) == 0) {
                fold.snapshot.fileModifiedAt = modificationDate(status);
                const auto size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
                // A file 500 bytes larger than the window is read from byte 500, which may fall
                // inside a line. A file that fits the window is read whole.
                offset = size > initialWindow ? size - initialWindow : 0;
                if (size > initialWindow) {
                    fold.forgetPartialLine();
                }
            } else {
                fold.snapshot.fileModifiedAt.reset();
                offset = 0;
            }
        } else {
            startOver();
        }
        readNewData();
        if (fileDescriptor >= 0 && isReplaced()) {
            // Another file took the path between opening and watching.
            fileGone();
        }
    }

    // A failure is reported but does not stop the caller, which still reads what the file holds
    // now.
    void startWatching() {
        if (notifyFD < 0) {
            notifyFD = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (notifyFD < 0) {
                diagnostic("tailer: cannot watch " + fileName() + ": " + std::strerror(errno));
                return;
            }
            // The state owns the source, so a strong pointer in its handler would form a cycle and
            // keep both alive.
            std::weak_ptr<State> weak = weak_from_this();
            source = queue->makeReadSource(notifyFD, [weak] {
                if (auto self = weak.lock()) {
                    self->handleEvents();
                }
            });
            source->resume();
        }
        // The watch goes by path, not by descriptor, so it may land on a newer file than the one
        // opened; openAndWatch checks for that after its first read.
        watch = ::inotify_add_watch(notifyFD, url.c_str(), watchedEvents);
        if (watch < 0) {
            diagnostic("tailer: cannot watch " + fileName() + ": " + std::strerror(errno));
        }
    }

    // The open file is no longer the one at the path: unlinked, or another
    // file stands there now.
    bool isReplaced() const {
        struct stat open {};
        struct stat named {};
        // A status that cannot be read counts as replaced, which leads to a reopening.
        if (::fstat(fileDescriptor, &open) != 0) {
            return true;
        }
        if (open.st_nlink == 0 || ::stat(url.c_str(), &named) != 0) {
            return true;
        }
        // Inode numbers are unique within one device, so both must match.
        return open.st_ino != named.st_ino || open.st_dev != named.st_dev;
    }

    // Drains every waiting event first and acts once afterwards, so a burst of writes leads to one
    // read. A file that is gone takes precedence over new data.
    void handleEvents() {
        alignas(inotify_event) char buffer[4096];
        bool modified = false;
        bool gone = false;
        bool attributes = false;
        for (;;) {
            const ssize_t got = ::read(notifyFD, buffer, sizeof buffer);
            // The descriptor does not block, so an empty queue of events ends the loop with an
            // error result.
            if (got <= 0) {
                break;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // Events vary in length: a fixed header, then len bytes of name. The position
                // moves on before the check below, or a skipped event would be read forever.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->wd != watch || watch < 0) {
                    continue;  // a watch already given up
                }
                // The kernel sends IN_IGNORED when it removes a watch by itself, after which no
                // more events would come.
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    gone = true;
                }
                attributes = attributes || (event->mask & IN_ATTRIB);
                modified = modified || (event->mask & IN_MODIFY);
            }
        }
        // Comes after the draining, since events left unread would keep the descriptor readable.
        if (fileDescriptor < 0 || stopped || stopRequested.load()) {
            return;
        }
        // An unlink or a rename over the file reports only a changed link count.
        if (gone || (attributes && isReplaced())) {
            fileGone();
        } else if (modified || attributes) {
            readNewData();
        }
    }

    // The snapshot stays as it is during the delay; startOver replaces it once the file opens
    // again.
    void fileGone() {
        closeFile();
        runAfter(reopenDelay, [](State& self) { self.openAndWatch(false); });
    }

    // Everything resets except the generation, which goes from 2 to 3, say, so the owner can tell
    // a restart from new lines.
    void startOver() {
        TranscriptSnapshot fresh;
        fresh.generation = saturatingSum(fold.snapshot.generation, 1);
        fresh.fileModifiedAt = modificationDate(url);
        fold.snapshot = std::move(fresh);
        fold.forgetPartialLine();
        offset = 0;
    }

    void readNewData() {
        if (fileDescriptor < 0) {
            return;
        }
        struct stat status {};
        // With 500 bytes already read, a size of 300 means the file was truncated, and the old
        // position is no longer of use.
        if (::fstat(fileDescriptor, &status) == 0 &&
            static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0)) < offset) {
            diagnostic("tailer: " + fileName() + " shrank, reading it again");
            startOver();
        }
        // Each chunk is folded as it arrives, so a large file never sits in
        // memory whole; the owner still gets one snapshot per read.
        bool changed = false;
        std::string chunk(chunkSize, '\0');
        for (;;) {
            const ssize_t got =
                ::pread(fileDescriptor, chunk.data(), chunk.size(), static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // The end of the file and a read error both stop here with the offset kept, so the
            // next event goes on from the same byte.
            if (got <= 0) {
                break;
            }
            offset += static_cast<std::uint64_t>(got);
            // consume must stand on the left: after a first change, the short circuit would
            // otherwise leave the later chunks unfolded.
            changed = fold.consume(std::string_view(chunk.data(), static_cast<std::size_t>(got))) ||
                      changed;
        }
        if (!changed) {
            return;
        }
        std::weak_ptr<State> weak = weak_from_this();
        // The closure takes a copy, so the main actor never touches the fold that the queue goes
        // on changing.
        MainThread::postIfPresent([weak, snapshot = fold.snapshot] {
            if (auto self = weak.lock(); self && self->onUpdate) {
                self->onUpdate(snapshot);
            }
        });
    }

    // Runs on the queue because the source, the descriptor and the watch belong to it.
    void stopOnQueue() {
        stopped = true;
        if (source) {
            source->cancel();
            source.reset();
        }
        closeFile();
    }
};

TranscriptTailer::TranscriptTailer(std::string url, TranscriptFold::Parse parse,
                                   TranscriptFold::TurnClock turnClock, OpenRetry openRetry,
                                   OnUpdate onUpdate)
    : TranscriptTailer(TranscriptFold(std::move(parse), std::move(turnClock)), std::move(url),
                       openRetry, std::move(onUpdate)) {}

TranscriptTailer::TranscriptTailer(std::string url, TranscriptFold::Read read, OpenRetry openRetry,
                                   OnUpdate onUpdate)
    : TranscriptTailer(TranscriptFold(std::move(read)), std::move(url), openRetry,
                       std::move(onUpdate)) {}

// Both public forms end here, whether the fold was given a parser with a separate clock or one
// combined reader.
TranscriptTailer::TranscriptTailer(TranscriptFold fold, std::string url, OpenRetry openRetry,
                                   OnUpdate onUpdate)
    : state_(
          std::make_shared<State>(std::move(url), std::move(fold), openRetry, std::move(onUpdate))),
      queue_(std::make_unique<SerialQueue>("app.brimlatch.tailer")) {
    // Must come before the first async call, as the queued work uses this pointer to create its
    // source.
    state_->queue = queue_.get();
    std::weak_ptr<State> weak = state_;
    queue_->async([weak] {
        if (auto self = weak.lock()) {
            self->openAndWatch(true);
        }
    });
}

TranscriptTailer::~TranscriptTailer() {
    stop();
    // Joins the queue after the work already queued (the stop among it), so
    // nothing on the queue holds the state once this returns.
    queue_.reset();
}

const std::string& TranscriptTailer::url() const {
    return state_->url;
}

// A second call returns at once, so an explicit stop followed by destruction is fine.
void TranscriptTailer::stop() {
    if (state_->stoppedOnMain) {
        return;
    }
    state_->stoppedOnMain = true;
    state_->stopRequested.store(true);
    // Prevents a waiting retry or reopening from firing; one already passed to the queue is held
    // back by stopRequested.
    state_->pendingTimer.cancel();
    std::weak_ptr<State> weak = state_;
    queue_->async([weak] {
        if (auto self = weak.lock()) {
            self->stopOnQueue();
        }
    });
}

bool TranscriptTailer::hasGivenUp() const {
    return state_->hasGivenUp;
}

#ifdef BRIMLATCH_TESTING
void TranscriptTailer::settleForTesting() {
    // Readiness signalled before the first round is dispatched by the queue
    // before it runs the second round's work.
    queue_->sync([] {});
    queue_->sync([] {});
}
#endif

}  // namespace brimlatch
