#include "UI/Edge/EdgeStripDimmer.hpp"

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch {

void EdgeStripDimmer::show(const std::vector<std::string>& key) {
    MainThread::assertOnMainThread();
    if (isShown_ && key == key_) {
        return;
    }
    isShown_ = true;
    key_ = key;
    setDimmed(false);
    // The timer belongs to this object: replacing or destroying it cancels
    // the wait, so a cancelled wait never dims.
    wait_ = MainActor::current().after(quietWhile, [this] { setDimmed(true); });
}

void EdgeStripDimmer::hide() {
    isShown_ = false;
    key_.clear();
    wait_.cancel();
}

void EdgeStripDimmer::setDimmed(bool dimmed) {
    if (isDimmed_ != dimmed) {
        isDimmed_ = dimmed;
        changed_.emit();
    }
}

}  // namespace brimlatch
