// The seven states a session is shown in at a glance, and their colours:
// every view that shows a session reduces it to one of these.
#pragma once

#include <QColor>

namespace brimlatch {

struct Session;

enum class RowState { needsYou, question, working, failed, doneUnread, doneRead, idle };

RowState rowState(const Session& session);
/// The signal colour of a row state; both finished states take the finished grey.
QColor colour(RowState state);

}  // namespace brimlatch
