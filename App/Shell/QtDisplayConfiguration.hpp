// The displays as Qt's screen list tells them: what the privacy guard asks
// to notice a mirrored (shared) screen. Main actor only.
#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Platform/Display/DisplayConfiguration.hpp"

class QScreen;

namespace brimlatch {

class QtDisplayConfiguration : public DisplayConfiguration {
  public:
    QtDisplayConfiguration();
    ~QtDisplayConfiguration() override;

    std::optional<std::vector<DisplayID>> activeDisplays() const override;
    /// Two screens showing the same area of the desktop mirror each other.
    bool isInMirrorSet(DisplayID display) const override;
    Connection observeChanges(std::function<void()> onChange) override;

  private:
    DisplayID idOf(const QScreen* screen) const;
    void watch(QScreen* screen);

    // Ids stay with a screen for the life of the process.
    mutable std::map<const QScreen*, DisplayID> ids_;
    mutable DisplayID nextID_ = 1;
    Signal<> changed_;
    std::unique_ptr<QObject> context_;
};

}  // namespace brimlatch
