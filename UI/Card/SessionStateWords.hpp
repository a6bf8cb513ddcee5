// The short words that name a session's state, with how long it has been in
// it: "Needs you · now", "Working · 12 min", "Failed · 5 min ago".
#pragma once

#include <QColor>

#include <optional>
#include <string>

#include "Shared/Text/Date.hpp"

namespace brimlatch {

struct Session;

struct SessionStateWords {
    /// The state's name.
    std::string label;
    /// The colour that goes with the label.
    QColor colour;
    /// Usually an elapsed time.
    std::optional<std::string> detail;

    /// The label and the detail joined by " · ".
    std::string text() const;

    static SessionStateWords describe(const Session& session, Date now);
    /// Whole minutes, hours and minutes, or days since `since`, never
    /// rounded up; nothing under a minute or when `since` is later.
    static std::optional<std::string> duration(Date since, Date now);
};

}  // namespace brimlatch
