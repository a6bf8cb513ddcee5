// The few things a card offers to do with its session from several places:
// open its conversation, jump to where it runs, mark a finish read, hide it
// by hand or by a rule. Backs the card's context menu and its hover
// buttons; every change goes through the store, its hiding rules, the jump
// or the conversation centre.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <optional>
#include <string>
#include <string_view>

#include "UI/Card/CardSessionFeed.hpp"
#include "UI/Latch/PanelPresence.hpp"

namespace brimlatch::card {

class CardActionsModel : public brimlatch::card::CardSessionFeed {
    Q_OBJECT
    QML_ELEMENT

    // The context menu's entries in order, each a map of `label` and
    // `action` ("open", "jump", "markRead", "divider", "unhide", "hide",
    // "hideFolder", "hidePrompt") and, for a folder, its `path`.
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
    // The hover buttons: Hide or Unhide (never on a demo session), and Jump.
    Q_PROPERTY(bool offersHide READ offersHide NOTIFY changed)
    Q_PROPERTY(bool isSilenced READ isSilenced NOTIFY changed)
    Q_PROPERTY(QString hostName READ hostName NOTIFY changed)
    Q_PROPERTY(QString jumpHelp READ jumpHelp NOTIFY changed)
    // Herdr sessions jump on a tap instead of opening their conversation.
    Q_PROPERTY(bool tapJumps READ tapJumps NOTIFY changed)

  public:
    static constexpr std::size_t seedLength = 60;
    static constexpr std::size_t shownSeedLength = 32;

    /// The first non-empty line of a prompt, trimmed of spaces and tabs, cut
    /// to its first 60 characters; none when that leaves nothing.
    static std::optional<std::string> promptSeed(const std::optional<std::string>& prompt);
    /// The seed as the menu shows it: 32 characters, then "…".
    static std::string shownSeed(std::string_view seed);
    /// The session's engine: the id up to its first ":".
    static std::string_view engine(const Session& session);
    /// The context menu of `session` as `menu` describes it; `home` is the
    /// user's home folder.
    static QVariantList menuFor(const Session& session, const SessionStore& store,
                                const std::string& home);

    /// Marks read (with "Conversation"), warms the conversation and opens
    /// its page.
    static void openConversation(SessionStore& store, const Session& session);
    /// Marks read with `reason`, then jumps.
    static void jump(SessionStore& store, const Session& session, std::string_view reason);
    /// Releases the session from the panel's held tiles, then runs `mark`.
    static void pressMarkRead(latch::PanelPresence* presence, const std::string& id,
                              const std::function<void()>& mark);

    explicit CardActionsModel(QObject* parent = nullptr);

    QVariantList menu() const;
    bool offersHide() const;
    bool isSilenced() const;
    QString hostName() const;
    QString jumpHelp() const;
    bool tapJumps() const;

    /// Runs a menu entry's action.
    Q_INVOKABLE void run(const QString& action, const QString& path,
                         brimlatch::latch::PanelPresence* presence);
    Q_INVOKABLE void openConversation();
    Q_INVOKABLE void jump(const QString& reason);
    /// The card's own press: a Herdr session jumps, every other opens its
    /// conversation.
    Q_INVOKABLE void press();
    Q_INVOKABLE void hide();
    Q_INVOKABLE void unhide();
    /// "Mark Read" for a finished or failed session that is unread.
    Q_INVOKABLE void markRead(brimlatch::latch::PanelPresence* presence);
};

}  // namespace brimlatch::card
