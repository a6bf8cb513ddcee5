// The colours that stand for a session's state wherever it must be seen at a
// glance: the five signal colours of the palette, the greys of finished and
// ended sessions, and the colour of a bare status and of a whole session.
#pragma once

#include <QColor>

namespace brimlatch {

struct Session;
struct SessionStatus;

namespace SessionSignal {

QColor approval();
QColor question();
QColor working();
QColor failed();
QColor doneUnread();
QColor doneRead();
/// The grey of a finished state's words and row (the value of doneRead()).
QColor finishedGrey();
/// The darker grey of an idle or ended session's dot.
QColor endedGrey();

}  // namespace SessionSignal

/// Whether a host's open request reads as an approval: the first request
/// asks to run, change or permit something, or its method is unknown. No
/// request at all counts as approval too.
bool isApprovalLike(const SessionStatus& waitingInHost);

/// The colour of a bare status.
QColor dotColor(const SessionStatus& status);
/// The colour of a session: a read finish is grey, an unread finish that
/// still asks something is the question's colour, otherwise its status's.
QColor signalColor(const Session& session);

}  // namespace brimlatch
