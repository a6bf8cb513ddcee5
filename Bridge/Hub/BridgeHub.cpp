/*
 * Holds the installed hub in one function-local static; installing null empties it, while callers
 * keep their own shared copies.
 */
#include "Bridge/Hub/BridgeHub.hpp"

namespace brimlatch {
namespace {

std::shared_ptr<BridgeHub>& slot() {
    static std::shared_ptr<BridgeHub> hub;
    return hub;
}

}  // namespace

std::shared_ptr<BridgeHub> BridgeHub::installed() {
    return slot();
}

void BridgeHub::install(std::shared_ptr<BridgeHub> hub) {
    slot() = std::move(hub);
}

}  // namespace brimlatch
