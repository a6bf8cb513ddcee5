/*
 * Opens and closes folds by identifier; toggle goes through setOpen, which moves the revision and
 * signals only on a real change.
 */
#include "UI/Conversation/UnfoldedSet.hpp"

namespace brimlatch::conversation {

void UnfoldedSet::toggle(const QString& id) {
    setOpen(id, !ids_.contains(id));
}

void UnfoldedSet::setOpen(const QString& id, bool open) {
    if (open == ids_.contains(id))
        return;
    if (open)
        ids_.insert(id);
    else
        ids_.remove(id);
    ++revision_;
    Q_EMIT changed();
}

}  // namespace brimlatch::conversation
