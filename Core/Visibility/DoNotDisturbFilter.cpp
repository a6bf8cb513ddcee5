/*
 * Posts the filter's value to the shared state; the closure holds a copy and so does not need this
 * object.
 */
#include "Core/Visibility/DoNotDisturbFilter.hpp"

#include "Core/Runtime/MainActor.hpp"
#include "Core/Visibility/DoNotDisturbState.hpp"

namespace brimlatch {

void DoNotDisturbFilter::perform() const {
    bool quiet = staysQuiet;
    MainActor::current().post(
        [quiet] { DoNotDisturbState::shared().deliver(quiet, "perform", currentDate()); });
}

}  // namespace brimlatch
