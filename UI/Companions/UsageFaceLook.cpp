/*
 * Packs plain figures from QML into a quota window and leaves the arithmetic of arc and number to
 * the usage face functions it calls.
 */
#include "UI/Companions/UsageFaceLook.hpp"

#include "Characters/Companions/UsageFaceFigures.hpp"

namespace brimlatch {
namespace {

UsageDisplay displayFor(bool isCodex) {
    return UsageFace::display(isCodex ? UsageProvider::codex : UsageProvider::claude);
}

}  // namespace

// Without a window the percentage is ignored and an empty optional is passed on.
double UsageFaceLook::fraction(bool hasWindow, double usagePercent, bool isCodex) const {
    std::optional<QuotaWindow> window;
    if (hasWindow) {
        window = QuotaWindow{};
        window->usagePercent = usagePercent;
    }
    return UsageFace::fraction(window, displayFor(isCodex));
}

int UsageFaceLook::number(double usagePercent, bool isCodex) const {
    QuotaWindow window;
    window.usagePercent = usagePercent;
    return shownNumber(window, displayFor(isCodex), UsageRounding::down);
}

}  // namespace brimlatch
