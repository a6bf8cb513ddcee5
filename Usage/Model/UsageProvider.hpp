// The accounts whose usage limits are read.
#pragma once

namespace brimlatch {

enum class UsageProvider { claude, codex };

}  // namespace brimlatch
