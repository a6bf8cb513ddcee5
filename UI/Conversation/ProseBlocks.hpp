// Agent markdown's blocks for the block views: each block a map with a
// "kind" ("heading", "paragraph", "list", "quote", "code", "table", "rule")
// and the fields of that kind.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

namespace brimlatch::conversation {

class ProseBlocks : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    Q_INVOKABLE static QVariantList blocks(const QString& text);
    /// The number a list item shows: the list's start plus its position.
    Q_INVOKABLE static QString number(qint64 start, int position);
    /// The columns of a table: its widest row, header included.
    Q_INVOKABLE static int columns(const QVariantMap& table);
};

}  // namespace brimlatch::conversation
