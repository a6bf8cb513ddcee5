#include "UI/Conversation/ConversationPageModel.hpp"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Conversation/Model/ConversationCenter.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Settings/AppSettings.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "UI/Card/CardServices.hpp"
#include "UI/Card/RowState.hpp"
#include "UI/Card/SessionSignal.hpp"
#include "UI/Card/SessionStateWords.hpp"
#include "UI/Conversation/ConversationRows.hpp"

namespace brimlatch::conversation {

// Block memo.

BlockCache::BlockCache() {
    auto incremental = std::make_shared<ConversationBuilder::IncrementalBlocks>();
    build_ = [incremental](const std::vector<ConversationEntry>& entries, bool reachedStart,
                           const ConversationLiveState& live,
                           bool joins) -> const std::vector<ConversationBlock>& {
        return incremental->blocks(entries, reachedStart, live, joins);
    };
    stamps_ = [incremental] { return &incremental->stamps(); };
}

ConversationLiveState BlockCache::liveState(const Session& session) {
    ConversationLiveState live;
    live.isWorking = session.status.is(SessionStatus::Case::working);
    live.isAsking = session.status.isAsking();
    live.isUnderway = live.isWorking || live.isAsking;
    live.plan = session.plan;
    live.helpers = session.runningSubagents;
    if (session.foldedAgents) {
        live.helpers.insert(live.helpers.end(), session.foldedAgents->begin(),
                            session.foldedAgents->end());
    }
    return live;
}

const std::vector<ConversationBlock>& BlockCache::blocks(
    std::int64_t generation, const std::vector<ConversationEntry>& entries, bool reachedStart,
    bool joinsProseLines, const ConversationLiveState& live) {
    BlockCacheKey key{generation,
                      entries.size(),
                      entries.empty() ? std::nullopt : std::optional(entries.front().id),
                      entries.empty() ? std::nullopt : std::optional(entries.back().id),
                      reachedStart,
                      live};
    if (key_ && *key_ == key && blocks_) {
        return *blocks_;
    }
    key_ = std::move(key);
    blocks_ = &build_(entries, reachedStart, live, joinsProseLines);
    return *blocks_;
}

const std::vector<ConversationBlock>& BlockCache::blocks(const ConversationModel& model,
                                                         const Session& session) {
    return blocks(model.generation(), model.entries(), model.reachedStart(),
                  model.joinsProseLines(), liveState(session));
}

// Dock rule.

namespace ConversationDock {

std::string engine(const std::string& sessionID) {
    return sessionID.substr(0, sessionID.find(':'));
}

DockChoice kind(const Session& session, const DockSurroundings& around) {
    using Kind = DockChoice::Kind;
    if (session.status.isAsking() || session.status.is(SessionStatus::Case::failed)) {
        return {Kind::card, {}};
    }
    if (session.nextStep && (session.nextStep->ask || !session.nextStep->actions.empty())) {
        return {Kind::card, {}};
    }
    const std::string place = engine(session.id);
    if (place == "herdr") {
        return {Kind::none, {}};
    }
    if (around.hasLiveState) {
        return {Kind::reply, {}};
    }
    const Date hubStart = around.hubStartedAt.value_or(Date{-1e18});
    const Date settled =
        hubStart.secondsSinceReferenceDate > session.startedAt.secondsSinceReferenceDate
            ? hubStart
            : session.startedAt;
    if (session.agent == AgentKind::claudeCode && place != "remote" && around.setupExists &&
        around.now.secondsSince(settled) >= 8) {
        if (around.switchOn == true && around.reachProblem) {
            return {Kind::elsewhere, *around.reachProblem};
        }
        if (around.switchOn == false) {
            return {Kind::elsewhere, "Reply in " + session.hostName() +
                                         ", or turn on prompts from the notch in Settings."};
        }
    }
    return {Kind::elsewhere, "Reply " + session.hostPlace() + "."};
}

}  // namespace ConversationDock

// Header texts.

namespace ConversationHeaderText {

std::string agentName(const Session& session) {
    if (session.detectedName && !session.detectedName->empty()) {
        return *session.detectedName;
    }
    switch (session.agent) {
        case AgentKind::claudeCode:
            return "Claude Code";
        case AgentKind::codex:
            return "Codex";
        case AgentKind::cursor:
            return "Cursor";
        case AgentKind::gemini:
            return "Gemini";
        case AgentKind::qwen:
            return "Qwen";
        case AgentKind::opencode:
            return "opencode";
        default:
            return "Agent";
    }
}

std::string subtitle(const Session& session, bool showsBranch) {
    std::vector<std::string> parts;
    if (auto folder = session.folderSubtitle()) {
        parts.push_back(*folder);
    }
    if (showsBranch && session.gitBranch && !session.gitBranch->empty()) {
        parts.push_back(*session.gitBranch);
    }
    std::string agent = agentName(session);
    if (session.terminal.appName && !session.terminal.appName->empty()) {
        agent += " in " + *session.terminal.appName;
    }
    parts.push_back(agent);
    std::string joined;
    for (const auto& part : parts) {
        joined += (joined.empty() ? "" : " · ") + part;
    }
    return joined;
}

std::string title(const Session& session, const std::set<std::string>& ambiguous) {
    const std::string folder =
        session.cwd == "unknown"
            ? std::string("No folder")
            : QDir(QString::fromStdString(session.cwd)).dirName().toStdString();
    return session.displayTitle(ambiguous.contains(folder));
}

}  // namespace ConversationHeaderText

namespace {

std::string agentWord(AgentKind kind) {
    switch (kind) {
        case AgentKind::claudeCode:
            return "Claude";
        case AgentKind::codex:
            return "Codex";
        case AgentKind::cursor:
            return "Cursor";
        case AgentKind::gemini:
            return "Gemini";
        case AgentKind::qwen:
            return "Qwen";
        case AgentKind::opencode:
            return "opencode";
        default:
            return "This agent";
    }
}

}  // namespace

// The block list.

int ConversationBlockList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ConversationBlockList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) {
        return {};
    }
    const Row& row = rows_[std::size_t(index.row())];
    return role == BlockRole     ? QVariant(row.block)
           : role == BlockIDRole ? QVariant(row.id)
                                 : QVariant();
}

QHash<int, QByteArray> ConversationBlockList::roleNames() const {
    return {{BlockRole, "blockData"}, {BlockIDRole, "blockID"}};
}

void ConversationBlockList::apply(const QVariantList& rows) {
    const int before = count();
    std::vector<Row> wanted;
    wanted.reserve(std::size_t(rows.size()));
    QSet<QString> wantedIDs;
    for (const auto& value : rows) {
        QVariantMap block = value.toMap();
        QString id = block.value("id").toString();
        if (wantedIDs.contains(id)) {
            continue;
        }
        wantedIDs.insert(id);
        wanted.push_back({std::move(id), std::move(block)});
    }
    // Rows that went, in runs from the end.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        if (wantedIDs.contains(rows_[std::size_t(i)].id)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !wantedIDs.contains(rows_[std::size_t(first - 1)].id)) {
            --first;
        }
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }
    // What stays is in the wanted order unless blocks swapped places; a row
    // out of order goes and comes back where it belongs.
    std::unordered_map<std::string, std::size_t> wantedAt;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        wantedAt.emplace(wanted[i].id.toStdString(), i);
    }
    std::size_t last = 0;
    for (int i = 0; i < int(rows_.size());) {
        std::size_t at = wantedAt[rows_[std::size_t(i)].id.toStdString()];
        if (i > 0 && at < last) {
            beginRemoveRows({}, i, i);
            rows_.erase(rows_.begin() + i);
            endRemoveRows();
            continue;
        }
        last = at;
        ++i;
    }
    // New rows in runs, and changes.
    std::size_t i = 0;
    while (i < wanted.size()) {
        if (i < rows_.size() && rows_[i].id == wanted[i].id) {
            if (rows_[i].block != wanted[i].block) {
                rows_[i].block = std::move(wanted[i].block);
                const QModelIndex changed = index(int(i));
                Q_EMIT dataChanged(changed, changed, {BlockRole});
            }
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < wanted.size() && (i >= rows_.size() || wanted[end].id != rows_[i].id)) {
            ++end;
        }
        beginInsertRows({}, int(i), int(end) - 1);
        rows_.insert(rows_.begin() + std::ptrdiff_t(i),
                     std::make_move_iterator(wanted.begin() + std::ptrdiff_t(i)),
                     std::make_move_iterator(wanted.begin() + std::ptrdiff_t(end)));
        endInsertRows();
        i = end;
    }
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

int ConversationBlockList::indexOf(const QString& id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id == id) {
            return int(i);
        }
    }
    return -1;
}

QString ConversationBlockList::idAt(int row) const {
    return row >= 0 && row < count() ? rows_[std::size_t(row)].id : QString();
}

// The page's model.

double ConversationPageModel::roomLeft(double maxHeight, double header, double dock) {
    return std::max(160.0, maxHeight - header - dock - 1);
}

double ConversationPageModel::listHeight(double maxHeight, double header, double dock,
                                         double content) {
    return std::min(roomLeft(maxHeight, header, dock), std::max(content, 1.0));
}

double ConversationPageModel::scrollTarget(double offset, double distance, double extent,
                                           double viewport) {
    return std::min(std::max(0.0, offset + distance), std::max(0.0, extent - viewport));
}

double ConversationPageModel::pageStep(double viewport) {
    return std::max(viewport - 60, 80.0);
}

ConversationPageModel::ConversationPageModel(QObject* parent)
    : CardSessionFeed(parent), list_(this) {
    setDock(true);
    connect(this, &CardSessionFeed::changed, this, [this] { sessionMoved(); });
    // Another session's page starts from nothing: its own model and blocks.
    connect(this, &CardSessionFeed::sessionIDChanged, this, [this] {
        if (model_ && QString::fromStdString(model_->sessionID()) != sessionID()) {
            closeModel();
            shownBlocks_.clear();
            shownRows_.clear();
            list_.apply({});
            cache_ = BlockCache();
            place_.clear();
        }
    });
}

ConversationPageModel::~ConversationPageModel() {
    setActive(false);
}

void ConversationPageModel::setSource(card::SessionCardSource* source) {
    if (source_ == source) {
        return;
    }
    if (sourceConnection_) {
        disconnect(sourceConnection_);
    }
    source_ = source;
    if (source_) {
        sourceConnection_ = connect(source_, &card::SessionCardSource::replaced, this,
                                    [this] { setStore(source_->store()); });
        setStore(source_->store());
    }
    Q_EMIT sourceChanged();
}

void ConversationPageModel::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active_) {
        openModel();
    } else {
        closeModel();
    }
    Q_EMIT activeChanged();
}

void ConversationPageModel::setDockSurroundings(
    std::function<DockSurroundings(const Session&)> read) {
    surroundings_ = std::move(read);
    Q_EMIT changed();
}

void ConversationPageModel::followServices() {}

void ConversationPageModel::openModel() {
    if (!session() || model_) {
        return;
    }
    const std::string id = session()->id;
    model_ = ConversationCenter::shared().open(*session());
    place_ = QString::fromStdString(ConversationCenter::shared().place(id).value_or(""));
    modelConnection_ = model_->changed.connect([this] { modelMoved(); });
    refreshBlocks();
    refreshChip();
    Q_EMIT modelChanged();
}

void ConversationPageModel::closeModel() {
    minute_ = {};
    if (!model_) {
        return;
    }
    modelConnection_ = {};
    // Being at the bottom forgets the place: the next opening starts there.
    ConversationCenter::shared().setPlace(
        model_->sessionID(),
        readerPlace_.isEmpty() ? std::nullopt : std::optional(readerPlace_.toStdString()));
    readerPlace_.clear();
    ConversationCenter::shared().close(model_->sessionID());
    model_.reset();
    Q_EMIT modelChanged();
}

void ConversationPageModel::modelMoved() {
    refreshBlocks();
    Q_EMIT modelChanged();
}

void ConversationPageModel::sessionMoved() {
    if (active_ && !model_) {
        openModel();
        return;
    }
    refreshBlocks();
    refreshChip();
}

void ConversationPageModel::refreshBlocks() {
    if (!model_ || !session()) {
        return;
    }
    const ConversationModel& model = *model_;
    if (model.phase() != ConversationModel::Phase::ready && model.entries().empty()) {
        return;
    }
    const std::vector<ConversationBlock>* built = &cache_.blocks(model, *session());
    // A block whose stamp is the same was not built again: only the blocks
    // that were are compared, by their rows, so a change near the end of a
    // long conversation costs what changed.
    const std::vector<std::uint64_t>* stamps = cache_.stamps();
    if (stamps && stamps->size() != built->size()) {
        stamps = nullptr;
    }
    RowContext context{session()->cwd, QDir::homePath().toStdString(), currentDate()};
    std::unordered_map<std::string_view, std::size_t> old;
    old.reserve(shownBlocks_.size());
    for (std::size_t i = 0; i < shownBlocks_.size(); ++i) {
        old.emplace(shownBlocks_[i].id, i);
    }
    QVariantList rows;
    rows.reserve(qsizetype(built->size()));
    std::vector<Shown> shown;
    shown.reserve(built->size());
    bool same = built->size() == shownBlocks_.size();
    for (std::size_t i = 0; i < built->size(); ++i) {
        const ConversationBlock& block = (*built)[i];
        std::string id = block.id();
        const std::uint64_t stamp = stamps ? (*stamps)[i] : 0;
        auto found = old.find(id);
        const bool kept =
            found != old.end() && (stamps ? shownBlocks_[found->second].stamp == stamp
                                          : shownBlocks_[found->second].block == block);
        if (kept) {
            rows.push_back(shownRows_[qsizetype(found->second)]);
            same = same && found->second == i;
        } else {
            QVariantMap row = ConversationRows::row(block, context);
            // Built again as it was: the row stays, and so does its delegate.
            if (found != old.end() && row == shownRows_[qsizetype(found->second)].toMap()) {
                rows.push_back(shownRows_[qsizetype(found->second)]);
                same = same && found->second == i;
            } else {
                rows.push_back(std::move(row));
                same = false;
            }
        }
        shown.push_back(Shown{std::move(id), stamp,
                              stamps ? std::nullopt : std::optional<ConversationBlock>(block)});
    }
    shownBlocks_ = std::move(shown);
    if (same) {
        shownRows_ = rows;
        return;
    }
    ++builds_;
    shownRows_ = rows;
    list_.apply(rows);
}

void ConversationPageModel::refreshChip() {
    minute_ = {};
    if (!session()) {
        return;
    }
    const Date now = currentDate();
    const auto words = SessionStateWords::describe(*session(), now);
    const RowState state = rowState(*session());
    const bool coloured = state == RowState::needsYou || state == RowState::question;
    chipLabel_ = QString::fromStdString(words.label);
    chipDetail_ = QString::fromStdString(words.detail.value_or(""));
    chipColour_ = coloured ? colour(state) : words.colour;
    chipSymbol_ = !coloured                     ? QString()
                  : state == RowState::question ? QStringLiteral("questionmark.bubble.fill")
                                                : QStringLiteral("hand.raised.fill");
    Q_EMIT chipChanged();
    if (!active_ || !MainThread::isInstalled()) {
        return;
    }
    // Drawn again at the start of the next minute.
    const double seconds = now.unixSeconds();
    const double untilMinute = 60 - std::fmod(seconds, 60.0);
    minute_ = MainActor::current().after(
        std::chrono::milliseconds(std::int64_t(std::ceil(untilMinute * 1000))),
        [this] { refreshChip(); });
}

int ConversationPageModel::content() const {
    if (!model_) {
        return Loading;
    }
    const ConversationModel& model = *model_;
    if (model.phase() == ConversationModel::Phase::ready || !model.entries().empty()) {
        // The blocks always open with the session's start once the start is
        // read: with no entry after it there is nothing to read yet.
        return (list_.count() > 0 && !model.entries().empty()) || !model.reachedStart() ? List
                                                                                        : Empty;
    }
    switch (model.phase()) {
        case ConversationModel::Phase::archived:
        case ConversationModel::Phase::missing:
        case ConversationModel::Phase::unavailable:
            return Message;
        default:
            return Loading;
    }
}

QString ConversationPageModel::message() const {
    if (content() == Empty) {
        return "Nothing in the conversation yet.";
    }
    if (content() != Message || !session()) {
        return {};
    }
    switch (model_->phase()) {
        case ConversationModel::Phase::archived:
            return "Codex archived this conversation.";
        case ConversationModel::Phase::missing:
            return "The transcript is not there yet.";
        default:
            return QString::fromStdString(agentWord(session()->agent) +
                                          " keeps no conversation Brimlatch can read.");
    }
}

QString ConversationPageModel::detail() const {
    if (content() != Message || !session()) {
        return {};
    }
    switch (model_->phase()) {
        case ConversationModel::Phase::archived:
            return "It can be read here again once the thread is resumed.";
        case ConversationModel::Phase::missing:
            return "It appears once the session has written its first turn.";
        default:
            return QString::fromStdString("Its history is " + session()->hostPlace() + ".");
    }
}

QString ConversationPageModel::actionLabel() const {
    if (content() != Message || !session() ||
        model_->phase() == ConversationModel::Phase::missing) {
        return {};
    }
    return QString::fromStdString("Open " + session()->hostPlace());
}

bool ConversationPageModel::reachedStart() const {
    return model_ && model_->reachedStart();
}

bool ConversationPageModel::reachedLimit() const {
    return model_ && model_->reachedLimit();
}

bool ConversationPageModel::isLoadingOlder() const {
    return model_ && model_->isLoadingOlder();
}

bool ConversationPageModel::olderReadsFailing() const {
    return model_ && model_->olderReadsFailing();
}

QString ConversationPageModel::earlierText() const {
    if (!model_ || model_->reachedStart() || !session()) {
        return {};
    }
    if (model_->reachedLimit()) {
        return QString::fromStdString("Older messages are only " + session()->hostPlace() + ".");
    }
    if (model_->olderReadsFailing()) {
        return "Earlier messages could not be read; trying again";
    }
    return model_->isLoadingOlder() ? QStringLiteral("Loading earlier messages") : QString();
}

double ConversationPageModel::appended() const {
    return model_ ? double(model_->appended()) : 0;
}

QString ConversationPageModel::firstEntryID() const {
    return model_ && !model_->entries().empty()
               ? QString::fromStdString(model_->entries().front().id.text())
               : QString();
}

QString ConversationPageModel::transcriptPath() const {
    if (!session() || ConversationDock::engine(session()->id) == "remote") {
        return {};
    }
    return QString::fromStdString(session()->transcriptPath.value_or(""));
}

QString ConversationPageModel::title() const {
    if (!session()) {
        return {};
    }
    return QString::fromStdString(ConversationHeaderText::title(
        *session(), store() ? store()->ambiguousProjectNames() : std::set<std::string>{}));
}

QString ConversationPageModel::subtitle() const {
    return session() ? QString::fromStdString(ConversationHeaderText::subtitle(
                           *session(), AppSettings::showsBranchChip(UserDefaults::standard())))
                     : QString();
}

QString ConversationPageModel::brand() const {
    if (!session()) {
        return {};
    }
    auto brand = session()->brand();
    return brand ? QString::fromStdString(std::string(rawValue(*brand))) : QString();
}

QString ConversationPageModel::machine() const {
    return session() ? QString::fromStdString(session()->machine.value_or("")) : QString();
}

QString ConversationPageModel::cwd() const {
    return session() ? QString::fromStdString(session()->cwd) : QString();
}

QString ConversationPageModel::jumpHelp() const {
    return session() ? QString::fromStdString("Go to this session in " + session()->hostName() +
                                              " (Ctrl+J)")
                     : QString();
}

bool ConversationPageModel::hasContext() const {
    return session() && session()->context.has_value();
}

double ConversationPageModel::contextTokens() const {
    return hasContext() ? double(session()->context->tokens) : 0;
}

double ConversationPageModel::contextLimit() const {
    return hasContext() ? double(session()->context->limit) : 0;
}

DockChoice ConversationPageModel::dock() const {
    if (!session()) {
        return {};
    }
    DockSurroundings around;
    if (surroundings_) {
        around = surroundings_(*session());
    } else {
        const auto& live = card::CardServices::hasLiveBridge();
        around.hasLiveState = live && live(session()->id);
        around.now = currentDate();
    }
    return ConversationDock::kind(*session(), around);
}

QString ConversationPageModel::dockKind() const {
    switch (dock().kind) {
        case DockChoice::Kind::card:
            return "card";
        case DockChoice::Kind::reply:
            return "reply";
        case DockChoice::Kind::elsewhere:
            return "elsewhere";
        case DockChoice::Kind::none:
            break;
    }
    return "none";
}

QString ConversationPageModel::dockMessage() const {
    return QString::fromStdString(dock().message);
}

QString ConversationPageModel::openLabel() const {
    if (!session()) {
        return {};
    }
    const bool hasApp = session()->terminal.appName && !session()->terminal.appName->empty();
    return hasApp || session()->isClaudeDesktopHosted()
               ? QString::fromStdString("Open in " + session()->hostName())
               : QString();
}

void ConversationPageModel::loadOlder() {
    if (model_) {
        model_->loadOlder();
    }
}

void ConversationPageModel::markReadAndJump(const char* reason) {
    if (!session()) {
        return;
    }
    const Session shown = *session();
    if (store()) {
        store()->markDoneRead(shown.id, reason);
    }
    if (const auto& jump = card::CardServices::jump()) {
        jump(shown);
    }
}

void ConversationPageModel::openInHost() {
    markReadAndJump("Conversation");
}

void ConversationPageModel::jump() {
    markReadAndJump("Jump");
}

bool ConversationPageModel::keyMayAnswer(const QString& what) const {
    if (!session()) {
        return false;
    }
    const Session& shown = *session();
    const AgentCapabilities can = shown.capabilities();
    if (what == "allow" || what == "deny") {
        const auto* permission = shown.status.as<SessionStatus::NeedsPermission>();
        if (!permission) {
            return false;
        }
        if (permission->request.tool &&
            std::holds_alternative<ToolDetail::Plan>(permission->request.tool->value)) {
            return false;
        }
        return shown.canAnswer(std::nullopt) && (what == "allow" ? can.canApprove : can.canDeny);
    }
    if (what == "option") {
        const auto* waiting = shown.status.as<SessionStatus::WaitingForInput>();
        return waiting && waiting->inquiry.isAnswerableInNotch() && can.canAnswer &&
               shown.canAnswer(std::nullopt);
    }
    return false;
}

}  // namespace brimlatch::conversation
