// The sounds of the notch's own controls: the button tap, which plays the
// current pack's tap file.
#pragma once

namespace brimlatch {

enum class InterfaceSound { tap };

}  // namespace brimlatch
