// What the collapsed edge strip shows of the displayed sessions: one dash per
// session on the thin strip (twelve at most, the overflow as three dots), the
// texts of the detailed column, the key whose change means that something on
// the strip changed, and the strip's accessibility label.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Core/Session/Session.hpp"
#include "Core/Store/EdgeStripLayout.hpp"

namespace brimlatch::EdgeStripContent {

/// The thin strip shows this many dashes, one fewer when it overflows.
inline constexpr int dashLimit = 12;

/// The session waits on the user: it asks, or its finish or failure is unread.
bool isWaitingOnUser(const Session& session);

struct Dash {
    std::string id;
    /// Full for a session waiting on the user, else 0.6.
    double opacity = 1;
    friend bool operator==(const Dash&, const Dash&) = default;
};

struct ThinStrip {
    std::vector<Dash> dashes;
    /// The sessions the three dots stand for; absent without overflow.
    std::optional<int> more;
    friend bool operator==(const ThinStrip&, const ThinStrip&) = default;
};

ThinStrip thinStrip(const std::vector<Session>& sessions);
/// "and 2 more": the three dots' accessibility label.
std::string moreLabel(int more);

/// The line for brands folded away: "+3".
std::string foldedText(int folded);
/// Its accessibility label: "3 more agents".
std::string foldedLabel(int folded);

/// A brand's mark in the detailed column.
struct MarkLook {
    double height;
    /// The icon in white while something waits, else in the quiet grey.
    bool whiteIcon;
    /// The waiting count under the icon.
    bool showsCount;
};
MarkLook markLook(const EdgeStripLayout::Mark& mark);

/// The session's state words now (such as "Needs you" or an age), or
/// nothing.
using StateWords = std::function<std::optional<std::string>(const Session&)>;

/// One entry per session ("id|words|done-and-unread"), then whether the
/// strip is snoozed and whether it has a companion.
std::vector<std::string> dimKey(const std::vector<Session>& sessions, const StateWords& words,
                                const EdgeStripLayout::Content& content);

/// "Brimlatch, 2 waiting on you" or "Brimlatch, 5 sessions".
std::string accessibilityLabel(const std::vector<Session>& sessions);

}  // namespace brimlatch::EdgeStripContent
