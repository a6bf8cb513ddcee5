// A small observer list for main-actor stores: views and coordinators connect
// to a store's signals and are told of changes.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace brimlatch {

/// Keeps one subscription alive; disconnects when destroyed or reset.
class Connection {
  public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    Connection(Connection&& other) noexcept : disconnect_(std::exchange(other.disconnect_, {})) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            reset();
            disconnect_ = std::exchange(other.disconnect_, {});
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { reset(); }

    void reset() {
        if (auto disconnect = std::exchange(disconnect_, {})) {
            disconnect();
        }
    }
    bool isConnected() const { return static_cast<bool>(disconnect_); }

  private:
    std::function<void()> disconnect_;
};

/// Slots connected during an emission are not called by it; slots disconnected
/// during an emission are not called afterwards.
template <typename... Args>
class Signal {
  public:
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    [[nodiscard]] Connection connect(std::function<void(Args...)> slot) {
        auto entry = std::make_shared<Slot>(Slot{std::move(slot), true});
        slots_->push_back(entry);
        std::weak_ptr<std::vector<std::shared_ptr<Slot>>> weakList = slots_;
        return Connection([weakList, entry] {
            entry->active = false;
            if (auto list = weakList.lock()) {
                std::erase(*list, entry);
            }
        });
    }

    void emit(const Args&... args) const {
        auto snapshot = *slots_;
        for (const auto& slot : snapshot) {
            if (slot->active) {
                slot->function(args...);
            }
        }
    }

    size_t connectionCount() const { return slots_->size(); }

  private:
    struct Slot {
        std::function<void(Args...)> function;
        bool active;
    };
    std::shared_ptr<std::vector<std::shared_ptr<Slot>>> slots_ =
        std::make_shared<std::vector<std::shared_ptr<Slot>>>();
};

}  // namespace brimlatch
