/*
 * Turns a session and its conversation model into what a conversation page shows: a list of block
 * rows, a status chip, header texts, a dock choice and the message shown when there is no list.
 * While the page is active a model is held open; its changes and those of the session lead to
 * refreshBlocks, where BlockCache builds the blocks, changedBlockSpans finds what differs from the
 * last build, and ConversationBlockList patches those rows so that views keep their delegates.
 * shown_ and list_ run in parallel, row for row, and must be changed together. Texts and the dock
 * choice are worked out anew at each read.
 */
#include "UI/Conversation/ConversationPageModel.hpp"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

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
    // Both lambdas share one builder, so the stamps read after a build belong to the blocks of
    // that build. A fresh BlockCache starts with a fresh builder, which is how the page drops
    // everything built for an earlier session.
    auto incremental = std::make_shared<ConversationBuilder::IncrementalBlocks>();
    build_ = [incremental](const std::vector<ConversationEntry>& entries, bool reachedStart,
                           const ConversationLiveState& live,
                           bool joins) -> const std::vector<ConversationBlock>& {
        // The lambda's return type is spelled out as a reference. Without it the lambda would
        // return a copy, and the address that blocks() keeps in blocks_ would point at a
        // temporary.
        return incremental->blocks(entries, reachedStart, live, joins);
    };
    stamps_ = [incremental] { return &incremental->stamps(); };
}

// Gathers the part of a session that affects how blocks are built. It becomes part of the cache
// key, so a change of status, plan or helpers builds again even when no entry was added.
ConversationLiveState BlockCache::liveState(const Session& session) {
    ConversationLiveState live;
    live.isWorking = session.status.is(SessionStatus::Case::working);
    live.isAsking = session.status.isAsking();
    live.isUnderway = live.isWorking || live.isAsking;
    live.plan = session.plan;
    live.helpers = session.runningSubagents;
    // Folded agents are listed after the running subagents, so the helpers come in a fixed order.
    // The key compares this state as a whole, and a changing order could cause needless builds.
    if (session.foldedAgents) {
        live.helpers.insert(live.helpers.end(), session.foldedAgents->begin(),
                            session.foldedAgents->end());
    }
    return live;
}

// Returns the last build while the key is unchanged. The entries are represented by the
// generation, their count and the ids of the first and last, which keeps the check cheap for long
// conversations; a change in the middle that keeps count and both ends is seen only if the
// generation or another part of the key moves with it. The reference points into the builder, so
// use it before the next build.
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

// The part of a session ID before its first colon: "remote:42" gives "remote". Without a colon
// find returns npos, and the whole ID is returned.
std::string engine(const std::string& sessionID) {
    return sessionID.substr(0, sessionID.find(':'));
}

// Picks the dock by the first rule that fits, so the order is the priority. A session that asks or
// has failed gets the card before its engine is looked at, and a live state gives the reply field
// before any text about replying elsewhere is considered.
DockChoice kind(const Session& session, const DockSurroundings& around) {
    using Kind = DockChoice::Kind;
    if (session.status.isAsking() || session.status.is(SessionStatus::Case::failed)) {
        return {Kind::card, {}};
    }
    // A next step counts only when it has a question or at least one action; an empty one falls
    // through to the later rules.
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
    // An unknown hub start becomes a date far in the past, so the comparison below falls to the
    // session's own start.
    const Date hubStart = around.hubStartedAt.value_or(Date{-1e18});
    const Date settled =
        hubStart.secondsSinceReferenceDate > session.startedAt.secondsSinceReferenceDate
            ? hubStart
            : session.startedAt;
    // The specific hints wait until 8 seconds after the later of hub start and session start. With
    // the hub started at 100 and the session at 95, the clock runs from 100: at 107 the general
    // text below is returned, from 108 on the hints may be. Before that, a missing live state may
    // only mean that none has arrived yet.
    if (session.agent == AgentKind::claudeCode && place != "remote" && around.setupExists &&
        around.now.secondsSince(settled) >= 8) {
        // With the switch on and no reach problem to report, neither branch returns and the
        // general text below is used.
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

// A detected name that is not empty wins over the agent kind; kinds without a case of their own
// are shown as "Agent".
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

// Joins folder, branch and agent with a middle dot, leaving out what is missing. Folder "app",
// branch "main" and Codex in a terminal named "Term" give "app · main · Codex in Term". The agent
// is always added, so the result is never empty.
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

// The folder name is used here only to look up whether several projects share it; displayTitle is
// told the answer and makes the title. It has to be formed the same way as the names in the set,
// or the lookup misses.
std::string title(const Session& session, const std::set<std::string>& ambiguous) {
    const std::string folder =
        session.cwd == "unknown"
            ? std::string("No folder")
            : QDir(QString::fromStdString(session.cwd)).dirName().toStdString();
    return session.displayTitle(ambiguous.contains(folder));
}

}  // namespace ConversationHeaderText

namespace {

// A shorter agent word for the sentence in message(). It goes by the kind alone and, unlike
// agentName, ignores a detected name.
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

// The spans that changed.

namespace {

/// The span between the blocks that stayed at either end; `same(built,
/// listed)` tells whether the block built at one place is the one listed at
/// the other.
template <typename Same>
BlockSpan betweenEnds(std::size_t listed, std::size_t built, Same same) {
    // Neither scan may count a block twice. With [A] listed and [A, A] built, the front takes one
    // and the back has shorter - front = 0 left to take, giving {1, 1, 1, 2}: one block inserted
    // at 1. Without that bound the ends would overlap and a span could end before it starts.
    const std::size_t shorter = std::min(listed, built);
    std::size_t front = 0;
    while (front < shorter && same(front, front)) {
        ++front;
    }
    std::size_t back = 0;
    while (back < shorter - front && same(built - 1 - back, listed - 1 - back)) {
        ++back;
    }
    // The spans are half open: old places from front to listed - back are replaced by new places
    // from front to built - back. [A, B, C] against [A, X, C] gives {1, 2, 1, 2}.
    return {front, listed - back, front, built - back};
}

}  // namespace

// Compares two builds by their stamps and returns at most two spans, in ascending order and
// without overlap. No span means nothing changed. If the search for a kept run in the middle
// fails, one span covering everything between the equal ends is returned, which costs more work
// but is still correct.
std::vector<BlockSpan> changedBlockSpans(const std::vector<std::uint64_t>& listed,
                                         const std::vector<std::uint64_t>& built) {
    const BlockSpan all =
        betweenEnds(listed.size(), built.size(),
                    [&](std::size_t at, std::size_t was) { return built[at] == listed[was]; });
    if (all.oldFrom == all.oldTo && all.newFrom == all.newTo) {
        return {};
    }
    // A pure insertion or a pure removal has nothing on one side, so there can be no kept run to
    // look for.
    if (all.oldFrom == all.oldTo || all.newFrom == all.newTo) {
        return {all};
    }
    // Both ends changed, as when a full model lets go of its oldest entries
    // while new ones arrive: the blocks that stayed lie between. The blocks
    // built again come first, with stamps above every stamp listed; the
    // first block after them is looked for among those listed.
    std::uint64_t newest = 0;
    // Example for the steps below: listed [1, 2, 3, 4] and built [5, 3, 4, 6] share neither end.
    // The newest listed stamp is 4, so 5 is passed over as built again and from becomes 1; stamp 3
    // is found at was = 2, and the run 3, 4 gives kept = 2. The result is {0, 2, 0, 1} for the
    // front and {4, 4, 3, 4} for the block added at the end.
    for (std::size_t i = all.oldFrom; i < all.oldTo; ++i) {
        newest = std::max(newest, listed[i]);
    }
    std::size_t from = all.newFrom;
    while (from < all.newTo && built[from] > newest) {
        ++from;
    }
    std::size_t was = all.oldFrom;
    while (from < all.newTo && was < all.oldTo && listed[was] != built[from]) {
        ++was;
    }
    // Either every block in the span was built again, or the first older one is not among those
    // listed, so there is nothing to split around.
    if (from == all.newTo || was == all.oldTo) {
        return {all};
    }
    std::size_t kept = 0;
    while (from + kept < all.newTo && was + kept < all.oldTo &&
           listed[was + kept] == built[from + kept]) {
        ++kept;
    }
    std::vector<BlockSpan> spans;
    // A side is reported only if something was removed or added there, so callers get no empty
    // spans.
    if (was > all.oldFrom || from > all.newFrom) {
        spans.push_back({all.oldFrom, was, all.newFrom, from});
    }
    if (was + kept < all.oldTo || from + kept < all.newTo) {
        spans.push_back({was + kept, all.oldTo, from + kept, all.newTo});
    }
    return spans;
}

// The block list.

int ConversationBlockList::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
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

// Makes the list equal to rows with as few model signals as it can. Equal ids at both ends are
// kept and get dataChanged where their block differs; what lies between goes to patch. When an id
// is repeated the first row wins, since patch finds rows by id and needs them unique.
void ConversationBlockList::apply(const QVariantList& rows) {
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
    // The rows that keep their place at either end are only changed; the
    // rest is patched.
    const std::size_t shorter = std::min(rows_.size(), wanted.size());
    std::size_t front = 0;
    while (front < shorter && rows_[front].id == wanted[front].id) {
        ++front;
    }
    std::size_t back = 0;
    while (back < shorter - front &&
           rows_[rows_.size() - 1 - back].id == wanted[wanted.size() - 1 - back].id) {
        ++back;
    }
    const int before = count();
    // Compares before assigning, so a row with equal content sends no signal and its delegate is
    // left alone.
    const auto change = [this](std::size_t at, Row& row) {
        if (rows_[at].block != row.block) {
            rows_[at].block = std::move(row.block);
            const QModelIndex changed = index(int(at));
            Q_EMIT dataChanged(changed, changed, {BlockRole});
        }
    };
    for (std::size_t i = 0; i < front; ++i) {
        change(i, wanted[i]);
    }
    const std::size_t oldEnd = rows_.size() - back;
    std::vector<Row> middle(std::make_move_iterator(wanted.begin() + std::ptrdiff_t(front)),
                            std::make_move_iterator(wanted.end() - std::ptrdiff_t(back)));
    patch(front, oldEnd - front, std::move(middle));
    // Rows at the end are counted from the end, because patch may have changed the size: with back
    // = 2, the last two rows match the last two wanted whatever happened before them.
    for (std::size_t k = back; k > 0; --k) {
        change(rows_.size() - k, wanted[wanted.size() - k]);
    }
    // Sent once after all rows are in place, and only if the number differs, so a handler sees the
    // finished list.
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

// Replaces a range while the rows outside it stay untouched. The range is clamped to the list:
// with 5 rows, from 3 and count 9 replace the last 2.
void ConversationBlockList::replace(int from, int count, std::vector<Row> rows) {
    const std::size_t first = std::size_t(std::clamp(from, 0, this->count()));
    const std::size_t taken = std::size_t(std::clamp(count, 0, this->count() - int(first)));
    QSet<QString> replaced;
    for (std::size_t i = first; i < first + taken; ++i) {
        replaced.insert(rows_[i].id);
    }
    QSet<QString> seen;
    // Drops a new row whose id came earlier in rows, or is held by a row outside the range. Ids
    // inside the range may return, as that is how a row is kept or changed. The ids must be unique
    // for patch to match rows correctly.
    std::erase_if(rows, [&](const Row& row) {
        if (seen.contains(row.id) || (ids_.contains(row.id) && !replaced.contains(row.id))) {
            return true;
        }
        seen.insert(row.id);
        return false;
    });
    const int before = this->count();
    patch(first, taken, std::move(rows));
    if (this->count() != before) {
        Q_EMIT countChanged();
    }
}

// Removes rows first to last, both included. The ids leave ids_ before the rows are erased, while
// they can still be read, and the erase lies between the begin and end calls that Qt requires
// around it.
void ConversationBlockList::remove(std::size_t first, std::size_t last) {
    beginRemoveRows({}, int(first), int(last));
    for (std::size_t i = first; i <= last; ++i) {
        ids_.remove(rows_[i].id);
    }
    rows_.erase(rows_.begin() + std::ptrdiff_t(first), rows_.begin() + std::ptrdiff_t(last) + 1);
    endRemoveRows();
}

// Turns count rows at from into wanted in three passes: remove what is gone, take out what is out
// of order, then insert and update. [A, B, C, D] to [A, X, C] removes D, then B, keeps A and C,
// and inserts X at 1. Ids in wanted must be unique and not held outside the range. Each step
// leaves the list in a state that matches the signals sent so far.
void ConversationBlockList::patch(std::size_t from, std::size_t count, std::vector<Row> wanted) {
    QHash<QString, std::size_t> wantedAt;
    wantedAt.reserve(qsizetype(wanted.size()));
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        wantedAt.insert(wanted[i].id, i);
    }
    // Rows that went, in runs from the end.
    for (std::size_t i = from + count; i > from;) {
        if (wantedAt.contains(rows_[i - 1].id)) {
            --i;
            continue;
        }
        std::size_t first = i - 1;
        while (first > from && !wantedAt.contains(rows_[first - 1].id)) {
            --first;
        }
        remove(first, i - 1);
        count -= i - first;
        i = first;
    }
    // What stays is in the wanted order unless blocks swapped places; a row
    // out of order goes and comes back where it belongs.
    std::size_t last = 0;
    // Keeps only rows whose wanted places rise. For [A, B, C] wanted as [C, A, B], A and B stay at
    // places 1 and 2, C with place 0 is removed, and the last pass inserts it in front. The
    // look-up finds every row, as the pass above removed those not wanted.
    for (std::size_t i = from; i < from + count;) {
        const std::size_t at = wantedAt.value(rows_[i].id);
        if (i > from && at < last) {
            remove(i, i);
            --count;
            continue;
        }
        last = at;
        ++i;
    }
    // New rows in runs, and changes.
    std::size_t i = 0;
    while (i < wanted.size()) {
        const std::size_t at = from + i;
        if (i < count && rows_[at].id == wanted[i].id) {
            if (rows_[at].block != wanted[i].block) {
                rows_[at].block = std::move(wanted[i].block);
                const QModelIndex changed = index(int(at));
                Q_EMIT dataChanged(changed, changed, {BlockRole});
            }
            ++i;
            continue;
        }
        // Extends the run up to the row already standing at this place. The kept rows are in
        // wanted order, so that row is met later in wanted; once i reaches count no kept row is
        // left and the rest is inserted in one go.
        std::size_t end = i;
        while (end < wanted.size() && (i >= count || wanted[end].id != rows_[at].id)) {
            ++end;
        }
        beginInsertRows({}, int(at), int(from + end) - 1);
        for (std::size_t k = i; k < end; ++k) {
            ids_.insert(wanted[k].id);
        }
        rows_.insert(rows_.begin() + std::ptrdiff_t(at),
                     std::make_move_iterator(wanted.begin() + std::ptrdiff_t(i)),
                     std::make_move_iterator(wanted.begin() + std::ptrdiff_t(end)));
        // The inserted rows now belong to the range, so count grows with them; otherwise the kept
        // rows behind them would be taken as outside it.
        count += end - i;
        endInsertRows();
        i = end;
    }
}

// Searches row by row and returns -1 if no row has the id, so its cost grows with the list.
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
    // The height left for the list, never below 160 even if the page then exceeds maxHeight. 600
    // with a header of 50 and a dock of 80 leaves 469; a maxHeight of 200 would leave 69 and gives
    // 160.
    return std::max(160.0, maxHeight - header - dock - 1);
}

// The list is as tall as its content up to the room left, and at least 1 while the content has no
// height yet.
double ConversationPageModel::listHeight(double maxHeight, double header, double dock,
                                         double content) {
    return std::min(roomLeft(maxHeight, header, dock), std::max(content, 1.0));
}

// Limits the new offset to the scrollable range. From 900 by 200, with an extent of 1000 and a
// viewport of 400, it stops at 600. If the content is shorter than the viewport the upper limit is
// 0, so the list stays at the top.
double ConversationPageModel::scrollTarget(double offset, double distance, double extent,
                                           double viewport) {
    return std::min(std::max(0.0, offset + distance), std::max(0.0, extent - viewport));
}

// A page step leaves 60 of the previous view visible, but moves at least 80: a viewport of 400
// steps 340, one of 100 steps 80.
double ConversationPageModel::pageStep(double viewport) {
    return std::max(viewport - 60, 80.0);
}

ConversationPageModel::ConversationPageModel(QObject* parent)
    : CardSessionFeed(parent), list_(this) {
    setDock(true);
    connect(this, &CardSessionFeed::changed, this, [this] { sessionMoved(); });
    // Another session's page starts from nothing: its own model and blocks.
    connect(this, &CardSessionFeed::sessionIDChanged, this, [this] {
        // closeModel comes first and stores the reader's place under the ID of the model being
        // closed. shown_, list_ and cache_ are then emptied together, since refreshBlocks uses
        // places in shown_ as rows of list_. The new session's model is opened by sessionMoved,
        // not here.
        if (model_ && QString::fromStdString(model_->sessionID()) != sessionID()) {
            closeModel();
            shown_.clear();
            list_.apply({});
            cache_ = BlockCache();
            place_.clear();
        }
    });
}

ConversationPageModel::~ConversationPageModel() {
    // An active page still holds a model opened through the centre; this closes it and stores the
    // reader's place.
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
        // The store is taken at once, as `replaced` tells only of later changes.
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
    // Besides telling the bindings, this signal runs sessionMoved through the connection made in
    // the constructor.
    Q_EMIT changed();
}

void ConversationPageModel::followServices() {}

// Does nothing without a session or with a model already open, so it can be called again at will
// and each open is paired with one close. If the page became active before it had a session,
// sessionMoved calls this again later.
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

// Stops the minute timer even when no model is open. shown_, list_ and cache_ are kept, so opening
// the same session again patches only what changed meanwhile.
void ConversationPageModel::closeModel() {
    minute_ = {};
    if (!model_) {
        return;
    }
    // The connection is dropped before the rest so that closing cannot call back into modelMoved.
    // model_ is released last because its session ID is needed for both calls to the centre.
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

// The session feeds both the chip and, through its live state, the blocks, so both are refreshed.
// openModel does the same two refreshes itself, hence the return. modelMoved leaves the chip
// alone, since that is drawn from the session only.
void ConversationPageModel::sessionMoved() {
    if (active_ && !model_) {
        openModel();
        return;
    }
    refreshBlocks();
    refreshChip();
}

// Brings shown_ and list_ in line with the latest build. It finds the changed spans, makes the
// rows for them while the old ones are still in place, and then exchanges both lists span by span.
// Rows outside the spans are neither made nor compared again.
void ConversationPageModel::refreshBlocks() {
    if (!model_ || !session()) {
        return;
    }
    const ConversationModel& model = *model_;
    // Until the model is ready or has entries, the rows already listed stay instead of being
    // cleared.
    if (model.phase() != ConversationModel::Phase::ready && model.entries().empty()) {
        return;
    }
    const std::vector<ConversationBlock>& built = cache_.blocks(model, *session());
    // A block whose stamp is the same was not built again. The blocks that
    // stayed are passed over, and only those around them are compared, by
    // their rows: growth at the end of a long conversation, an older page in
    // front of it or its oldest entries let go of cost what changed.
    const std::vector<std::uint64_t>* stamps = cache_.stamps();
    // Stamps are used only if there is one for each block; otherwise the blocks themselves are
    // compared, which is why shown_ keeps a copy of each block in that case.
    if (stamps && stamps->size() != built.size()) {
        stamps = nullptr;
    }
    const auto stayed = [&](std::size_t at, const Shown& was) {
        return stamps ? was.stamp == (*stamps)[at] : was.block && *was.block == built[at];
    };
    std::vector<BlockSpan> spans;
    if (stamps) {
        std::vector<std::uint64_t> listed(shown_.size());
        std::transform(shown_.begin(), shown_.end(), listed.begin(),
                       [](const Shown& shown) { return shown.stamp; });
        spans = changedBlockSpans(listed, *stamps);
    } else {
        const BlockSpan all =
            betweenEnds(shown_.size(), built.size(),
                        [&](std::size_t at, std::size_t was) { return stayed(at, shown_[was]); });
        if (all.oldFrom != all.oldTo || all.newFrom != all.newTo) {
            spans.push_back(all);
        }
    }
    if (spans.empty()) {
        return;
    }
    // Where the blocks listed in the spans are.
    std::unordered_map<std::string_view, std::size_t> old;
    for (const BlockSpan& span : spans) {
        for (std::size_t i = span.oldFrom; i < span.oldTo; ++i) {
            old.emplace(shown_[i].id, i);
        }
    }
    // A block that moved from one span to another: the spans and the blocks
    // between them are compared as one.
    const auto moved = [&] {
        for (const BlockSpan& span : spans) {
            for (std::size_t i = span.newFrom; i < span.newTo; ++i) {
                const auto found = old.find(built[i].id());
                if (found != old.end() &&
                    (found->second < span.oldFrom || found->second >= span.oldTo)) {
                    return true;
                }
            }
        }
        return false;
    };
    // Spans are replaced one at a time, and a block whose id is still listed in another span would
    // be dropped by replace as a duplicate. One span from the first start to the last end avoids
    // that, and the map is filled again to cover the blocks in between.
    if (spans.size() > 1 && moved()) {
        spans = {
            {spans.front().oldFrom, spans.back().oldTo, spans.front().newFrom, spans.back().newTo}};
        old.clear();
        for (std::size_t i = spans.front().oldFrom; i < spans.front().oldTo; ++i) {
            old.emplace(shown_[i].id, i);
        }
    }
    RowContext context{session()->cwd, QDir::homePath().toStdString(), currentDate()};
    struct Made {
        std::vector<Shown> shown;
        std::vector<ConversationBlockList::Row> rows;
    };
    std::vector<Made> made(spans.size());
    std::unordered_set<std::string> taken;
    for (std::size_t s = 0; s < spans.size(); ++s) {
        for (std::size_t i = spans[s].newFrom; i < spans[s].newTo; ++i) {
            const ConversationBlock& block = built[i];
            std::string id = block.id();
            QString listed = QString::fromStdString(id);
            const auto found = old.find(id);
            // Each id is listed once: a block with an id listed outside the
            // spans, or earlier among them, is left out.
            if ((found == old.end() && list_.holds(listed)) || !taken.insert(id).second) {
                continue;
            }
            // A block that stayed takes over its old row without calling ConversationRows; this
            // happens inside a span mainly when spans were joined or blocks moved.
            const Shown* was = found != old.end() ? &shown_[found->second] : nullptr;
            QVariantMap row;
            if (was && stayed(i, *was)) {
                row = was->row;
            } else {
                row = ConversationRows::row(block, context);
                // Built again as it was: the row stays, and so does its delegate.
                if (was && row == was->row) {
                    row = was->row;
                }
            }
            made[s].rows.push_back({std::move(listed), row});
            made[s].shown.push_back(Shown{
                std::move(id), stamps ? (*stamps)[i] : 0,
                stamps ? std::nullopt : std::optional<ConversationBlock>(block), std::move(row)});
        }
    }
    ++builds_;
    // From the last span to the first, so that the places of those before
    // stay as they were.
    for (std::size_t s = spans.size(); s-- > 0;) {
        const BlockSpan& span = spans[s];
        shown_.erase(shown_.begin() + std::ptrdiff_t(span.oldFrom),
                     shown_.begin() + std::ptrdiff_t(span.oldTo));
        shown_.insert(shown_.begin() + std::ptrdiff_t(span.oldFrom),
                      std::make_move_iterator(made[s].shown.begin()),
                      std::make_move_iterator(made[s].shown.end()));
        // Uses the same places as the edit of shown_ just above, which holds because the two lists
        // are equally long and the spans still to come lie before this one.
        list_.replace(int(span.oldFrom), int(span.oldTo - span.oldFrom), std::move(made[s].rows));
    }
}

// Works out the chip from the session and sets a timer for the next minute, since the words depend
// on the current time. Clearing minute_ first leaves at most one timer pending, however often this
// is called.
void ConversationPageModel::refreshChip() {
    minute_ = {};
    if (!session()) {
        return;
    }
    const Date now = currentDate();
    const auto words = SessionStateWords::describe(*session(), now);
    const RowState state = rowState(*session());
    // Only these two states take their colour from the row state and show a symbol; the others use
    // the colour that came with the words and no symbol.
    const bool coloured = state == RowState::needsYou || state == RowState::question;
    chipLabel_ = QString::fromStdString(words.label);
    chipDetail_ = QString::fromStdString(words.detail.value_or(""));
    chipColour_ = coloured ? colour(state) : words.colour;
    chipSymbol_ = !coloured                     ? QString()
                  : state == RowState::question ? QStringLiteral("questionmark.bubble.fill")
                                                : QStringLiteral("hand.raised.fill");
    Q_EMIT chipChanged();
    // An inactive page needs no redraw by the clock, and without an installed main thread there is
    // nothing to run the timer on.
    if (!active_ || !MainThread::isInstalled()) {
        return;
    }
    // Drawn again at the start of the next minute.
    const double seconds = now.unixSeconds();
    // At 125.5 seconds, 5.5 have passed in this minute and 54.5 remain, so the timer is set to
    // 54500 ms. Rounding up keeps it from firing just before the minute changes, and at an exact
    // minute the wait is a full 60 seconds.
    const double untilMinute = 60 - std::fmod(seconds, 60.0);
    minute_ = MainActor::current().after(
        std::chrono::milliseconds(std::int64_t(std::ceil(untilMinute * 1000))),
        [this] { refreshChip(); });
}

// Decides which view the page shows. Entries that are there win over the phase, so a conversation
// already read stays visible if the phase later changes. An empty list still counts as List until
// the start is reached, because older entries may follow.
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
        // content() returned Message, so only the unavailable phase is left here; the same holds
        // for the default case in detail().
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

// Offers to open the host for archived and unavailable conversations. A missing transcript gets no
// button, as it is only a matter of waiting for the first turn.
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

// The line above the oldest message. The limit is checked first because nothing more will be
// loaded then; a failing read is told before loading, so the failure stays visible during a new
// try.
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

// Empty for sessions whose ID starts with "remote", even if they carry a path.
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

// Without a reader set by setDockSurroundings, only the live state and the time are filled in, and
// the rest keeps its defaults. An empty live bridge counts as no live state. dockKind and
// dockMessage each call this, so a reader should be cheap and free of side effects.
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

// Empty when there is no app to name, that is neither a terminal app name nor a session hosted by
// Claude Desktop.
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
    // A copy, so that the jump gets the session as it was shown even if marking it read changes or
    // replaces the one in the store.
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

// Tells whether a key may give this answer right now. "allow" and "deny" need a pending permission
// and the matching capability; "option" needs a question that can be answered in the notch. Any
// other word gives false, as does a missing session.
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
        // A plan waiting for permission is never answered by key, whatever the agent is capable
        // of.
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
