// Keeps the conversation models of the sessions whose conversations are open
// or were open recently, so that reopening one shows it at once, still
// current, at the place the reader left it. Main actor only.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Conversation/Model/ConversationModel.hpp"

namespace brimlatch {

struct Session;

class ConversationCenter {
  public:
    /// A closed model older than this is dropped by the next sweep.
    static constexpr std::chrono::seconds closedLifetime{300};
    /// A sweep keeps at most this many closed models.
    static constexpr std::size_t closedKept = 4;

    /// The application's center, made on first use.
    static ConversationCenter& shared();

    /// The session's model, made if needed (or made anew when the session's
    /// transcript is no longer the one the model reads), and started.
    std::shared_ptr<ConversationModel> open(const Session& session);
    /// Stops the session's model and marks it closed now.
    void close(const std::string& sessionID);
    /// Stops and drops the session's model and its place.
    void forget(const std::string& sessionID);
    std::optional<std::string> place(const std::string& sessionID) const;
    /// The page stores where the reader was when it closed; nothing when it
    /// was at the bottom.
    void setPlace(const std::string& sessionID, std::optional<std::string> place);

    /// The model the center holds for a session, if any.
    std::shared_ptr<ConversationModel> model(const std::string& sessionID) const;

    /// What the session store calls when it removes a session: the shared
    /// center forgets that session's conversation.
    static std::function<void(const std::string&)> forgetter();

  private:
    struct Record {
        std::shared_ptr<ConversationModel> model;
        std::optional<Instant> closedAt;
    };

    void sweep();
    void drop(const std::string& sessionID);

    std::map<std::string, Record> models_;
    std::map<std::string, std::string> places_;
};

}  // namespace brimlatch
