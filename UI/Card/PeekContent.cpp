/*
 * Gathers the values the peek shows for one session. of() takes the headline from headlineOf(),
 * then the row state picks one of two sets of members, the badge with its signal colour or the
 * state label, and leaves the other at its defaults. toMap() hands everything to the view under
 * string keys.
 */
#include "UI/Card/PeekContent.hpp"

#include "Core/Agents/AgentKind.hpp"
#include "Core/Session/Session.hpp"
#include "UI/Card/RowState.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Card/SessionStateWords.hpp"
#include "UI/Requests/VisibleText.hpp"

namespace brimlatch {

QString PeekContent::headlineOf(const Session& session) {
    const auto& status = session.status.value;
    if (const auto* asking = std::get_if<SessionStatus::NeedsPermission>(&status))
        return QString::fromStdString(requests::visibleText(asking->request.summary));
    if (const auto* question = std::get_if<SessionStatus::WaitingForInput>(&status)) {
        // Only the first question is shown; an inquiry without questions falls through to the
        // general words at the end.
        if (!question->inquiry.questions.empty())
            return QString::fromStdString(
                requests::visibleText(question->inquiry.questions.front().question));
    }
    if (const auto* host = std::get_if<SessionStatus::WaitingInHost>(&status))
        return QString::fromStdString(requests::visibleText(host->prompt.summary()));
    // Also the answer for every status not handled above, so the headline does not depend on the
    // session really waiting.
    return QStringLiteral("Needs you");
}

PeekContent PeekContent::of(const Session& session, Date now) {
    PeekContent content;
    // A session without a brand leaves the member empty.
    if (const auto brand = session.brand())
        content.brand = QString::fromStdString(std::string(rawValue(*brand)));
    content.folder = QString::fromStdString(session.folderSubtitle().value_or("No folder"));
    content.headline = headlineOf(session);
    content.headlineColour = signalColor(session);
    const RowState state = rowState(session);
    // Just these two states light the tile; the badge below relies on that, treating whatever is
    // not a question as needing the user.
    content.isLit = state == RowState::needsYou || state == RowState::question;
    if (content.isLit) {
        content.signal = colour(state);
        const bool question = state == RowState::question;
        content.badgeWord = question ? QStringLiteral("Question") : QStringLiteral("Needs you");
        content.badgeSymbol = question ? QStringLiteral("questionmark.bubble.fill")
                                       : QStringLiteral("hand.raised.fill");
    } else {
        // The only use of `now`: a lit tile's content does not depend on the time.
        const auto words = SessionStateWords::describe(session, now);
        content.stateLabel = QString::fromStdString(words.label);
        content.stateDetail = QString::fromStdString(words.detail.value_or(""));
        content.stateColour = words.colour;
    }
    return content;
}

QVariantMap PeekContent::toMap() const {
    // The view finds values by these keys, so a renamed key must change there too. Members not
    // filled are still present, as empty strings or invalid colours.
    return {{"brand", brand},
            {"folder", folder},
            {"headline", headline},
            {"isLit", isLit},
            {"signal", signal},
            {"headlineColour", headlineColour},
            {"badgeWord", badgeWord},
            {"badgeSymbol", badgeSymbol},
            {"stateLabel", stateLabel},
            {"stateDetail", stateDetail},
            {"stateColour", stateColour}};
}

}  // namespace brimlatch
