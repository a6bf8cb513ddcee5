// The strip's dimming after a quiet while: whenever what the strip shows
// changes, the wait starts over; once ten minutes pass without a change the
// strip drops to 0.6 opacity, unless the pointer is on it or it is pressed,
// dragged or open. Main actor only; the wait is a main-actor timer.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

class EdgeStripDimmer {
  public:
    static constexpr std::chrono::seconds quietWhile{600};
    static constexpr double dimOpacity = 0.6;

    EdgeStripDimmer() = default;
    EdgeStripDimmer(const EdgeStripDimmer&) = delete;
    EdgeStripDimmer& operator=(const EdgeStripDimmer&) = delete;

    /// The strip shows `key`; the first call starts the wait, a changed key
    /// undims the strip and starts the wait over, an equal key changes
    /// nothing.
    void show(const std::vector<std::string>& key);
    /// The strip left the view tree: the wait ends without dimming.
    void hide();

    bool isDimmed() const { return isDimmed_; }
    /// The strip's opacity; only an idle strip is ever dim.
    double opacity(bool stripIsIdle) const { return isDimmed_ && stripIsIdle ? dimOpacity : 1; }
    /// Told when `isDimmed` changes.
    Signal<>& changed() { return changed_; }

  private:
    void setDimmed(bool dimmed);

    bool isShown_ = false;
    std::vector<std::string> key_;
    bool isDimmed_ = false;
    TimerHandle wait_;
    Signal<> changed_;
};

}  // namespace brimlatch
