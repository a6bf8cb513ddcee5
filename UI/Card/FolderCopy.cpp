/*
 * Copies a folder's full path to the system clipboard or to a named entry in a map shared across
 * the process, then raises a flag that a timer lowers. Each object holds its own timer handles,
 * while a named pasteboard keeps the last path any object wrote to it.
 */
#include "UI/Card/FolderCopy.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>

#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::card {
namespace {

QHash<QString, QString>& pasteboards() {
    static QHash<QString, QString> named;
    return named;
}

}  // namespace

QString FolderCopy::contents(const QString& pasteboard) {
    return pasteboards().value(pasteboard);
}

void FolderCopy::setFullPath(const QString& path) {
    if (path != fullPath_) {
        fullPath_ = path;
        Q_EMIT fullPathChanged();
    }
}

void FolderCopy::setPasteboard(const QString& name) {
    if (name != pasteboard_) {
        pasteboard_ = name;
        Q_EMIT pasteboardChanged();
    }
}

void FolderCopy::copy() {
    if (pasteboard_ == QLatin1String(general)) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setText(fullPath_);
        }
    } else {
        pasteboards().insert(pasteboard_, fullPath_);
    }
    setJustCopied(true);
    // Timers that have fired are dropped; the rest stay owned here.
    std::erase_if(resets_, [](const TimerHandle& handle) { return !handle.isActive(); });
    // Copies at 0 s and 1 s lower the flag at 1.2 s; the second timer, at 2.2 s, then finds it
    // already down and signals nothing.
    resets_.push_back(MainActor::current().after(copiedFor, [this] { setJustCopied(false); }));
}

void FolderCopy::setJustCopied(bool copied) {
    if (copied != justCopied_) {
        justCopied_ = copied;
        Q_EMIT justCopiedChanged();
    }
}

}  // namespace brimlatch::card
