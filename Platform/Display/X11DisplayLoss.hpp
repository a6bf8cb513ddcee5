// What the process does when its toolkit's Xlib connection breaks (the X
// server went away or dropped us). Xlib's own default prints and exits from
// whichever thread noticed, which ends the process under the main thread's
// feet when the scene graph's thread sees it first.
#pragma once

struct _XDisplay;

namespace brimlatch::X11DisplayLoss {

/// On the thread that calls this (the main thread), a broken connection
/// exits the process through exit(), so its exit handlers run. On any other
/// thread it calls `quitFromElsewhere` (which must be safe from any thread)
/// and lets that thread carry on with a connection that fails every request.
void install(_XDisplay* display, void (*quitFromElsewhere)());

}  // namespace brimlatch::X11DisplayLoss
