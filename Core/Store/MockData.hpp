// The seven demo sessions that "--mock-data" fills the store with, so that the
// notch can be looked at without running any agent.
#pragma once

namespace brimlatch {

class SessionStore;

namespace MockData {

/// Inserts the demo sessions, admitted, as ordinary sessions of the store.
void populate(SessionStore& store);

}  // namespace MockData
}  // namespace brimlatch
