// Whether the application shows in the taskbar: only while a window that
// needs it is open (the settings window, the setup window). Counts those
// windows' holds; the first hold makes the application a regular one at
// once, and after the last release it goes back to running without a
// taskbar entry, one deferred step later, unless a new hold came first.
// Main actor only.
#pragma once

#include <functional>
#include <memory>

namespace brimlatch {

class DockPresence {
  public:
    /// The operations on the application.
    struct Host {
        /// True: a taskbar entry; false: none.
        std::function<void(bool)> setRegular;
        std::function<bool()> isHidden;
        std::function<void()> unhideWithoutActivation;

        /// The running application: on this desktop a window has a taskbar
        /// entry unless it says otherwise, so becoming regular is the holding
        /// windows' own matter and there is nothing to hide or unhide.
        static Host app();
    };
    using Defer = std::function<void(std::function<void()>)>;

    /// `defer` defaults to posting to the main actor.
    explicit DockPresence(Host host = Host::app(), Defer defer = {});
    ~DockPresence();
    DockPresence(const DockPresence&) = delete;
    DockPresence& operator=(const DockPresence&) = delete;

    static DockPresence& shared();

    void hold();
    void release();

    int holders() const { return holders_; }
    bool isRegular() const { return isRegular_; }

  private:
    Host host_;
    Defer defer_;
    int holders_ = 0;
    bool isRegular_ = false;
    /// Lets a deferred step find out that this object is gone.
    std::shared_ptr<DockPresence*> alive_;
};

}  // namespace brimlatch
