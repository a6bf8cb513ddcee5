// The rules of the card kit's small views that are not drawing: the waiting
// count's text, width and colours, the glyphs' and rings' proportions, the
// row surface's edge, the state chip's content and the diff summary's texts.
// QML binds to them as the singleton CardKit.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

#include "Shared/Text/Date.hpp"
#include "UI/Card/RowState.hpp"

namespace brimlatch {

struct Session;

/// What a state chip shows: a lit badge, a coloured state word, or the
/// plain words with their elapsed time.
struct StateChipContent {
    enum class Style { badge = 0, word = 1, plain = 2 };
    Style style = Style::plain;
    QString text;
    /// The badge's symbol.
    QString symbol;
    QColor colour;

    static StateChipContent of(const Session& session, Date now);
    static StateChipContent of(RowState state, const QString& label, const QString& words);
};

struct FileChangeCount {
    std::string path;
    long long added = 0;
    long long removed = 0;
};

class CardKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    // The waiting count (kinds: finish, failure, question, approval).
    Q_INVOKABLE static QString waitingText(int count);
    Q_INVOKABLE static double waitingWidth(int count, bool showsSymbol);
    Q_INVOKABLE static QString waitingSymbol(int kind);
    Q_INVOKABLE static QColor waitingColour(int kind);
    Q_INVOKABLE static QColor waitingInk(int kind);
    Q_INVOKABLE static QString waitingLabel(int count);

    // Glyphs and rings.
    /// A working glyph's pie: half without progress, else kept off empty and full.
    static double glyphFraction(std::optional<double> progress);
    Q_INVOKABLE static double glyphFractionOf(const QVariant& progress);
    Q_INVOKABLE static double ringLineWidth(double size);
    Q_INVOKABLE static double planLineWidth(double size);
    Q_INVOKABLE static double planFraction(double fraction);
    Q_INVOKABLE static QColor rowColour(int state);
    /// The row surface's coloured edge, transparent for states without one.
    Q_INVOKABLE static QColor edgeColour(int state);

    // The state chip.
    Q_INVOKABLE static int chipStyle(int state);
    Q_INVOKABLE static QString chipSymbol(int state);

    /// Whether a tile's fill is a plain one (the tile colours, or clear).
    Q_INVOKABLE static bool isPlainFill(const QColor& fill);
    /// How long a clock started at `since` (seconds since 1970) has run, as
    /// words: "12 min", or "under a minute".
    Q_INVOKABLE static QString workingFor(double since);

    // The diff summary.
    /// { added, removed, files, tooltip, label } of [{ path, added, removed }].
    Q_INVOKABLE static QVariantMap diffSummary(const QVariantList& files);
    static QString diffAdded(long long added);
    static QString diffRemoved(long long removed);
    static QString diffFiles(long long count);
    static QString diffTooltip(const std::vector<FileChangeCount>& files);
    static QString diffLabel(long long added, long long removed, long long count);
};

}  // namespace brimlatch
