/*
 * Raises the first window an application lists through the accessibility tree, and tells by
 * process identifier whether the application is in front.
 */
#include "Actions/Jump/HostActivation.hpp"

#include <variant>
#include <vector>

#include "Platform/Desktop/AccessibilityTree.hpp"

namespace brimlatch::HostActivation {

void activate(const RunningApplication& app) {
    auto& tree = Accessibility::tree();
    auto windows = tree.copy(AXElement::application(app.pid), "AXWindows");
    const auto* list = std::get_if<std::vector<AXElement>>(&windows.value);
    // Failure is silent here, so a caller that needs the outcome has to ask isFrontmost
    // afterwards.
    if (windows.error != AXError::success || list == nullptr || list->empty())
        return;
    // Raising goes through the window manager's activation request.
    tree.perform(list->front(), "AXRaise");
}

bool isFrontmost(const RunningApplication& app) {
    auto front = RunningApplications::system()->frontmost();
    return front && front->pid == app.pid;
}

}  // namespace brimlatch::HostActivation
