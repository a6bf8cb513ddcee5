// The screens attached and whether any of them mirrors another, for privacy
// mode. The application implements this with its screen list (two screens
// showing the same area are mirrored); without one, the stand-in answers that
// the display query is unavailable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Core/Runtime/Signal.hpp"

namespace brimlatch {

using DisplayID = std::uint32_t;

class DisplayConfiguration {
  public:
    virtual ~DisplayConfiguration() = default;

    /// The active displays, or nothing when they cannot be queried.
    virtual std::optional<std::vector<DisplayID>> activeDisplays() const = 0;
    /// Whether the display belongs to a set of displays showing the same area.
    virtual bool isInMirrorSet(DisplayID display) const = 0;
    /// Calls `onChange` on the main actor after displays are added, removed
    /// or rearranged.
    [[nodiscard]] virtual Connection observeChanges(std::function<void()> onChange) = 0;

    /// The installed configuration; the stand-in until the application
    /// installs its own.
    static DisplayConfiguration& current();
    static void install(DisplayConfiguration* configuration);
};

/// Knows no displays: every query is unavailable and nothing ever changes.
class UnavailableDisplayConfiguration : public DisplayConfiguration {
  public:
    std::optional<std::vector<DisplayID>> activeDisplays() const override { return std::nullopt; }
    bool isInMirrorSet(DisplayID) const override { return false; }
    Connection observeChanges(std::function<void()>) override { return Connection(); }
};

}  // namespace brimlatch
