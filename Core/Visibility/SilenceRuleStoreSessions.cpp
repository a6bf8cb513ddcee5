// The silence store's questions and hides that take a whole session.
#include "Core/Session/Session.hpp"
#include "Core/Visibility/SilenceRuleStore.hpp"

namespace brimlatch {

std::optional<HideReason> SilenceRuleStore::reason(const Session& session) const {
    return reason(session.id, session.cwd, session.firstPrompt);
}

void SilenceRuleStore::hide(const Session& session, const std::string& title) {
    hideSession(session.id, title, session.folderSubtitle());
}

void SilenceRuleStore::unhide(const Session& session) {
    unhideSession(session.id, session.cwd, session.firstPrompt);
}

}  // namespace brimlatch
