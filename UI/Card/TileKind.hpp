// Which of five contents a card or deck tile shows for a session: the ask
// waiting for the user, the working state, a failure, a fresh finish, or the
// folded line of an earlier session.
#pragma once

namespace brimlatch {

struct Session;

enum class TileKind { ask, work, failed, done, earlier };

/// A session that asks (even quietly, while it works or rests) shows its ask;
/// a read failure folds into the earlier line.
TileKind tileKind(const Session& session);

}  // namespace brimlatch
