// The header every card opens with: the title row (title, machine badge,
// "Demo" pill), the where line (folder, a footnote of branch, host, Herdr
// place and agent name, the model and its effort) and which meta chips
// show (auto-approve mark, prompt-cache chip, context chip, cost pill).
#pragma once

#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

#include "Shared/Text/Date.hpp"
#include "UI/Card/CardSessionFeed.hpp"

namespace brimlatch::card {

class CardHeaderModel : public brimlatch::card::CardSessionFeed {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString brand READ brand NOTIFY changed)
    // "" for a session on this machine.
    Q_PROPERTY(QString machine READ machine NOTIFY changed)
    Q_PROPERTY(bool isDemo READ isDemo NOTIFY changed)

    Q_PROPERTY(bool showsWhereLine READ showsWhereLine NOTIFY changed)
    // "" when the folder is unknown.
    Q_PROPERTY(QString folderSubtitle READ folderSubtitle NOTIFY changed)
    Q_PROPERTY(QString cwd READ cwd NOTIFY changed)
    // As drawn: ", " before the parts when the folder stands before them.
    Q_PROPERTY(QString footnote READ footnote NOTIFY changed)
    Q_PROPERTY(QString footnoteHelp READ footnoteHelp NOTIFY changed)
    Q_PROPERTY(bool showsModel READ showsModel NOTIFY changed)
    Q_PROPERTY(QString modelShort READ modelShort NOTIFY changed)
    // The where line's model text, " · " first when something stands before it.
    Q_PROPERTY(QString modelText READ modelText NOTIFY changed)
    // The model text alone at the head of a line (the chips row).
    Q_PROPERTY(QString modelTextFirst READ modelTextFirst NOTIFY changed)
    Q_PROPERTY(QString modelHelp READ modelHelp NOTIFY changed)
    Q_PROPERTY(QString modelAccessibleName READ modelAccessibleName NOTIFY changed)

    // The card's clock for the cache chip (seconds since 1970; 0: now).
    Q_PROPERTY(double cacheClock READ cacheClock WRITE setCacheClock NOTIFY changed)
    // The header chip coordinator holds the card's cache chip open.
    Q_PROPERTY(bool cacheOpen READ cacheOpen NOTIFY changed)

    Q_PROPERTY(bool autoApprove READ autoApprove NOTIFY changed)
    Q_PROPERTY(bool showsCacheChip READ showsCacheChip NOTIFY changed)
    Q_PROPERTY(double cacheLastRequestAt READ cacheLastRequestAt NOTIFY changed)
    Q_PROPERTY(double cacheTtl READ cacheTtl NOTIFY changed)
    Q_PROPERTY(double cacheTokens READ cacheTokens NOTIFY changed)
    Q_PROPERTY(bool hasContext READ hasContext NOTIFY changed)
    Q_PROPERTY(double contextTokens READ contextTokens NOTIFY changed)
    Q_PROPERTY(double contextLimit READ contextLimit NOTIFY changed)
    Q_PROPERTY(bool showsCostPill READ showsCostPill NOTIFY changed)
    Q_PROPERTY(bool hasContextPress READ hasContextPress NOTIFY changed)
    Q_PROPERTY(bool hasMetaChips READ hasMetaChips NOTIFY changed)

  public:
    /// Where the footnote's facts come from outside the session.
    struct Surroundings {
        bool showsBranch = true;
        /// The Herdr service exists.
        bool herdrKnown = false;
        std::optional<std::string> herdrPlace;
    };

    static bool isDemo(const Session& session);
    /// The footnote's parts: branch, host, Herdr place parts, agent name,
    /// each stated once and never repeating the folder.
    static std::vector<std::string> footnoteParts(const Session& session,
                                                  const Surroundings& around);
    static std::string footnoteHelp(const Session& session, const Surroundings& around);
    /// The texts whose trimmed, lower-cased form is not empty and not yet
    /// seen, `after` (lower-cased) counting as seen.
    static std::vector<std::string> statedOnce(const std::vector<std::string>& texts,
                                               const std::optional<std::string>& after);
    /// The model's short name; none for a demo session.
    static std::optional<std::string> shortModel(const Session& session);
    static std::optional<std::string> effortName(const Session& session);
    static std::string modelLabel(const Session& session, const std::string& name, bool after);
    static std::string modelHelp(const Session& session);
    static std::string modelAccessibleName(const Session& session);
    static bool showsWhereLine(const Session& session, const Surroundings& around);
    /// Whether the cache chip shows: cooling on a resting session, or open.
    static bool showsCacheChip(const Session& session, Date clock, bool open);
    static bool hasMetaChips(const Session& session, Date clock, bool cacheOpen, bool costPill);

    explicit CardHeaderModel(QObject* parent = nullptr);

    QString title() const;
    QString brand() const;
    QString machine() const;
    bool isDemo() const;
    bool showsWhereLine() const;
    QString folderSubtitle() const;
    QString cwd() const;
    QString footnote() const;
    QString footnoteHelp() const;
    bool showsModel() const;
    QString modelShort() const;
    QString modelText() const;
    QString modelTextFirst() const;
    QString modelHelp() const;
    QString modelAccessibleName() const;
    double cacheClock() const { return cacheClock_; }
    void setCacheClock(double seconds);
    bool cacheOpen() const;
    bool autoApprove() const;
    bool showsCacheChip() const;
    double cacheLastRequestAt() const;
    double cacheTtl() const;
    double cacheTokens() const;
    bool hasContext() const;
    double contextTokens() const;
    double contextLimit() const;
    bool showsCostPill() const;
    bool hasContextPress() const;
    bool hasMetaChips() const;

    /// The context chip's press while the bridge knows the session: opens its
    /// breakdown (never closing one already open), then its conversation.
    Q_INVOKABLE void pressContext();
    /// The pointer entered the cache chip; `shown`: the panel can be seen.
    Q_INVOKABLE void peekCache(bool shown);

  protected:
    void followServices() override;

  private:
    Surroundings surroundings() const;
    Date clock() const;

    double cacheClock_ = 0;
    QMetaObject::Connection chipConnection_;
};

}  // namespace brimlatch::card
