// What the conversation page shows of one session: the session's model from
// the conversation center, its blocks as a list keyed by block id (changes
// applied as inserts, removals and changes, so rows, folds and the reader's
// place survive growth), the state message when there is nothing to list,
// the header's texts, the dock under the conversation and the checks that
// come before a key answers the docked ask. Main actor only.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QSet>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Conversation/Model/ConversationBlock.hpp"
#include "Conversation/Model/ConversationBuilder.hpp"
#include "Conversation/Model/ConversationModel.hpp"
#include "Core/Runtime/TimerHandle.hpp"
#include "UI/Card/CardSessionFeed.hpp"
#include "UI/Card/SessionCardSource.hpp"

namespace brimlatch::conversation {

/// What the block memo is keyed on: the model's generation, how many entries
/// it holds, the first and last of them, whether they reach the start and
/// the session's live state. An entry changed in the middle is not seen.
struct BlockCacheKey {
    std::int64_t generation = 0;
    std::size_t count = 0;
    std::optional<ConversationEntry::ID> first;
    std::optional<ConversationEntry::ID> last;
    bool reachedStart = false;
    ConversationLiveState live;
    friend bool operator==(const BlockCacheKey&, const BlockCacheKey&) = default;
};

/// The page's block memo: the builder runs only when the key changes.
class BlockCache {
  public:
    using Builder = std::function<const std::vector<ConversationBlock>&(
        const std::vector<ConversationEntry>&, bool reachedStart, const ConversationLiveState&,
        bool joinsProseLines)>;

    /// Builds with the incremental builder, which redoes only the last turn
    /// when entries are appended.
    BlockCache();
    explicit BlockCache(Builder builder) : build_(std::move(builder)) {}

    static ConversationLiveState liveState(const Session& session);
    const std::vector<ConversationBlock>& blocks(std::int64_t generation,
                                                 const std::vector<ConversationEntry>& entries,
                                                 bool reachedStart, bool joinsProseLines,
                                                 const ConversationLiveState& live);
    const std::vector<ConversationBlock>& blocks(const ConversationModel& model,
                                                 const Session& session);
    /// The incremental builder's stamps of the blocks last returned, one
    /// per block; none for another builder.
    const std::vector<std::uint64_t>* stamps() const { return stamps_ ? stamps_() : nullptr; }

  private:
    Builder build_;
    std::function<const std::vector<std::uint64_t>*()> stamps_;
    std::optional<BlockCacheKey> key_;
    const std::vector<ConversationBlock>* blocks_ = nullptr;
    std::vector<ConversationBlock> none_;
};

/// Which dock sits under the conversation, and the elsewhere dock's message.
struct DockChoice {
    enum class Kind { card, reply, none, elsewhere };
    Kind kind = Kind::none;
    std::string message;
    friend bool operator==(const DockChoice&, const DockChoice&) = default;
};

/// What the dock rule reads besides the session: the bridge's hub and setup.
struct DockSurroundings {
    /// The hub holds a live state for the session.
    bool hasLiveState = false;
    /// The hub's start; none without a hub.
    std::optional<Date> hubStartedAt;
    bool setupExists = false;
    /// The bridge switch; none when unknown.
    std::optional<bool> switchOn;
    /// The setup's reach problem for the session with the switch on.
    std::optional<std::string> reachProblem;
    Date now;
};

namespace ConversationDock {
/// The part of the session id before its first colon, or all of it.
std::string engine(const std::string& sessionID);
DockChoice kind(const Session& session, const DockSurroundings& around);
}  // namespace ConversationDock

namespace ConversationHeaderText {
/// Folder, branch (when shown) and agent, joined by " · "; never empty.
std::string subtitle(const Session& session, bool showsBranch);
/// The title, disambiguated when the folder name (or "No folder") is one of
/// the ambiguous project names.
std::string title(const Session& session, const std::set<std::string>& ambiguous);
std::string agentName(const Session& session);
}  // namespace ConversationHeaderText

/// Blocks listed from `oldFrom` up to `oldTo` that become the blocks built
/// from `newFrom` up to `newTo`.
struct BlockSpan {
    std::size_t oldFrom = 0;
    std::size_t oldTo = 0;
    std::size_t newFrom = 0;
    std::size_t newTo = 0;
    friend bool operator==(const BlockSpan&, const BlockSpan&) = default;
};

/// Where the blocks built differ from those listed, told by the builder's
/// stamps (a block built again gets a stamp above every stamp given before):
/// the spans around the blocks that stayed at the front, at the end and in
/// one run between, in order; none when nothing changed. Every block outside
/// the spans stayed, listed and built in the same order.
std::vector<BlockSpan> changedBlockSpans(const std::vector<std::uint64_t>& listed,
                                         const std::vector<std::uint64_t>& built);

/// The blocks as rows of a list view, one per block id.
class ConversationBlockList : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(int count READ count NOTIFY countChanged)

  public:
    enum Role { BlockRole = Qt::UserRole + 1, BlockIDRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(rows_.size()); }

    struct Row {
        QString id;
        QVariantMap block;
    };

    /// Brings the list to `rows` (each with its "id") by removals, inserts
    /// and changes, never a reset: rows that stay keep their delegates. An
    /// id listed twice keeps its first row.
    void apply(const QVariantList& rows);
    /// The same for the rows from `from` on, `count` of them, which become
    /// `rows`; the rows before and after stay as they are and are not looked
    /// at, so a change at the end of a long list costs what changed. A row
    /// whose id is listed before or after them, or earlier in `rows`, is
    /// left out.
    void replace(int from, int count, std::vector<Row> rows);
    /// Whether a row has the block id.
    bool holds(const QString& id) const { return ids_.contains(id); }
    /// The row of a block id, or -1.
    Q_INVOKABLE int indexOf(const QString& id) const;
    Q_INVOKABLE QString idAt(int row) const;

  Q_SIGNALS:
    void countChanged();

  private:
    /// Brings the rows from `from` on, `count` of them, to `wanted`, whose
    /// ids are listed nowhere else.
    void patch(std::size_t from, std::size_t count, std::vector<Row> wanted);
    void remove(std::size_t first, std::size_t last);

    std::vector<Row> rows_;
    /// The ids of the rows.
    QSet<QString> ids_;
};

class ConversationPageModel : public card::CardSessionFeed {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(
        brimlatch::card::SessionCardSource* source READ source WRITE setSource NOTIFY sourceChanged)
    // The page is shown: the model is opened, and closed again when false.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The session shown (the feed's own id, under a name the page's module
    // can see).
    Q_PROPERTY(QString pageSessionID READ sessionID WRITE setSessionID NOTIFY sessionIDChanged)
    Q_PROPERTY(brimlatch::conversation::ConversationBlockList* blocks READ blocks CONSTANT)

    Q_PROPERTY(int content READ content NOTIFY modelChanged)
    Q_PROPERTY(QString message READ message NOTIFY modelChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY modelChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY modelChanged)
    Q_PROPERTY(bool reachedStart READ reachedStart NOTIFY modelChanged)
    Q_PROPERTY(bool reachedLimit READ reachedLimit NOTIFY modelChanged)
    Q_PROPERTY(bool isLoadingOlder READ isLoadingOlder NOTIFY modelChanged)
    Q_PROPERTY(bool olderReadsFailing READ olderReadsFailing NOTIFY modelChanged)
    Q_PROPERTY(QString earlierText READ earlierText NOTIFY modelChanged)
    Q_PROPERTY(double appended READ appended NOTIFY modelChanged)
    Q_PROPERTY(QString firstEntryID READ firstEntryID NOTIFY modelChanged)
    // The place remembered when the page last closed; "" for the bottom.
    Q_PROPERTY(QString place READ place NOTIFY modelChanged)
    // Where the reader is now: the block at the top, or "" at the bottom;
    // remembered when the page closes.
    Q_PROPERTY(QString readerPlace MEMBER readerPlace_ NOTIFY readerPlaceChanged)
    Q_PROPERTY(QString transcriptPath READ transcriptPath NOTIFY changed)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString brand READ brand NOTIFY changed)
    Q_PROPERTY(QString machine READ machine NOTIFY changed)
    Q_PROPERTY(QString cwd READ cwd NOTIFY changed)
    Q_PROPERTY(QString jumpHelp READ jumpHelp NOTIFY changed)
    Q_PROPERTY(bool hasContext READ hasContext NOTIFY changed)
    Q_PROPERTY(double contextTokens READ contextTokens NOTIFY changed)
    Q_PROPERTY(double contextLimit READ contextLimit NOTIFY changed)

    // The state chip, read again at every whole minute.
    Q_PROPERTY(QString chipLabel READ chipLabel NOTIFY chipChanged FINAL)
    Q_PROPERTY(QString chipDetail READ chipDetail NOTIFY chipChanged FINAL)
    Q_PROPERTY(QColor chipColour READ chipColour NOTIFY chipChanged FINAL)
    // "" for an uncoloured chip, else its symbol.
    Q_PROPERTY(QString chipSymbol READ chipSymbol NOTIFY chipChanged FINAL)

    // "none", "card", "reply" or "elsewhere".
    Q_PROPERTY(QString dockKind READ dockKind NOTIFY changed)
    Q_PROPERTY(QString dockMessage READ dockMessage NOTIFY changed)
    // "Open in <host>", or "" when there is nowhere to open.
    Q_PROPERTY(QString openLabel READ openLabel NOTIFY changed)

  public:
    enum Content { Loading, List, Empty, Message };
    Q_ENUM(Content)

    /// The conversation's height: as tall as its content (at least 1), never
    /// taller than what the header, the rule and the dock leave of
    /// `maxHeight`, which is never taken as less than 160.
    Q_INVOKABLE static double listHeight(double maxHeight, double header, double dock,
                                         double content);
    /// The floor of the loading row: what the list may take at most.
    Q_INVOKABLE static double roomLeft(double maxHeight, double header, double dock);
    /// Where a scroll by `distance` lands: never above the top nor past the
    /// last full screen.
    Q_INVOKABLE static double scrollTarget(double offset, double distance, double extent,
                                           double viewport);
    /// The distance of a page key for a viewport.
    Q_INVOKABLE static double pageStep(double viewport);

    explicit ConversationPageModel(QObject* parent = nullptr);
    ~ConversationPageModel() override;

    card::SessionCardSource* source() const { return source_; }
    void setSource(card::SessionCardSource* source);
    bool active() const { return active_; }
    void setActive(bool active);
    ConversationBlockList* blocks() { return &list_; }

    int content() const;
    QString message() const;
    QString detail() const;
    QString actionLabel() const;
    bool reachedStart() const;
    bool reachedLimit() const;
    bool isLoadingOlder() const;
    bool olderReadsFailing() const;
    QString earlierText() const;
    double appended() const;
    QString firstEntryID() const;
    QString place() const { return place_; }
    QString transcriptPath() const;
    QString title() const;
    QString subtitle() const;
    QString brand() const;
    QString machine() const;
    QString cwd() const;
    QString jumpHelp() const;
    bool hasContext() const;
    double contextTokens() const;
    double contextLimit() const;
    QString chipLabel() const { return chipLabel_; }
    QString chipDetail() const { return chipDetail_; }
    QColor chipColour() const { return chipColour_; }
    QString chipSymbol() const { return chipSymbol_; }
    QString dockKind() const;
    QString dockMessage() const;
    QString openLabel() const;

    Q_INVOKABLE void loadOlder();
    /// Marks the session read and jumps to where it runs.
    Q_INVOKABLE void openInHost();
    /// The header's Jump: the same, read with the reason "Jump".
    Q_INVOKABLE void jump();
    /// Whether a key may answer the docked ask: "allow", "deny" or "option".
    Q_INVOKABLE bool keyMayAnswer(const QString& what) const;

    /// The model shown; none before the page is active.
    const std::shared_ptr<ConversationModel>& model() const { return model_; }
    /// Replaces what the dock rule reads of the bridge (tests).
    void setDockSurroundings(std::function<DockSurroundings(const Session&)> read);
    /// How many times the blocks were built (tests).
    int builds() const { return builds_; }

  Q_SIGNALS:
    void sourceChanged();
    void activeChanged();
    void modelChanged();
    void chipChanged();
    void readerPlaceChanged();

  protected:
    void followServices() override;

  private:
    void openModel();
    void closeModel();
    void modelMoved();
    void sessionMoved();
    void refreshBlocks();
    void refreshChip();
    DockChoice dock() const;
    void markReadAndJump(const char* reason);

    QPointer<card::SessionCardSource> source_;
    QMetaObject::Connection sourceConnection_;
    bool active_ = false;
    std::shared_ptr<ConversationModel> model_;
    Connection modelConnection_;
    BlockCache cache_;
    ConversationBlockList list_;
    /// A block listed: its id, its stamp, itself only when the builder
    /// gives no stamps to tell that it changed, and its row.
    struct Shown {
        std::string id;
        std::uint64_t stamp = 0;
        std::optional<ConversationBlock> block;
        QVariantMap row;
    };
    /// The blocks listed, one per row of the list and in its order, so that
    /// a block that did not change keeps its row.
    std::vector<Shown> shown_;
    QString place_;
    QString readerPlace_;
    int builds_ = 0;
    std::function<DockSurroundings(const Session&)> surroundings_;
    QString chipLabel_;
    QString chipDetail_;
    QColor chipColour_;
    QString chipSymbol_;
    TimerHandle minute_;
};

}  // namespace brimlatch::conversation
