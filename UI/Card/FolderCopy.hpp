// The folder name's copy in a card header: a click writes the full path to
// the clipboard and says "Copied" for 1.2 s. A host view may name another
// pasteboard than the clipboard ("general"), such as a demonstration that
// must never reach the user's clipboard; such pasteboards live in memory.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <chrono>
#include <vector>

#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch::card {

class FolderCopy : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString fullPath READ fullPath WRITE setFullPath NOTIFY fullPathChanged)
    // "general" (the clipboard) or the name of an in-memory pasteboard.
    Q_PROPERTY(QString pasteboard READ pasteboard WRITE setPasteboard NOTIFY pasteboardChanged)
    Q_PROPERTY(bool justCopied READ justCopied NOTIFY justCopiedChanged)

  public:
    static constexpr const char* general = "general";
    static constexpr std::chrono::milliseconds copiedFor{1200};

    /// What an in-memory pasteboard holds ("" when nothing was written).
    static QString contents(const QString& pasteboard);

    explicit FolderCopy(QObject* parent = nullptr) : QObject(parent) {}

    QString fullPath() const { return fullPath_; }
    void setFullPath(const QString& path);
    QString pasteboard() const { return pasteboard_; }
    void setPasteboard(const QString& name);
    bool justCopied() const { return justCopied_; }

    /// Writes the full path and shows "Copied"; each copy schedules its own
    /// return to the folder name, none is cancelled.
    Q_INVOKABLE void copy();

  Q_SIGNALS:
    void fullPathChanged();
    void pasteboardChanged();
    void justCopiedChanged();

  private:
    void setJustCopied(bool copied);

    QString fullPath_;
    QString pasteboard_ = QString::fromLatin1(general);
    bool justCopied_ = false;
    std::vector<TimerHandle> resets_;
};

}  // namespace brimlatch::card
