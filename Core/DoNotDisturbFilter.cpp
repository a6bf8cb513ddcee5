/*
 * Passes the filter's quiet flag to the shared state through the main actor, copied so the filter
 * need not outlive the task.
 */
#include "Core/DoNotDisturbFilter.hpp"

#include "Core/DoNotDisturbState.hpp"
#include "Core/MainActor.hpp"

namespace brimlatch {

void DoNotDisturbFilter::perform() const {
    bool quiet = staysQuiet;
    MainActor::current().post(
        [quiet] { DoNotDisturbState::shared().deliver(quiet, "perform", currentDate()); });
}

}  // namespace brimlatch
