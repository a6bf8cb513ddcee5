/*
 * Works out what a card's header shows from the session supplied by its base class. Static
 * functions hold the rules and work on a given Session, Surroundings and clock; the member getters
 * guard against having no session, gather those inputs and convert the result for QML. The getters
 * read their sources afresh on each call, so a new value reaches the screen only when changed() is
 * emitted. That signal is raised here by a new cache clock, and by the session's header chip
 * opening or closing once followServices() has connected it. Presses and hovers go out through
 * CardServices, HeaderChips and CardActionsModel.
 */
#include "UI/Card/CardHeaderModel.hpp"

#include <set>

#include "Core/Agents/AgentKind.hpp"
#include "Core/Payload/ModelName.hpp"
#include "Core/Runtime/CurrentDate.hpp"
#include "Core/Settings/AppSettings.hpp"
#include "Core/Text/Unicode.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Card/CardActionsModel.hpp"
#include "UI/Card/CardServices.hpp"
#include "UI/Card/HeaderChips.hpp"
#include "UI/Card/PromptCacheChipModel.hpp"

namespace brimlatch::card {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString text(const std::optional<std::string>& value) {
    return value ? QString::fromStdString(*value) : QString();
}

// The separator goes in only once the output has text, so empty leading parts leave no stray
// separator: {"", "a", "b"} with ", " gives "a, b".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) {
            out += separator;
        }
        out += part;
    }
    return out;
}

bool present(const std::optional<std::string>& value) {
    return value && !value->empty();
}

/// The place's " · "-separated parts, in order.
std::vector<std::string> placeParts(const std::string& place) {
    std::vector<std::string> parts;
    std::string_view rest = place;
    constexpr std::string_view separator = " · ";
    for (;;) {
        const auto at = rest.find(separator);
        // On the last round `at` is npos and substr takes all that is left, so the final part is
        // stored before the return. A place without a separator comes back whole as one part, and
        // an empty place gives one empty part, which statedOnce() later drops.
        parts.emplace_back(rest.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        // Both find() and size() count bytes, so the multi-byte dot is stepped over whole.
        rest.remove_prefix(at + separator.size());
    }
}

constexpr const char* showsSessionCostKey = "showsSessionCost";

}  // namespace

bool CardHeaderModel::isDemo(const Session& session) {
    return session.id.starts_with("intro-");
}

// Compares by a trimmed, lower-cased key but keeps the first spelling untouched. With `after`
// "Api", the texts {"main", " API ", "Main"} give {"main"}: "api" is already seen, and the second
// "main" fails to insert. `after` is lower-cased but not trimmed, so white space around it would
// stop a match.
std::vector<std::string> CardHeaderModel::statedOnce(const std::vector<std::string>& texts,
                                                     const std::optional<std::string>& after) {
    std::set<std::string> seen;
    if (after) {
        seen.insert(unicode::lowercased(*after));
    }
    std::vector<std::string> kept;
    for (const auto& candidate : texts) {
        // Line breaks are kept: only other white space is trimmed.
        auto key = unicode::lowercased(unicode::trimmed(candidate, [](char32_t c) {
            return unicode::isWhiteSpace(c) && !unicode::isNewline(c);
        }));
        // The empty test must come first, because the insert moves the key away; insert() reports
        // through `second` whether the key was new.
        if (!key.empty() && seen.insert(std::move(key)).second) {
            kept.push_back(candidate);
        }
    }
    return kept;
}

// The order of the pushes is the order on screen, and it also decides which of two equal texts
// survives statedOnce().
std::vector<std::string> CardHeaderModel::footnoteParts(const Session& session,
                                                        const Surroundings& around) {
    std::vector<std::string> parts;
    if (around.showsBranch && present(session.gitBranch)) {
        parts.push_back(*session.gitBranch);
    }
    // Herdr stands in as host only when the session names no terminal app of its own and the
    // service gave a place for it.
    const bool herdrHost = !session.terminal.appName && around.herdrKnown && around.herdrPlace;
    if (session.terminal.appName || herdrHost) {
        // Inside this branch, a false herdrHost means appName is set, so the dereference holds.
        parts.push_back(herdrHost ? std::string("Herdr") : *session.terminal.appName);
        const bool herdrTerminal = session.terminal.bundleID == "dev.herdr.app";
        // A session whose own terminal is Herdr gets the place parts too, but it may have no
        // place, hence the second test.
        if ((herdrHost || herdrTerminal) && around.herdrPlace) {
            for (auto& part : placeParts(*around.herdrPlace)) {
                parts.push_back(std::move(part));
            }
        }
    }
    if (session.detectedName) {
        parts.push_back(*session.detectedName);
    }
    return statedOnce(parts, session.folderSubtitle());
}

// A shown branch takes over the whole help text, leaving out host and agent name; otherwise the
// help lists the same parts as the footnote.
std::string CardHeaderModel::footnoteHelp(const Session& session, const Surroundings& around) {
    if (session.gitBranch && around.showsBranch) {
        return (session.isLinkedWorktree == true ? "Linked worktree on " : "On ") +
               *session.gitBranch;
    }
    return joined(footnoteParts(session, around), " · ");
}

// The gate for all model texts: a returned name implies that session.context is set, which
// effortName() and modelHelp() rely on when they dereference it.
std::optional<std::string> CardHeaderModel::shortModel(const Session& session) {
    if (isDemo(session) || !session.context) {
        return std::nullopt;
    }
    return ModelName::shortName(session.context->model);
}

std::optional<std::string> CardHeaderModel::effortName(const Session& session) {
    if (!shortModel(session)) {
        return std::nullopt;
    }
    return ModelName::effort(session.context->effort);
}

// `after` says whether something stands before the model on its line. Name "M" with effort "high"
// gives " · M · high" when true and "M · high" when false.
std::string CardHeaderModel::modelLabel(const Session& session, const std::string& name,
                                        bool after) {
    std::string label = after ? " · " : "";
    label += name;
    if (const auto effort = effortName(session)) {
        label += " · " + *effort;
    }
    return label;
}

std::string CardHeaderModel::modelHelp(const Session& session) {
    const auto name = shortModel(session);
    if (!name) {
        return {};
    }
    // Prefers the full model name and falls back to the short one when the context carries none.
    std::string help = "Runs on " + session.context->model.value_or(*name);
    if (const auto effort = effortName(session)) {
        help += ", reasoning effort " + *effort;
    }
    return help;
}

std::string CardHeaderModel::modelAccessibleName(const Session& session) {
    const auto name = shortModel(session);
    if (!name) {
        return {};
    }
    std::string label = "Model " + *name;
    if (const auto effort = effortName(session)) {
        label += ", effort " + *effort;
    }
    return label;
}

bool CardHeaderModel::showsWhereLine(const Session& session, const Surroundings& around) {
    return session.folderSubtitle() || !footnoteParts(session, around).empty() ||
           shortModel(session);
}

// An open chip stays visible even after the clock rule would hide it, but without a prompt cache
// there is no chip at all.
bool CardHeaderModel::showsCacheChip(const Session& session, Date clock, bool open) {
    return session.promptCache && (open || PromptCacheChipModel::shows(session, clock));
}

bool CardHeaderModel::hasMetaChips(const Session& session, Date clock, bool cacheOpen,
                                   bool costPill) {
    return session.autoApprovePermissions || session.context ||
           showsCacheChip(session, clock, cacheOpen) || costPill;
}

CardHeaderModel::CardHeaderModel(QObject* parent) : CardSessionFeed(parent) {}

CardHeaderModel::Surroundings CardHeaderModel::surroundings() const {
    Surroundings around;
    around.showsBranch = AppSettings::showsBranchChip(UserDefaults::standard());
    // The service may be unset. Then herdrKnown stays false and footnoteParts() cannot name Herdr
    // as host. With the service set, herdrKnown is true even if it has no place for this session.
    if (const auto& place = CardServices::herdrPlace(); place && session()) {
        around.herdrKnown = true;
        around.herdrPlace = place(session()->id);
    }
    return around;
}

// Zero or a negative cache clock means the current time.
Date CardHeaderModel::clock() const {
    return cacheClock_ > 0 ? Date::fromUnixSeconds(cacheClock_) : currentDate();
}

QString CardHeaderModel::title() const {
    return session() ? text(session()->displayTitle(isProjectNameAmbiguous())) : QString();
}

QString CardHeaderModel::brand() const {
    const auto brand = session() ? session()->brand() : std::nullopt;
    return brand ? text(std::string(rawValue(*brand))) : QString();
}

QString CardHeaderModel::machine() const {
    return session() ? text(session()->machine) : QString();
}

bool CardHeaderModel::isDemo() const {
    return session() && isDemo(*session());
}

bool CardHeaderModel::showsWhereLine() const {
    return session() && showsWhereLine(*session(), surroundings());
}

QString CardHeaderModel::folderSubtitle() const {
    return session() ? text(session()->folderSubtitle()) : QString();
}

QString CardHeaderModel::cwd() const {
    return session() ? text(session()->cwd) : QString();
}

QString CardHeaderModel::footnote() const {
    if (!session()) {
        return {};
    }
    const auto parts = footnoteParts(*session(), surroundings());
    if (parts.empty()) {
        return {};
    }
    // The leading comma follows the folder drawn before it: parts "main" and "Herdr" give ", main,
    // Herdr" with a folder and "main, Herdr" without.
    return text((session()->folderSubtitle() ? ", " : "") + joined(parts, ", "));
}

QString CardHeaderModel::footnoteHelp() const {
    return session() ? text(footnoteHelp(*session(), surroundings())) : QString();
}

bool CardHeaderModel::showsModel() const {
    return session() && shortModel(*session());
}

QString CardHeaderModel::modelShort() const {
    return session() ? text(shortModel(*session())) : QString();
}

QString CardHeaderModel::modelText() const {
    if (!showsModel()) {
        return {};
    }
    // The same two conditions that put text before the model in the where line; if they drift from
    // showsWhereLine() and footnote(), the dot separator appears at the head of a line or goes
    // missing.
    const bool after =
        session()->folderSubtitle() || !footnoteParts(*session(), surroundings()).empty();
    return text(modelLabel(*session(), *shortModel(*session()), after));
}

QString CardHeaderModel::modelTextFirst() const {
    return showsModel() ? text(modelLabel(*session(), *shortModel(*session()), false)) : QString();
}

QString CardHeaderModel::modelHelp() const {
    return session() ? text(modelHelp(*session())) : QString();
}

QString CardHeaderModel::modelAccessibleName() const {
    return session() ? text(modelAccessibleName(*session())) : QString();
}

void CardHeaderModel::setCacheClock(double seconds) {
    // All properties share changed(), so setting an equal time must not emit, or each binding
    // would be read again for nothing.
    if (seconds != cacheClock_) {
        cacheClock_ = seconds;
        Q_EMIT changed();
    }
}

// An empty session ID is stopped here, so no chip card is asked for without a session.
bool CardHeaderModel::cacheOpen() const {
    return !sessionID().isEmpty() &&
           HeaderChips::shared().card(sessionID().toStdString())->cacheOpen();
}

void CardHeaderModel::followServices() {
    // Drops the link to the earlier session's chip card first. Otherwise a reused header would
    // keep reacting to the old card, and repeated calls would stack up connections.
    disconnect(chipConnection_);
    if (!sessionID().isEmpty()) {
        // Forwards one signal to another, so opening or closing the chip makes QML reread
        // cacheOpen, showsCacheChip and hasMetaChips.
        chipConnection_ = connect(HeaderChips::shared().card(sessionID().toStdString()),
                                  &HeaderChipCard::openChanged, this, &CardSessionFeed::changed);
    }
}

bool CardHeaderModel::autoApprove() const {
    return session() && session()->autoApprovePermissions;
}

bool CardHeaderModel::showsCacheChip() const {
    return session() && showsCacheChip(*session(), clock(), cacheOpen());
}

// Zero stands for no session or no prompt cache, as in the two getters below.
double CardHeaderModel::cacheLastRequestAt() const {
    return session() && session()->promptCache ? session()->promptCache->lastRequestAt.unixSeconds()
                                               : 0;
}

double CardHeaderModel::cacheTtl() const {
    return session() && session()->promptCache ? session()->promptCache->ttl : 0;
}

double CardHeaderModel::cacheTokens() const {
    return session() && session()->promptCache ? static_cast<double>(session()->promptCache->tokens)
                                               : 0;
}

bool CardHeaderModel::hasContext() const {
    return session() && session()->context;
}

double CardHeaderModel::contextTokens() const {
    return hasContext() ? static_cast<double>(session()->context->tokens) : 0;
}

double CardHeaderModel::contextLimit() const {
    return hasContext() ? static_cast<double>(session()->context->limit) : 0;
}

// The pill needs both the user's setting, which is off by default, and a live bridge for this
// session. `live` is tested before the call because the service may be unset.
bool CardHeaderModel::showsCostPill() const {
    const auto& live = CardServices::hasLiveBridge();
    return session() && UserDefaults::standard().boolean(showsSessionCostKey, false) && live &&
           live(session()->id);
}

bool CardHeaderModel::hasContextPress() const {
    const auto& live = CardServices::hasLiveBridge();
    return session() && live && live(session()->id);
}

bool CardHeaderModel::hasMetaChips() const {
    return session() && hasMetaChips(*session(), clock(), cacheOpen(), showsCostPill());
}

void CardHeaderModel::pressContext() {
    if (!hasContextPress() || !store()) {
        return;
    }
    // Takes a copy because the toggle below runs outside code; the conversation must still open
    // for the session that was pressed, whatever happens to session() meanwhile.
    const Session shown = *session();
    const auto& isOpen = CardServices::isBreakdownOpen();
    // The service only toggles, so calling it on an open breakdown would close it. With no isOpen
    // service the breakdown counts as closed.
    if (!(isOpen && isOpen(shown.id))) {
        if (const auto& toggle = CardServices::toggleBreakdown()) {
            toggle(shown);
        }
    }
    // Runs whether or not the breakdown was toggled, so a press opens the conversation even
    // without a toggle service.
    CardActionsModel::openConversation(*store(), shown);
}

void CardHeaderModel::peekCache(bool shown) {
    if (session() && shown) {
        HeaderChips::shared().peek(HeaderChip::cache, session()->id);
    }
}

}  // namespace brimlatch::card
