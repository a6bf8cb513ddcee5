/*
 * Files each activity's options and reason under a fresh token when it begins, and drops that
 * entry when it ends.
 */
#include "Platform/Processes/HoldActivity.hpp"

namespace brimlatch {

HoldActivityProvider::Token ProcessHoldActivity::begin(HoldActivityOptions options,
                                                       const std::string& reason) {
    const Token token = next_++;
    running_.emplace(token, Activity{options, reason});
    return token;
}

void ProcessHoldActivity::end(Token token) {
    running_.erase(token);
}

}  // namespace brimlatch
