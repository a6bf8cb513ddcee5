// Bringing a host application to the front and telling whether it is: on
// X11, a request to the window manager to activate the application's front
// window, and the owner of the active window as the frontmost application.
#pragma once

#include "Platform/Desktop/RunningApplications.hpp"

namespace brimlatch::HostActivation {

/// Asks for the application's front window to be activated; returns at once.
void activate(const RunningApplication& app);
/// Whether the desktop's active window belongs to the application.
bool isFrontmost(const RunningApplication& app);

}  // namespace brimlatch::HostActivation
