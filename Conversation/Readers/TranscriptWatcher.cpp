/*
 * Turns inotify events for one file into `changed` and `removed` calls on the main thread. `watch`
 * ties a descriptor to a read source on a private queue; the handler there drains the descriptor,
 * boils the batch down to one event and posts it. The posted call runs only while the watcher
 * still exists. The watch follows the file's inode, so a new file at the same path needs a new
 * watcher.
 */
#include "Conversation/Readers/TranscriptWatcher.hpp"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Core/Runtime/MainThread.hpp"
#include "Core/Runtime/SerialQueue.hpp"

namespace brimlatch {

namespace {

// Unlinking a file that is still open (the pager holds it) reports only its
// attributes changing; moving it away or its last link going is reported
// outright.
constexpr std::uint32_t watchedEvents = IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

std::optional<ino_t> inodeAt(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return status.st_ino;
}

}  // namespace

std::unique_ptr<TranscriptWatcher> TranscriptWatcher::watch(const std::string& path,
                                                            OnEvent onEvent) {
    const std::optional<ino_t> inode = inodeAt(path);
    if (!inode) {
        return nullptr;
    }
    const int notifyFD = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notifyFD < 0) {
        return nullptr;
    }
    if (::inotify_add_watch(notifyFD, path.c_str(), watchedEvents) < 0) {
        ::close(notifyFD);
        return nullptr;
    }
    std::unique_ptr<TranscriptWatcher> watcher(new TranscriptWatcher());
    watcher->alive_ = std::make_shared<bool>(true);
    watcher->queue_ = std::make_unique<SerialQueue>("app.brimlatch.conversation.watch");
    std::weak_ptr<bool> alive = watcher->alive_;
    // Only the watcher owns `alive_`; the posted call holds a weak reference and checks it on the
    // main thread, where the watcher is also destroyed, so the two cannot overlap.
    auto deliver = [alive, onEvent = std::move(onEvent)](Event event) {
        MainThread::postIfPresent([alive, onEvent, event] {
            if (alive.lock()) {
                onEvent(event);
            }
        });
    };
    auto handler = [notifyFD, path, inode = *inode, deliver] {
        alignas(inotify_event) char buffer[4096];
        bool changed = false;
        bool removed = false;
        // The descriptor does not block, so reading goes on until nothing is left. Events vary in
        // length: each is a header followed by `len` bytes of name, and the step must cover both.
        for (;;) {
            const ssize_t length = ::read(notifyFD, buffer, sizeof buffer);
            if (length <= 0) {
                break;
            }
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    removed = true;
                } else if (event->mask & IN_ATTRIB) {
                    // A change of permissions leaves the inode as it was and is ignored. A path
                    // that is gone yields no inode, which also compares as different and counts as
                    // removal.
                    removed = removed || inodeAt(path) != inode;
                } else if (event->mask & IN_MODIFY) {
                    changed = true;
                }
            }
        }
        // Removal outranks any write in the same batch.
        if (removed) {
            deliver(Event::removed);
        } else if (changed) {
            deliver(Event::changed);
        }
    };
    auto source = watcher->queue_->makeReadSource(notifyFD, std::move(handler),
                                                  [notifyFD] { ::close(notifyFD); });
    watcher->queue_->async([source] { source->resume(); });
    // The source lives as long as the queue; destroying the queue cancels it
    // and so closes the descriptor.
    return watcher;
}

TranscriptWatcher::~TranscriptWatcher() {
    // Expires first, so that events already posted to the main thread find it gone and do nothing.
    alive_.reset();
    queue_.reset();
}

}  // namespace brimlatch
