// The running clock of the step under way. It re-arms one main-actor timer
// for each next whole second after `since` and changes only its text; while
// it is not running (the panel is collapsed) it sets no timer at all.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch::conversation {

class LiveStopwatch : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Seconds since the reference date of saved dates; not a number: no start.
    Q_PROPERTY(double since READ since WRITE setSince NOTIFY sinceChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // How many times the text was worked out, for tests.
    Q_PROPERTY(int ticks READ ticks NOTIFY textChanged)

  public:
    explicit LiveStopwatch(QObject* parent = nullptr);

    double since() const { return since_; }
    void setSince(double since);
    bool running() const { return running_; }
    void setRunning(bool running);
    QString text() const { return text_; }
    int ticks() const { return ticks_; }

  Q_SIGNALS:
    void sinceChanged();
    void runningChanged();
    void textChanged();

  private:
    void restart();
    void tick();

    double since_;
    bool running_ = true;
    QString text_;
    int ticks_ = 0;
    TimerHandle timer_;
};

}  // namespace brimlatch::conversation
