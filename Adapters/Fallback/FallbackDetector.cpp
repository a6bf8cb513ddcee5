#include "Adapters/Fallback/FallbackDetector.hpp"

#include <cassert>

#include "Core/Runtime/MainActor.hpp"
#include "Core/Runtime/SerialQueue.hpp"
#include "Ingestion/Transcripts/TranscriptTailer.hpp"

namespace brimlatch {

FallbackDetector::FallbackDetector(SessionStore& store,
                                   std::shared_ptr<RunningApplications> applications,
                                   ProcessScanner scanner)
    : FallbackDetector(std::move(applications), Apply{}, std::move(scanner)) {
    store_ = &store;
    // Called only through the detector itself, so `this` is alive.
    apply_ = [this](const auto& processes, const auto& apps, const auto& appTitles) {
        apply(processes, apps, appTitles);
    };
}

FallbackDetector::FallbackDetector(std::shared_ptr<RunningApplications> applications, Apply apply,
                                   ProcessScanner scanner)
    : applications_(std::move(applications)),
      apply_(std::move(apply)),
      scanner_(std::move(scanner)),
      queue_(std::make_unique<SerialQueue>(queueLabel)) {}

FallbackDetector::~FallbackDetector() {
    timer_.cancel();
    queue_.reset();
}

void FallbackDetector::start() {
    assert(MainActor::current().isMainThread());
    scan();
    scheduleTimer();
}

void FallbackDetector::stop() {
    assert(MainActor::current().isMainThread());
    timer_.cancel();
    for (auto& [id, tailer] : transcriptTailers_) {
        tailer->stop();
    }
    transcriptTailers_.clear();
}

void FallbackDetector::scheduleTimer() {
    timer_ = MainActor::current().after(scanInterval, self_.bind([](FallbackDetector& self) {
        // Rescheduled first, so the cadence does not drift by the scan's own
        // work.
        self.scheduleTimer();
        self.scan();
    }));
}

void FallbackDetector::scan() {
    if (scanning_) {
        return;  // a firing during a scan is dropped, not queued
    }
    scanning_ = true;
    // The desktop's application list is read on the main thread.
    auto apps = runningApps(applications_->list());
    // A handle, not bind(): the handler may release the detector, and the
    // scan's end must then be left alone.
    queue_->async(
        [weakSelf = self_.handle(), scanner = scanner_, apps = std::move(apps)]() mutable {
            auto processes = scanner();
            AppTitles titles;
            // One reader after another: each may start a helper process.
            for (const DetectedApp& app : apps) {
                if (!app.titleReader) {
                    continue;
                }
                if (auto title = app.titleReader()) {
                    titles[app.id] = std::move(*title);
                }
            }
            MainThread::postIfPresent([weakSelf, processes = std::move(processes),
                                       apps = std::move(apps), titles = std::move(titles)] {
                FallbackDetector* self = weakSelf.get();
                if (self == nullptr) {
                    return;
                }
                self->apply_(processes, apps, titles);
                if (weakSelf.get() != nullptr) {  // the handler may have released the detector
                    self->scanning_ = false;
                }
            });
        });
}

}  // namespace brimlatch
