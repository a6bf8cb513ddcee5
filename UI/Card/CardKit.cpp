/*
 * Turns row states, counts and progress into the texts, symbols, colours and sizes that the card's
 * small views bind to. The functions keep no state: the result depends on the arguments, the
 * palette and signal colours, and for workingFor() the current time. QML passes row states as
 * plain ints, which go through stateOf() before a switch looks at them. StateChipContent builds on
 * the same chipStyle() and chipSymbol() that QML can call, so both agree on how a state looks.
 * diffSummary() totals a file list and hands the sums to the diff text helpers.
 */
#include "UI/Card/CardKit.hpp"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Session/Session.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Card/SessionStateWords.hpp"
#include "UI/Card/TileSurfaceLook.hpp"
#include "UI/Latch/Palette.hpp"

namespace brimlatch {

using latch::Palette;

namespace {

// Out-of-range ints from QML are pulled to the nearest end: -3 becomes state 0 and 99 becomes
// idle. A state numbered above idle could not be reached through here.
RowState stateOf(int state) {
    return RowState(std::clamp(state, 0, int(RowState::idle)));
}

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

StateChipContent StateChipContent::of(const Session& session, Date now) {
    const SessionStateWords words = SessionStateWords::describe(session, now);
    // Passes both wordings on, since the style is not chosen yet: a word chip takes the label and
    // a plain chip takes the full text.
    return of(rowState(session), qtext(words.label), qtext(words.text()));
}

StateChipContent StateChipContent::of(RowState state, const QString& label, const QString& words) {
    StateChipContent made;
    // chipStyle() returns the numeric value of a Style, so the cast back is exact.
    made.style = StateChipContent::Style(CardKit::chipStyle(int(state)));
    made.symbol = CardKit::chipSymbol(int(state));
    made.colour = brimlatch::colour(state);
    switch (made.style) {
        case Style::badge:
            // Only needsYou and question get the badge style, so the other branch is a question.
            // Another badge state in chipStyle() would need its own text here.
            made.text = state == RowState::needsYou ? QStringLiteral("Needs you")
                                                    : QStringLiteral("Question");
            break;
        case Style::word:
            made.text = label;
            break;
        case Style::plain:
            made.text = words;
            // Replaces the state colour set above, so plain chips look alike whatever their state.
            made.colour = Palette::text3();
            break;
    }
    return made;
}

// Negative counts show as "0", 9 stays "9", and 10 or more becomes "9+".
QString CardKit::waitingText(int count) {
    return count < 10 ? QString::number(std::max(count, 0)) : QStringLiteral("9+");
}

// The width steps up at 10, exactly where waitingText() grows to two characters; change both
// limits together.
double CardKit::waitingWidth(int count, bool showsSymbol) {
    if (showsSymbol) {
        return count < 10 ? 29 : 36;
    }
    return count < 10 ? 19 : 25;
}

// Kind 0 and unknown kinds share the default, a checkmark. waitingColour() switches on the same
// numbers, so a new kind needs a case in both.
QString CardKit::waitingSymbol(int kind) {
    switch (kind) {
        case 1:
            return QStringLiteral("xmark");
        case 2:
            return QStringLiteral("questionmark");
        case 3:
            return QStringLiteral("hand.raised.fill");
        default:
            return QStringLiteral("checkmark");
    }
}

QColor CardKit::waitingColour(int kind) {
    switch (kind) {
        case 1:
            return SessionSignal::failed();
        case 2:
            return SessionSignal::question();
        case 3:
            return SessionSignal::approval();
        default:
            return SessionSignal::doneUnread();
    }
}

QColor CardKit::waitingInk(int kind) {
    return Palette::onSignal(waitingColour(kind));
}

QString CardKit::waitingLabel(int count) {
    return QStringLiteral("%1 waiting on you").arg(count);
}

// The limits keep a slice visible at either end: 0.03 is drawn as 0.12 and 0.95 as 0.88.
double CardKit::glyphFraction(std::optional<double> progress) {
    return progress ? std::clamp(*progress, 0.12, 0.88) : 0.5;
}

double CardKit::glyphFractionOf(const QVariant& progress) {
    bool ok = false;
    const double value = progress.toDouble(&ok);
    // An undefined, null or non-numeric value counts as no progress and gives the half pie, rather
    // than a zero that would be raised to 0.12.
    return glyphFraction(progress.isValid() && !progress.isNull() && ok ? std::optional(value)
                                                                        : std::nullopt);
}

// The line scales with the ring but never gets thinner than 1.5: size 20 gives 2.6, while size 10
// would give 1.3 and is raised to 1.5.
double CardKit::ringLineWidth(double size) {
    return std::max(0.13 * size, 1.5);
}

// The minimum of 2.5 holds up to a size of about 28: size 20 would give 1.74 and is raised, size
// 40 gives 3.48.
double CardKit::planLineWidth(double size) {
    return std::max(0.087 * size, 2.5);
}

// An empty plan still shows a sliver of 0.04, and anything above 1 is drawn as a full ring.
double CardKit::planFraction(double fraction) {
    return std::clamp(fraction, 0.04, 1.0);
}

QColor CardKit::rowColour(int state) {
    return colour(stateOf(state));
}

QColor CardKit::edgeColour(int state) {
    QColor edge;
    switch (stateOf(state)) {
        case RowState::needsYou:
            edge = SessionSignal::approval();
            edge.setAlphaF(0.7f);
            return edge;
        case RowState::question:
            edge = SessionSignal::question();
            edge.setAlphaF(0.7f);
            return edge;
        case RowState::failed:
            edge = SessionSignal::failed();
            edge.setAlphaF(0.7f);
            return edge;
        case RowState::doneUnread:
            edge = SessionSignal::doneUnread();
            edge.setAlphaF(0.5f);
            return edge;
        // The remaining states, such as working and idle, have no edge.
        default:
            return Qt::transparent;
    }
}

int CardKit::chipStyle(int state) {
    switch (stateOf(state)) {
        case RowState::needsYou:
        case RowState::question:
            return int(StateChipContent::Style::badge);
        case RowState::working:
        case RowState::failed:
        case RowState::doneUnread:
            return int(StateChipContent::Style::word);
        default:
            return int(StateChipContent::Style::plain);
    }
}

QString CardKit::chipSymbol(int state) {
    switch (stateOf(state)) {
        case RowState::needsYou:
            return QStringLiteral("hand.raised.fill");
        case RowState::question:
            return QStringLiteral("questionmark.bubble.fill");
        default:
            return {};
    }
}

bool CardKit::isPlainFill(const QColor& fill) {
    return TileSurfaceLook::isPlain(fill);
}

QString CardKit::workingFor(double since) {
    const auto elapsed = SessionStateWords::duration(Date::fromUnixSeconds(since), currentDate());
    // No duration from SessionStateWords is worded as less than a minute.
    return elapsed ? qtext(*elapsed) : QStringLiteral("under a minute");
}

// A missing field reads as an empty path or a zero count, and the entry still counts as a file.
// Two files with +3 −1 and +2 −0 give "+5", "−1" and "in 2 files".
QVariantMap CardKit::diffSummary(const QVariantList& files) {
    std::vector<FileChangeCount> counted;
    long long added = 0;
    long long removed = 0;
    for (const QVariant& file : files) {
        const QVariantMap fields = file.toMap();
        FileChangeCount one{fields.value(QStringLiteral("path")).toString().toStdString(),
                            fields.value(QStringLiteral("added")).toLongLong(),
                            fields.value(QStringLiteral("removed")).toLongLong()};
        added += one.added;
        removed += one.removed;
        counted.push_back(std::move(one));
    }
    const auto count = static_cast<long long>(counted.size());
    return {{QStringLiteral("added"), diffAdded(added)},
            {QStringLiteral("removed"), diffRemoved(removed)},
            {QStringLiteral("files"), diffFiles(count)},
            {QStringLiteral("tooltip"), diffTooltip(counted)},
            {QStringLiteral("label"), diffLabel(added, removed, count)}};
}

// Returns an empty text at zero, so the view has nothing to draw for that side; diffRemoved() does
// the same, with a true minus sign instead of a hyphen.
QString CardKit::diffAdded(long long added) {
    return added >= 1 ? QStringLiteral("+%1").arg(added) : QString();
}

QString CardKit::diffRemoved(long long removed) {
    return removed >= 1 ? QStringLiteral("\u2212%1").arg(removed) : QString();
}

QString CardKit::diffFiles(long long count) {
    return count == 1 ? QStringLiteral("in 1 file") : QStringLiteral("in %1 files").arg(count);
}

// One line per file, by file name without its folders: "src/a.cpp" with 3 and 1 gives "a.cpp  +3
// −1". Zero counts are written out here.
QString CardKit::diffTooltip(const std::vector<FileChangeCount>& files) {
    QStringList lines;
    for (const auto& file : files) {
        lines << QStringLiteral("%1  +%2 \u2212%3")
                     .arg(QFileInfo(qtext(file.path)).fileName())
                     .arg(file.added)
                     .arg(file.removed);
    }
    return lines.join(QLatin1Char('\n'));
}

// Spells out zeros too, unlike the short texts: 5, 0 and 2 give "5 lines added, 0 removed, in 2
// files".
QString CardKit::diffLabel(long long added, long long removed, long long count) {
    return QStringLiteral("%1 lines added, %2 removed, %3")
        .arg(added)
        .arg(removed)
        .arg(diffFiles(count));
}

}  // namespace brimlatch
