// The session list's filter: every session, or only those with something
// unread. Stored in the "sessionFilter" setting as "all" or "unread".
#pragma once

namespace brimlatch {

enum class SessionFilter { all, unread };

}  // namespace brimlatch
