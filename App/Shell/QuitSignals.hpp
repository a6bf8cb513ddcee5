// Every way out of the application runs its termination path. SIGTERM, SIGINT
// and SIGHUP (the terminal that started it closing) quit it the way the
// menu's Quit does: the signal handler only writes a byte to a pipe, and the
// event loop, reading it, asks the application to quit, so the termination
// handler runs and the store is saved. A process that ends through exit()
// from inside the event loop, as the toolkit does when the display
// connection is lost, runs the termination handler from exit's own handlers;
// a lost display met first on another thread (the scene graph's, drawing
// through the toolkit's Xlib display) asks the event loop to quit instead of
// ending the process there.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace brimlatch {

class QuitSignals : public QObject {
    Q_OBJECT
  public:
    /// Installs the handlers; one instance per process, after the
    /// application object.
    QuitSignals();
    /// Restores the default handlers.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    /// Runs `terminate` if the process exits while this object lives, on the
    /// thread that calls exit(); replaces an earlier one, and an empty one
    /// withdraws it (once the termination has run by the ordinary way).
    void onExit(std::function<void()> terminate);

  private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace brimlatch
