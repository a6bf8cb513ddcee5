/*
 * Maps symbol names to SVG files in the application's Qt resources and logs names reported as
 * unknown. One constant table feeds both names() and resource(), so a new row serves both,
 * provided the resources hold an SVG under that file name. reportUnknown() does not consult the
 * table: it is the caller who has found the name to be missing.
 */
#include "UI/Latch/SymbolTable.hpp"

#include <QDebug>
#include <QSet>

#include <mutex>

namespace brimlatch::latch {
namespace {

// The file is given without folder or ending, which resource() adds.
struct Entry {
    const char* name;
    const char* file;
};

// The file is spelled out because swapping dots for hyphens does not always give it:
// hourglass.bottomhalf.filled is stored as hourglass-bottomhalf-fill. Keep the names unique, as
// resource() stops at the first match.
constexpr Entry table[] = {
    {"arrow.up.forward", "arrow-up-forward"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.uturn.backward", "arrow-uturn-backward"},
    {"bell.fill", "bell-fill"},
    {"checkmark", "checkmark"},
    {"checkmark.circle", "checkmark-circle"},
    {"checkmark.circle.fill", "checkmark-circle-fill"},
    {"checkmark.square", "checkmark-square"},
    {"chevron.down", "chevron-down"},
    {"chevron.left", "chevron-left"},
    {"chevron.right", "chevron-right"},
    {"chevron.up", "chevron-up"},
    {"doc.on.doc", "doc-on-doc"},
    {"ellipsis", "ellipsis"},
    {"exclamationmark", "exclamationmark"},
    {"exclamationmark.triangle", "exclamationmark-triangle"},
    {"exclamationmark.triangle.fill", "exclamationmark-triangle-fill"},
    {"hand.raised.fill", "hand-raised-fill"},
    {"moon", "moon"},
    {"paperplane.fill", "paperplane-fill"},
    {"play.fill", "play-fill"},
    {"questionmark", "questionmark"},
    {"questionmark.bubble.fill", "questionmark-bubble-fill"},
    {"square", "square"},
    {"stop.fill", "stop-fill"},
    {"xmark", "xmark"},
    // The header chips, the helper list, the remote marks and the asked-again pill.
    {"arrow.clockwise", "arrow-clockwise"},
    {"circle.dashed", "circle-dashed"},
    {"desktopcomputer", "desktopcomputer"},
    {"hourglass", "hourglass"},
    {"hourglass.bottomhalf.filled", "hourglass-bottomhalf-fill"},
    {"server.rack", "server-rack"},
    // The conversation's tool glyphs, rails, plan marks and helper states.
    {"circle", "circle"},
    {"clock", "clock"},
    {"doc", "doc"},
    {"doc.badge.plus", "doc-badge-plus"},
    {"doc.text", "doc-text"},
    {"globe", "globe"},
    {"list.bullet", "list-bullet"},
    {"magnifyingglass", "magnifyingglass"},
    {"pencil", "pencil"},
    {"person.2", "person-2"},
    {"photo", "photo"},
    {"puzzlepiece.extension", "puzzlepiece-extension"},
    {"questionmark.bubble", "questionmark-bubble"},
    {"smallcircle.filled.circle", "smallcircle-filled-circle"},
    {"terminal", "terminal"},
    {"wrench.and.screwdriver", "wrench-and-screwdriver"},
    {"xmark.circle", "xmark-circle"},
    // The plan and next-step cards.
    {"arrow.up", "arrow-up"},
    // The session list's out-of-sight pills and the conversation page's pill and dock.
    {"arrow.down", "arrow-down"},
    {"text.bubble", "text-bubble"},
    // The card's header, hover buttons, feet and notes.
    {"checkmark.shield", "checkmark-shield"},
    {"exclamationmark.circle", "exclamationmark-circle"},
    {"eye", "eye"},
    {"eye.slash", "eye-slash"},
    {"person.2.fill", "person-2-fill"},
    {"questionmark.circle", "questionmark-circle"},
};

}  // namespace

QStringList SymbolTable::names() {
    QStringList names;
    for (const Entry& entry : table) {
        // Read as Latin-1 here and in resource(), so table names must stay within it.
        names << QString::fromLatin1(entry.name);
    }
    return names;
}

std::optional<QString> SymbolTable::resource(const QString& name) {
    for (const Entry& entry : table) {
        // The match is exact and case-sensitive: "Moon" finds nothing.
        if (name == QLatin1String(entry.name)) {
            // "bell.fill" gives ":/latch/Symbols/bell-fill.svg"; whether that file exists is not
            // checked here.
            return QStringLiteral(":/latch/Symbols/%1.svg").arg(QLatin1String(entry.file));
        }
    }
    return std::nullopt;
}

bool SymbolTable::reportUnknown(const QString& name) {
    // The mutex guards the set shared by all callers, so threads that report the same name at once
    // still log it once.
    static std::mutex mutex;
    static QSet<QString> reported;
    const std::lock_guard lock(mutex);
    if (reported.contains(name)) {
        // Tells the caller that this name was already logged during this run.
        return false;
    }
    reported.insert(name);
    // noquote() because the message carries its own quotation marks.
    qWarning().noquote() << QStringLiteral("symbol: no symbol named \"%1\"").arg(name);
    return true;
}

}  // namespace brimlatch::latch
