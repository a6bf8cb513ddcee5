// Whether the user's screen is locked, for staying quiet while nobody can see
// the notch. The application installs a reader of the desktop session's lock
// state; without one the stand-in answers "not locked".
#pragma once

namespace brimlatch {

class ScreenLock {
  public:
    virtual ~ScreenLock() = default;
    /// Whether the screen is locked now. Call on the main thread; answers
    /// quickly, and "not locked" when the state cannot be read.
    virtual bool isLocked() = 0;

    /// The installed reader, else the stand-in.
    static ScreenLock& current();
    static void install(ScreenLock* lock);
};

/// Knows no lock state: the screen never counts as locked.
class UnknownScreenLock : public ScreenLock {
  public:
    bool isLocked() override { return false; }
};

}  // namespace brimlatch
