// The steps of event application that the adapter's transcript following and
// enrichment carry out. Each step here leaves the card as it is.

#include "Adapters/Hook/HookAdapter.hpp"

namespace brimlatch {

void HookAdapter::ensureTailer(const HookEvent&) {}
void HookAdapter::resolveProvenanceIfNeeded(const std::string&) {}
void HookAdapter::resolveCheckoutIfNeeded(const std::string&) {}
void HookAdapter::resolveDesktopSessionIfNeeded(const std::string&) {}

}  // namespace brimlatch
