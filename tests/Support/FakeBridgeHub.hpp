// An in-memory Claude Code bridge for tests of the cards: the sessions the
// test makes live, commands named as the real hub names them ("n<ms since
// 1970>-<100…999>" from the main actor's wall clock), a per-minute prompt
// limit, and receipts the test sets. It records every command it queued.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Bridge/Hub/BridgeHub.hpp"
#include "Core/Runtime/MainActor.hpp"

namespace brimlatch::testing {

class FakeBridgeHub : public BridgeHub {
  public:
    struct Command {
        std::string id;
        CommandKind kind;
        std::string sessionID;
        std::optional<std::string> text;
    };

    /// Prompts a session may send in one minute.
    int promptsPerMinute = 6;
    std::vector<Command> commands;

    void setLive(const std::string& sessionID, bool live) {
        if (live)
            live_.insert(sessionID);
        else
            live_.erase(sessionID);
        changed_.emit();
    }
    void setReceipt(const std::string& sessionID, Receipt receipt) {
        receipts_[sessionID] = std::move(receipt);
        changed_.emit();
    }

    std::optional<Live> liveState(const std::string& sessionID) const override {
        return live_.contains(sessionID) ? std::optional<Live>(Live{}) : std::nullopt;
    }

    std::optional<std::string> send(CommandKind kind, const std::string& sessionID,
                                    const std::optional<std::string>& text,
                                    const nlohmann::json*) override {
        if (!live_.contains(sessionID))
            return std::nullopt;
        const auto now = MainActor::current().now();
        if (kind == CommandKind::prompt) {
            auto& sent = prompts_[sessionID];
            while (!sent.empty() && now - sent.front() >= std::chrono::minutes(1))
                sent.pop_front();
            if (static_cast<int>(sent.size()) >= promptsPerMinute) {
                receipts_[sessionID] =
                    Receipt{"", "failed",
                            "At most " + std::to_string(promptsPerMinute) +
                                " prompts a minute from the notch; wait a moment"};
                changed_.emit();
                return std::nullopt;
            }
            sent.push_back(now);
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            MainActor::current().wallNow().time_since_epoch())
                            .count();
        std::string id = "n" + std::to_string(ms) + "-" + std::to_string(digits_(random_));
        commands.push_back({id, kind, sessionID, text});
        receipts_[sessionID] = Receipt{id, "sent", std::nullopt};
        changed_.emit();
        return id;
    }

    const std::map<std::string, Receipt>& receipts() const override { return receipts_; }

  private:
    std::set<std::string> live_;
    std::map<std::string, Receipt> receipts_;
    std::map<std::string, std::deque<Instant>> prompts_;
    std::mt19937 random_{7};
    std::uniform_int_distribution<int> digits_{100, 999};
};

}  // namespace brimlatch::testing
