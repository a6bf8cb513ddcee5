/*
 * Keeps a waiting update's version and installer together and calls onChange after they change;
 * the delegate turns the updater's two callbacks into updateReady() and clear().
 */
#include "App/Shell/UpdateNotice.hpp"

#include <utility>

#include "Core/Runtime/MainThread.hpp"

namespace brimlatch {

void UpdateNotice::updateReady(std::string version, std::function<void()> install) {
    readyVersion_ = std::move(version);
    install_ = std::move(install);
    if (onChange) {
        onChange();
    }
}

void UpdateNotice::clear() {
    // With nothing waiting, a repeated abort does not call onChange.
    if (!readyVersion_ && !install_) {
        return;
    }
    readyVersion_.reset();
    install_ = nullptr;
    if (onChange) {
        onChange();
    }
}

bool UpdateNoticeDelegate::willInstallOnQuit(const std::string& version,
                                             std::function<void()> installNow) {
    MainThread::assertOnMainThread();
    // The wrapper makes install() non-empty even when installNow is empty; running it then does
    // nothing.
    notice_.updateReady(version, [installNow = std::move(installNow)] {
        if (installNow) {
            installNow();
        }
    });
    return true;
}

void UpdateNoticeDelegate::didAbort() {
    MainThread::assertOnMainThread();
    notice_.clear();
}

}  // namespace brimlatch
