/*
 * Picks the screens that show a panel in two steps: the placement selects candidates, then covered
 * ones are dropped and the remaining identifiers collected. The candidates travel as pointers into
 * the caller's list, which must stay unchanged until the identifiers are copied out.
 */
#include "Windows/Geometry/NotchPlacementResolver.hpp"

#include <algorithm>

namespace brimlatch::NotchPlacementResolver {
namespace {

// Keeps the order of `attached`. No match gives an empty list, which is how a missing display ends
// up without a panel.
template <typename Predicate>
std::vector<const ScreenFacts*> every(const std::vector<ScreenFacts>& attached,
                                      Predicate predicate) {
    std::vector<const ScreenFacts*> chosen;
    for (const ScreenFacts& screen : attached) {
        if (predicate(screen)) {
            chosen.push_back(&screen);
        }
    }
    return chosen;
}

/// Exactly one screen whenever one is attached: the clicked one, else the
/// first built-in one, else the first.
std::vector<const ScreenFacts*> clicked(const std::vector<ScreenFacts>& attached,
                                        const std::optional<std::string>& lastClicked) {
    auto found = attached.end();
    if (lastClicked) {
        found = std::find_if(attached.begin(), attached.end(),
                             [&](const ScreenFacts& screen) { return screen.id == *lastClicked; });
    }
    // Reached with no click recorded and also when the clicked screen is no longer attached, since
    // the search then ends at the end too.
    if (found == attached.end()) {
        found = std::find_if(attached.begin(), attached.end(),
                             [](const ScreenFacts& screen) { return screen.isBuiltIn; });
    }
    if (found == attached.end()) {
        found = attached.begin();
    }
    // Still at the end only when nothing is attached; dereferencing it below would be invalid.
    if (found == attached.end()) {
        return {};
    }
    return {&*found};
}

std::vector<const ScreenFacts*> choose(const std::vector<ScreenFacts>& attached,
                                       const NotchPlacement& placement,
                                       const std::optional<std::string>& lastClicked) {
    using P = NotchPlacement;
    if (std::holds_alternative<P::lastClicked>(placement.value)) {
        return clicked(attached, lastClicked);
    }
    if (std::holds_alternative<P::builtIn>(placement.value)) {
        return every(attached, [](const ScreenFacts& screen) { return screen.isBuiltIn; });
    }
    if (const auto* display = std::get_if<P::display>(&placement.value)) {
        return every(attached, [&](const ScreenFacts& screen) { return screen.id == display->id; });
    }
    return every(attached, [](const ScreenFacts&) { return true; });
}

}  // namespace

std::set<std::string> activeScreenIDs(const std::vector<ScreenFacts>& attached,
                                      const NotchPlacement& placement,
                                      const std::optional<std::string>& lastClicked,
                                      bool hidesOverFullScreen, bool needsAttention) {
    // Attention outweighs hiding: with both flags true this is false and covered screens stay.
    const bool dropsCovered = hidesOverFullScreen && !needsAttention;
    std::set<std::string> ids;
    for (const ScreenFacts* screen : choose(attached, placement, lastClicked)) {
        // Cover is tested after the choice, so a covered clicked screen leaves the result empty
        // instead of passing the panel to another screen.
        if (!(dropsCovered && screen->isCoveredByFullScreenWindow)) {
            ids.insert(screen->id);
        }
    }
    return ids;
}

}  // namespace brimlatch::NotchPlacementResolver
