// SIGTERM and SIGINT quit the application the way the menu's Quit does: the
// signal handler only writes a byte to a pipe, and the event loop, reading it,
// asks the application to quit, so the termination handler runs and the
// store is saved.
#pragma once

#include <QObject>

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

  private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace brimlatch
