/*
 * Builds a card's context menu as plain maps and carries out the action strings those maps hold.
 * The static functions work on the session and store handed to them; the members apply them to the
 * feed's current session, and those that change something return early without one. menuFor and
 * run must agree on the action strings, as nothing else links an entry to its effect. Opening and
 * jumping both mark the session read first.
 */
#include "UI/Card/CardActionsModel.hpp"

#include <QVariantMap>

#include "Core/Coding/UUID.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Text/Graphemes.hpp"
#include "Core/Text/Unicode.hpp"
#include "Core/Visibility/HideScope.hpp"
#include "Shared/Paths/HomeDirectory.hpp"
#include "UI/Card/CardServices.hpp"
#include "UI/Latch/PanelPresence.hpp"

namespace brimlatch::card {
namespace {

QVariantMap entry(const std::string& label, const char* action, const std::string& path = {}) {
    return {{"label", QString::fromStdString(label)},
            {"action", QString::fromLatin1(action)},
            {"path", QString::fromStdString(path)}};
}

// A failure counts as a finish just as a success does, but only while it is unread.
bool unreadFinish(const Session& session) {
    const bool finished = std::holds_alternative<SessionStatus::Done>(session.status.value) ||
                          std::holds_alternative<SessionStatus::Failed>(session.status.value);
    return finished && session.readness() == Session::Readness::unread;
}

}  // namespace

std::optional<std::string> CardActionsModel::promptSeed(const std::optional<std::string>& prompt) {
    if (!prompt) {
        return std::nullopt;
    }
    std::string_view rest = *prompt;
    // Only newlines are skipped here, so a first line of spaces alone gives none even if text
    // follows. "\n\n  fix it \nmore" gives "fix it".
    while (!rest.empty() && rest.front() == '\n') {
        rest.remove_prefix(1);
    }
    const std::string_view line = unicode::trimmedSpacesAndTabs(rest.substr(0, rest.find('\n')));
    if (line.empty()) {
        return std::nullopt;
    }
    return std::string(graphemes::prefix(line, seedLength));
}

std::string CardActionsModel::shownSeed(std::string_view seed) {
    return graphemes::clipped(seed, shownSeedLength, "…");
}

std::string_view CardActionsModel::engine(const Session& session) {
    const std::string_view id = session.id;
    // The id "herdr:42" gives "herdr"; without a colon, find returns npos and the whole id is the
    // engine. The view points into session.id, so the session must outlive it.
    return id.substr(0, id.find(':'));
}

QVariantList CardActionsModel::menuFor(const Session& session, const SessionStore& store,
                                       const std::string& home) {
    QVariantList items;
    // Herdr sessions get no such entry, in step with press, which jumps for them.
    if (engine(session) != "herdr") {
        items << entry("Open Conversation", "open");
    }
    items << entry("Jump to " + session.hostName(), "jump");
    if (unreadFinish(session)) {
        items << entry("Mark Read", "markRead");
    }
    items << entry("", "divider");
    if (store.silence().isSilenced(session)) {
        items << entry("Unhide", "unhide");
        // The early return keeps the hiding entries off the menu of a session that is already
        // hidden.
        return items;
    }
    const auto scope = HideScope::choices(session.cwd, home);
    items << entry("Hide this session", "hide");
    items << entry("Hide all in “" + scope.folder.label + "”", "hideFolder", scope.folder.path);
    for (const auto& above : scope.above) {
        // Every folder entry shares one action, so the path alone tells run which folder was
        // picked.
        items << entry("Hide all under “" + above.label + "”", "hideFolder", above.path);
    }
    if (const auto seed = promptSeed(session.firstPrompt)) {
        // The label shows at most 32 characters of the seed, while run works it out again at up to
        // 60, so the rule can be narrower than the label suggests.
        items << entry("Hide all starting with “" + shownSeed(*seed) + "”", "hidePrompt");
    }
    return items;
}

void CardActionsModel::openConversation(SessionStore& store, const Session& session) {
    store.markDoneRead(session.id, "Conversation");
    // The hook may be unset; the page is opened all the same.
    if (const auto& warm = CardServices::warmConversation()) {
        warm(session);
    }
    store.setOpenConversationID(session.id);
}

void CardActionsModel::jump(SessionStore& store, const Session& session, std::string_view reason) {
    store.markDoneRead(session.id, reason);
    if (const auto& jump = CardServices::jump()) {
        jump(session);
    }
}

void CardActionsModel::pressMarkRead(latch::PanelPresence* presence, const std::string& id,
                                     const std::function<void()>& mark) {
    if (presence && presence->heldTiles()) {
        presence->releaseTile(QString::fromStdString(id));
    }
    // Runs whether or not a tile was held, and after any release.
    mark();
}

CardActionsModel::CardActionsModel(QObject* parent) : CardSessionFeed(parent) {}

QVariantList CardActionsModel::menu() const {
    if (!session() || !store()) {
        return {};
    }
    return menuFor(*session(), *store(), homeDirectory().string());
}

bool CardActionsModel::offersHide() const {
    return session() && !session()->id.starts_with("intro-");
}

bool CardActionsModel::isSilenced() const {
    return session() && store() && store()->silence().isSilenced(*session());
}

QString CardActionsModel::hostName() const {
    return session() ? QString::fromStdString(session()->hostName()) : QString();
}

QString CardActionsModel::jumpHelp() const {
    return "Go to this session in " + hostName();
}

bool CardActionsModel::tapJumps() const {
    return session() && engine(*session()) == "herdr";
}

void CardActionsModel::run(const QString& action, const QString& path,
                           latch::PanelPresence* presence) {
    if (!session() || !store()) {
        return;
    }
    // A copy, because the changes below go through the store and could alter or replace the
    // session behind the pointer while it is still being read.
    const Session shown = *session();
    SilenceRuleStore& silence = store()->silence();
    if (action == "open") {
        openConversation();
    } else if (action == "jump") {
        jump("Jump");
    } else if (action == "markRead") {
        markRead(presence);
    } else if (action == "unhide") {
        silence.unhide(shown);
    } else if (action == "hide") {
        // The menu offers it to every session; only the hover button spares
        // the demo sessions.
        silence.hide(shown, shown.displayTitle(isProjectNameAmbiguous()));
    } else if (action == "hideFolder") {
        // Only a folder the menu offered for this session, never one a
        // caller made up.
        for (const QVariant& item : menu()) {
            const QVariantMap map = item.toMap();
            // Compares with a freshly built menu, so a folder is refused once the session's menu
            // no longer offers it.
            if (map.value("action") == "hideFolder" && map.value("path") == path) {
                silence.hideFolder(path.toStdString());
                return;
            }
        }
    } else if (action == "hidePrompt") {
        // Takes nothing from path: the seed is read again from the session's first prompt, and
        // without a seed no rule is made.
        if (const auto seed = promptSeed(shown.firstPrompt)) {
            SilenceRule rule;
            rule.id = UUID::random();
            rule.field = SilenceRule::Field::prompt;
            rule.match = SilenceRule::Match::prefix;
            rule.pattern = *seed;
            rule.isEnabled = true;
            silence.hideMatching(rule);
        }
    }
}

void CardActionsModel::openConversation() {
    if (session() && store()) {
        // The temporary copy lives until the static function returns, so marking read can't change
        // the session that is then warmed and opened.
        openConversation(*store(), Session(*session()));
    }
}

void CardActionsModel::jump(const QString& reason) {
    if (session() && store()) {
        jump(*store(), Session(*session()), reason.toStdString());
    }
}

void CardActionsModel::press() {
    if (tapJumps()) {
        jump("Jump");
    } else {
        openConversation();
    }
}

void CardActionsModel::hide() {
    if (session() && store() && offersHide()) {
        const Session shown = *session();
        store()->silence().hide(shown, shown.displayTitle(isProjectNameAmbiguous()));
    }
}

void CardActionsModel::unhide() {
    if (session() && store()) {
        store()->silence().unhide(Session(*session()));
    }
}

void CardActionsModel::markRead(latch::PanelPresence* presence) {
    // The finish is checked again here, as the session may have been read since the menu was
    // built.
    if (!session() || !store() || !unreadFinish(*session())) {
        return;
    }
    const Session shown = *session();
    SessionStore* held = store();
    const bool failed = std::holds_alternative<SessionStatus::Failed>(shown.status.value);
    // The lambda captures locals by reference, which holds because pressMarkRead calls it before
    // returning and doesn't keep it.
    pressMarkRead(presence, shown.id, [&] {
        if (failed) {
            held->markFailureRead(shown.id, "Mark read");
        } else {
            held->markDoneRead(shown.id, "Mark read");
        }
    });
}

}  // namespace brimlatch::card
