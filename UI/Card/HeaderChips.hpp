// The one place that decides which header chip of which card is open: a chip
// opens by itself for a while when something worth telling happens to its
// session, on demand when pointed at or pressed, at most one per card, the
// others queued and spaced out, and held open while the pointer is on the
// card. Main actor only; every timer runs on the main actor's clock.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Core/Runtime/TimerHandle.hpp"
#include "Core/Runtime/WeakSelf.hpp"

class QQmlEngine;
class QJSEngine;

namespace brimlatch::card {

/// A header chip; the cache chip sorts first.
enum class HeaderChip { cache = 0, context = 1 };

/// An occasion for a chip to open by itself. The key names the occasion and
/// is taken at most once per card.
struct HeaderChipMoment {
    HeaderChip chip;
    std::string key;
    friend bool operator==(const HeaderChipMoment&, const HeaderChipMoment&) = default;
};

/// One card's open chip, which its views follow.
class HeaderChipCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A card's chip record comes from HeaderChips")

    // -1 with no chip open, else the chip (HeaderChips.Cache, HeaderChips.Context).
    Q_PROPERTY(int open READ openValue NOTIFY openChanged)
    Q_PROPERTY(bool cacheOpen READ cacheOpen NOTIFY openChanged)
    Q_PROPERTY(bool contextOpen READ contextOpen NOTIFY openChanged)
    // How the last change is shown: animated at all, and with the opening
    // motion (else the closing one).
    Q_PROPERTY(bool animated READ animated NOTIFY openChanged)
    Q_PROPERTY(bool opening READ opening NOTIFY openChanged)

  public:
    enum class Motion { none, open, close };

    explicit HeaderChipCard(QObject* parent = nullptr) : QObject(parent) {}

    std::optional<HeaderChip> open() const { return open_; }
    int openValue() const { return open_ ? static_cast<int>(*open_) : -1; }
    bool cacheOpen() const { return open_ == HeaderChip::cache; }
    bool contextOpen() const { return open_ == HeaderChip::context; }
    bool animated() const { return motion_ != Motion::none; }
    bool opening() const { return motion_ == Motion::open; }

    /// Changes the open chip; assigning the chip already open notifies nobody.
    void set(std::optional<HeaderChip> chip, Motion motion);

  Q_SIGNALS:
    void openChanged();

  private:
    std::optional<HeaderChip> open_;
    Motion motion_ = Motion::none;
};

class HeaderChips : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // Off in tests: open and close changes then carry no motion.
    Q_PROPERTY(bool animates READ animates WRITE setAnimates NOTIFY animatesChanged)

  public:
    using Chip = HeaderChip;
    using Moment = HeaderChipMoment;
    using Card = HeaderChipCard;

    // QML names of the chips.
    enum QmlChip { Cache = 0, Context = 1 };
    Q_ENUM(QmlChip)

    /// The application's coordinator, made on first use.
    static HeaderChips& shared();
    static HeaderChips* create(QQmlEngine*, QJSEngine*);

    /// A coordinator of its own (tests); the application uses shared(). No
    /// default: QML must reach the shared one through create().
    explicit HeaderChips(QObject* parent);
    ~HeaderChips() override;

    /// The card's record, made closed on first use and kept for good.
    Card* card(const std::string& id);
    /// Opens `chip` now for one hold; the chip already open keeps its hold.
    void peek(Chip chip, const std::string& card);
    /// A press on a chip: closes the open one, else peeks it.
    void toggle(Chip chip, const std::string& card);
    /// The card's current moments. `visible`: the card can be seen; `quiet`:
    /// no chip should open by itself (the session works or has ended).
    void offer(const std::vector<Moment>& moments, const std::string& card, bool visible,
               bool quiet);
    /// The pointer entered (true) or left (false) the card.
    void pointer(bool onCard, const std::string& card);

    Q_INVOKABLE brimlatch::card::HeaderChipCard* record(const QString& card);
    Q_INVOKABLE void peekChip(int chip, const QString& card);
    Q_INVOKABLE void toggleChip(int chip, const QString& card);
    Q_INVOKABLE void pointerOnCard(bool onCard, const QString& card);

    bool animates() const { return animates_; }
    void setAnimates(bool animates);

    /// How long a chip stays open on its own.
    Duration hold = std::chrono::seconds(6);
    /// From one chip starting to close to the next one opening.
    Duration turnGap = std::chrono::milliseconds(450);
    /// How long a held chip stays open after the pointer leaves the card.
    Duration afterPointer = std::chrono::seconds(1);

  Q_SIGNALS:
    void animatesChanged();

  private:
    enum class Wake { close, advance };
    struct Timer {
        unsigned long long generation = 0;
        TimerHandle handle;
    };

    void set(std::optional<Chip> chip, const std::string& card, Card::Motion motion);
    void scheduleClose(const std::string& card, Duration after);
    void closeAndContinue(const std::string& card);
    void advance(const std::string& card);
    void hide(const std::string& card);
    void startTimer(const std::string& card, Duration after, Wake wake);
    void woke(const std::string& card, unsigned long long generation, Wake wake);
    void cancelTimer(const std::string& card);
    std::optional<Chip> openOn(const std::string& card);

    // Children of the coordinator, so that QML never owns them.
    std::map<std::string, Card*> cards_;
    std::map<std::string, std::set<std::string>> shown_;
    std::map<std::string, std::vector<Chip>> waiting_;
    std::set<std::string> pointerOnCard_;
    std::set<std::string> closeWhenPointerLeaves_;
    std::map<std::string, Timer> timers_;
    unsigned long long generations_ = 0;
    bool animates_ = true;
    WeakSelf<HeaderChips> self_{this};
};

}  // namespace brimlatch::card
