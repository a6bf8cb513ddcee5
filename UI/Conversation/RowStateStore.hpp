// What the conversation's rows keep for as long as the page is open, beyond
// the unfolded set: a divider's shown summary, a code block's unfolding and
// its "Copied" feedback, and an open helper row's steps.
// A list view destroys rows that leave it, so the state lives here, keyed by
// block or row identifier, and scrolling away and back changes nothing.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <vector>

#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"
#include "UI/Conversation/HelperStepsView.hpp"

namespace brimlatch::conversation {

class RowStateStore : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(int revision READ revision NOTIFY changed)

  public:
    using QObject::QObject;

    Q_INVOKABLE bool flag(const QString& key) const { return flags_.contains(key); }
    Q_INVOKABLE void setFlag(const QString& key, bool value);
    /// Raises the flag `key` for `milliseconds` from now on the main actor's
    /// clock. Each call has its own reset and none cancels an earlier one, so
    /// after several quick calls the flag falls when the first one's time is
    /// up. A row made again meanwhile reads the flag still raised.
    Q_INVOKABLE void raiseFor(const QString& key, int milliseconds);

    /// The steps of the helper row `rowID`, made on the first call and kept;
    /// an empty transcript path means the session has none here.
    Q_INVOKABLE brimlatch::conversation::HelperStepsView* helperSteps(const QString& rowID,
                                                                      const QString& transcriptPath,
                                                                      const QString& helperID);
    /// The steps already made for `rowID`, or null.
    Q_INVOKABLE brimlatch::conversation::HelperStepsView* existingHelperSteps(
        const QString& rowID) const {
        return steps_.value(rowID, nullptr);
    }
    int helperStepsCount() const { return int(steps_.size()); }

    int revision() const { return revision_; }

  Q_SIGNALS:
    void changed();

  private:
    QSet<QString> flags_;
    QHash<QString, HelperStepsView*> steps_;
    std::vector<TimerHandle> resets_;
    int revision_ = 0;
    WeakSelf<RowStateStore> self_{this};
};

}  // namespace brimlatch::conversation
