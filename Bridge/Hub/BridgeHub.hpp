// What the cards reach of the Claude Code bridge: whether a session is live on
// it, queueing a command for the session's plug-in, and the receipts of the
// commands sent from the notch. The application installs a hub once the
// bridge exists; until then none is installed and every session counts as
// unbridged. Main actor only.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Core/Runtime/Signal.hpp"

namespace brimlatch {

class BridgeHub {
  public:
    enum class CommandKind { prompt, breakdown };

    /// A session's live turn state as the plug-in last reported it.
    struct Live {
        friend bool operator==(const Live&, const Live&) = default;
    };

    /// The latest command sent from the notch for one session.
    struct Receipt {
        /// The command's identifier.
        std::string id;
        /// "sent", "failed", or the phase the plug-in reports.
        std::string phase;
        std::optional<std::string> detail;
        friend bool operator==(const Receipt&, const Receipt&) = default;
    };

    virtual ~BridgeHub() = default;

    /// The session's live state, or nothing when it is not live on the bridge.
    virtual std::optional<Live> liveState(const std::string& sessionID) const = 0;
    /// Queues a command for the session's plug-in and returns its identifier
    /// ("n<ms since 1970>-<100…999>"); nothing, queueing nothing, when the
    /// session is not live or a prompt passes the per-minute limit.
    virtual std::optional<std::string> send(CommandKind kind, const std::string& sessionID,
                                            const std::optional<std::string>& text,
                                            const nlohmann::json* args) = 0;
    /// The latest receipt per session id.
    virtual const std::map<std::string, Receipt>& receipts() const = 0;
    /// Fires after the live states or the receipts changed.
    Signal<>& changed() { return changed_; }

    /// The application's hub, or nothing.
    static std::shared_ptr<BridgeHub> installed();
    static void install(std::shared_ptr<BridgeHub> hub);

  protected:
    Signal<> changed_;
};

}  // namespace brimlatch
