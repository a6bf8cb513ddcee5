// The conversation page's set of unfolded identifiers: a fold is open exactly
// while its identifier is in the set. One per page, shared by every row; a
// row rebuilt or scrolled away and back reads its state from here.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QSet>
#include <QString>

namespace brimlatch::conversation {

class UnfoldedSet : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Moves on every change, so that bindings that read the set follow it.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

  public:
    using QObject::QObject;

    Q_INVOKABLE bool contains(const QString& id) const { return ids_.contains(id); }
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void setOpen(const QString& id, bool open);

    int revision() const { return revision_; }
    const QSet<QString>& ids() const { return ids_; }

  Q_SIGNALS:
    void changed();

  private:
    QSet<QString> ids_;
    int revision_ = 0;
};

}  // namespace brimlatch::conversation
