// The hook lock, the installation marker, the absence stamp and the removal of
// our own hook entries from agents' configuration files. Both programs compile
// this: the application records where it is installed and edits agents' files
// under the lock; the hook helper uses the marker and the stamp to notice that
// the application has been removed for good, and then strips its own entries.
#pragma once

#include "Shared/Hooks/BundleSearch.hpp"
#include "Shared/Hooks/ConfigStripping.hpp"
#include "Shared/Hooks/HookEntries.hpp"
#include "Shared/Hooks/HookLock.hpp"
#include "Shared/Hooks/InstallationMarker.hpp"
#include "Shared/Hooks/RemovalDecision.hpp"
