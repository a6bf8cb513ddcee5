// Closes a popup on Escape while the popup is on screen: Escape typed into
// another application (seen through the desktop's global key monitor) or
// into this one (caught before any item sees it, and swallowed). With no
// popup on screen nothing listens and Escape is left alone.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <functional>
#include <memory>

#include "Platform/Desktop/InputMonitor.hpp"

namespace brimlatch::latch {

class EscapeCloses : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // The popup is on screen.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

  public:
    static constexpr std::uint32_t escapeKeysym = 0xff1b;

    using MonitorFactory = std::function<std::unique_ptr<InputMonitor>()>;
    /// Where global monitors come from: the desktop's by default.
    static void setMonitorFactory(MonitorFactory factory);

    explicit EscapeCloses(QObject* parent = nullptr);
    ~EscapeCloses() override;

    bool active() const { return active_; }
    void setActive(bool active);
    /// Whether a global monitor listens now.
    bool isMonitoring() const { return global_ && global_->isRunning(); }

  Q_SIGNALS:
    void activeChanged();
    void close();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void install();
    void remove();

    bool active_ = false;
    bool filtering_ = false;
    std::unique_ptr<InputMonitor> global_;
};

}  // namespace brimlatch::latch
