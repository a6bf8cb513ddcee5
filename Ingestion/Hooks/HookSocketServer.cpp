#include "Ingestion/Hooks/HookSocketServer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <locale>
#include <sstream>
#include <utility>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Runtime/MainThread.hpp"
#include "Core/Text/Unicode.hpp"
#include "Ingestion/Sockets/UnixSocketConnection.hpp"
#include "Shared/Files/AtomicWrite.hpp"
#include "Shared/Text/Diagnostics.hpp"

namespace brimlatch {

namespace {

/// How long a helper may take to drain its decision bytes; the socket queue
/// goes on meanwhile, and a helper that stopped reading is closed after it.
constexpr auto decisionWriteDeadline = std::chrono::seconds(5);
/// A helper that has seen no lease byte for this long has given up waiting
/// (its own read time-out is 10 s).
constexpr auto lapsedAfter = std::chrono::milliseconds(9500);
/// Owner and group may not read the others' hooks; the socket needs no
/// execute bit to be connected to.
constexpr mode_t socketFileMode = 0600;
constexpr std::size_t quotedPayloadBytes = 200;
/// A connection not finished this long after it was accepted stops counting
/// toward the connections being read, whatever it sent: helpers write their
/// whole envelope at once, and peers that stall, silent or after a first
/// byte, must not keep live ones waiting in the backlog. It is still read,
/// and still dropped at the read time-out.
constexpr auto unfinishedAfter = std::chrono::seconds(1);

Instant systemUptime() {
    return std::chrono::steady_clock::now();
}

std::string number(double value) {
    std::ostringstream text;
    text.imbue(std::locale::classic());  // a full stop whatever locale the process runs in
    text << value;                       // 10 → "10", 0.5 → "0.5"
    return text.str();
}

std::string quotedPayload(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, quotedPayloadBytes);
    return unicode::isValidUTF8(head) ? std::string(head) : std::string("<binary>");
}

/// When a held decision's last lease byte went out, kept on the socket queue.
struct LeaseClock {
    HookSocketServer::Uptime uptime;
    Instant lastRenewal;
};

}  // namespace

/// Reads accepted connections on the socket queue. Every member is touched
/// on that queue only.
class HookIntake : public std::enable_shared_from_this<HookIntake> {
  public:
    using Deliver =
        std::function<void(HookEvent event, std::shared_ptr<UnixSocketConnection> connection)>;

    struct Read {
        std::string bytes;
        std::optional<std::string> cutOff;
        bool ended = false;
        /// Counts toward the connections being read.
        bool counted = true;
    };

    HookIntake(std::weak_ptr<SerialQueue> queue, HookSocketServer::Limits limits)
        : queue_(std::move(queue)), limits_(limits) {}

    Deliver deliver;
    /// Paused while `connections` are being read, so that the kernel's
    /// backlog holds the next callers instead of their being refused.
    std::weak_ptr<UnixSocketListener> listener;

    void accept(int fd) {
        auto queue = queue_.lock();
        if (!queue) {
            ::close(fd);  // winding down
            return;
        }
        if (reading_ >= limits_.connections) {
            // Only when nobody paused the listener in time.
            diagnostic("hook: refused a connection, " + std::to_string(reading_) +
                       " are still being read");
            ::close(fd);
            return;
        }
        if (++reading_ == limits_.connections) {
            if (auto live = listener.lock()) {
                diagnostic("hook: paused accepting, " + std::to_string(reading_) +
                           " are still being read");
                live->pauseAccepting();
            }
        }
        auto connection = std::make_shared<UnixSocketConnection>(fd, queue);
        auto read = std::make_shared<Read>();
        std::weak_ptr<UnixSocketConnection> weakConnection = connection;
        const Duration timeout = limits_.readTimeout;
        queue->asyncAfter(timeout, [read, weakConnection, timeout] {
            auto connection = weakConnection.lock();
            if (!read->ended && connection) {
                read->cutOff = "no whole event within " +
                               number(std::chrono::duration<double>(timeout).count()) + " s";
                connection->close();
            }
        });
        auto self = shared_from_this();
        queue->asyncAfter(unfinishedAfter, [self, read] {
            if (!read->ended && read->counted) {
                self->stopCounting(*read);
            }
        });
        connection->startReading(
            [self, read, weakConnection](std::string_view chunk) {
                read->bytes.append(chunk);
                if (read->bytes.size() > self->limits_.payloadBytes && !read->cutOff) {
                    read->cutOff =
                        "more than " + std::to_string(self->limits_.payloadBytes) + " bytes";
                    if (auto connection = weakConnection.lock()) {
                        connection->close();
                    }
                }
            },
            [self, read, connection] {
                read->ended = true;
                if (read->counted) {
                    self->stopCounting(*read);
                }
                if (read->cutOff) {
                    diagnostic("hook: dropped a connection: " + *read->cutOff);
                    // The time-out step still holds the read for up to 10 s;
                    // what a dropped sender wrote must not stay with it.
                    std::string().swap(read->bytes);
                    connection->close();
                } else {
                    self->finish(std::move(read->bytes), connection);
                }
            });
    }

  private:
    void stopCounting(Read& read) {
        read.counted = false;
        if (reading_-- == limits_.connections) {
            if (auto live = listener.lock()) {
                live->resumeAccepting();
            }
        }
    }

    void finish(std::string bytes, const std::shared_ptr<UnixSocketConnection>& connection) {
        if (bytes.empty()) {
            connection->close();
            return;
        }
        auto event = HookEvent::parse(bytes);
        if (!event) {
            diagnostic("hook: unparsed payload " + quotedPayload(bytes));
            connection->close();
            return;
        }
        if (event->name == HookEvent::Name::permissionRequest && event->decisionID) {
            if (deliver) {
                deliver(std::move(*event), connection);
            } else {
                connection->close();
            }
            return;
        }
        // A decide-marked envelope of any other event is answered by this
        // close alone: its helper prints nothing.
        connection->close();
        if (deliver) {
            deliver(std::move(*event), nullptr);
        }
    }

    // Weak: the intake lives as long as its connections' readers, and must
    // not keep the queue from winding down once the server is gone.
    std::weak_ptr<SerialQueue> queue_;
    HookSocketServer::Limits limits_;
    std::size_t reading_ = 0;
};

HookSocketServer::HookSocketServer(std::string socketPath, Limits limits,
                                   std::shared_ptr<HoldActivityProvider> activities, Uptime uptime,
                                   EventHandler onEvent, DecisionHandler onDecision)
    : socketPath_(std::move(socketPath)),
      onEvent_(std::move(onEvent)),
      onDecision_(std::move(onDecision)),
      activities_(std::move(activities)),
      uptime_(uptime ? std::move(uptime) : Uptime(systemUptime)) {
    queue_ = std::make_shared<SerialQueue>(queueLabel, uptime_);
    listener_ = std::make_shared<UnixSocketListener>(socketPath_, queue_, 128);
    intake_ = std::make_shared<HookIntake>(queue_, limits);
}

HookSocketServer::~HookSocketServer() {
    // The intake may still be reading; it must not hand anything to a server
    // that is gone (hand() finds it gone and closes the connection).
    listener_.reset();
}

void HookSocketServer::start() {
    const std::filesystem::path folder = std::filesystem::path(socketPath_).parent_path();
    std::error_code ignored;
    createPrivateFolders(folder, ignored);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);

    std::weak_ptr<HookSocketServer> weakSelf = weak_from_this();
    std::weak_ptr<SerialQueue> weakQueue = queue_;
    auto uptime = uptime_;
    queue_->sync([&] {
        intake_->listener = listener_;
        intake_->deliver = [weakSelf, weakQueue, uptime](
                               HookEvent event, std::shared_ptr<UnixSocketConnection> connection) {
            auto queue = weakQueue.lock();
            if (!queue) {
                if (connection) {
                    connection->close();  // winding down: nobody will answer
                }
                return;
            }
            hand(std::move(event), std::move(connection), std::move(queue), uptime, weakSelf);
        };
    });
    std::weak_ptr<HookIntake> intake = intake_;
    listener_->start(socketFileMode, [intake](int fd) {
        if (auto live = intake.lock()) {
            live->accept(fd);
        } else {
            ::close(fd);
        }
    });
}

void HookSocketServer::hand(HookEvent event, std::shared_ptr<UnixSocketConnection> connection,
                            std::shared_ptr<SerialQueue> queue, const Uptime& uptime,
                            std::weak_ptr<HookSocketServer> to) {
    auto clock = std::make_shared<LeaseClock>(LeaseClock{uptime, uptime()});
    // On the socket queue: the main actor may already be gone (the
    // application is quitting), and then the event is dropped and its
    // helper let go.
    const bool posted = MainThread::postIfPresent(
        [to, event = std::move(event), connection, queue, clock]() mutable {
            auto server = to.lock();
            if (!server) {
                if (connection) {
                    queue->async([connection] { connection->close(); });
                }
                return;
            }
            if (!connection) {
                if (server->onEvent_) {
                    server->onEvent_(event);
                }
                return;
            }
            PendingDecision::Sink sink = [queue, connection](std::optional<std::string> bytes) {
                queue->async([connection, bytes = std::move(bytes)]() mutable {
                    if (bytes) {
                        connection->writeThenClose(std::move(*bytes), decisionWriteDeadline);
                    } else {
                        connection->close();
                    }
                });
            };
            auto decision =
                std::make_shared<PendingDecision>(std::move(event), currentDate(), std::move(sink));
            decision->lease = [queue, connection, clock] {
                queue->async([connection, clock] {
                    // A lease that does not fit is skipped: the helper has not
                    // even read the earlier ones, and waiting would hold up
                    // every other helper's intake.
                    if (connection->writeWithoutWaiting(std::string_view(&leaseByte, 1))) {
                        clock->lastRenewal = clock->uptime();
                    }
                });
            };
            // The helper's first lease byte goes out before anything else.
            if (decision->isOpen() && decision->lease) {
                decision->lease();
            }
            server->held_.push_back(WeakDecision{decision});
            std::weak_ptr<HookSocketServer> weakServer = server;
            decision->onClosed = [weakServer] {
                if (auto live = weakServer.lock()) {
                    live->syncHoldActivity();
                }
            };
            server->syncHoldActivity();
            std::weak_ptr<PendingDecision> weakDecision = decision;
            queue->async([connection, clock, weakDecision] {
                connection->watchForPeerGone([clock, weakDecision] {
                    const bool lapsed = clock->uptime() - clock->lastRenewal >= lapsedAfter;
                    MainThread::postIfPresent([weakDecision, lapsed] {
                        auto decision = weakDecision.lock();
                        if (!decision || !decision->isOpen()) {
                            return;
                        }
                        diagnostic("hook: the helper holding " +
                                   decision->event.decisionID.value_or("a request") +
                                   " went away unanswered" + (lapsed ? ", its lease lapsed" : ""));
                        decision->noteHookGone(lapsed);
                    });
                });
            });
            if (server->onDecision_) {
                server->onDecision_(decision);
            }
        });
    if (!posted && connection) {
        connection->close();
    }
}

void HookSocketServer::renewLeases() {
    MainThread::assertOnMainThread();
    std::erase_if(held_, [](const WeakDecision& entry) {
        auto decision = entry.decision.lock();
        return !decision || !decision->isOpen();
    });
    syncHoldActivity();
    for (const WeakDecision& entry : held_) {
        if (auto decision = entry.decision.lock();
            decision && decision->isOpen() && decision->lease) {
            decision->lease();
        }
    }
}

void HookSocketServer::syncHoldActivity() {
    MainThread::assertOnMainThread();
    bool anyOpen = false;
    for (const WeakDecision& entry : held_) {
        if (auto decision = entry.decision.lock(); decision && decision->isOpen()) {
            anyOpen = true;
            break;
        }
    }
    if (anyOpen) {
        if (!holdActivity_ && activities_) {
            holdActivity_ = activities_->begin(
                HoldActivityOptions::userInitiatedAllowingIdleSystemSleep, holdReason);
        }
    } else if (holdActivity_) {
        if (activities_) {
            activities_->end(*holdActivity_);
        }
        holdActivity_.reset();
    }
}

}  // namespace brimlatch
