/*
 * Gives the lookup a runner that hands it to the installed BackgroundWork; one must be installed
 * when a lookup starts.
 */
#include "Core/Runtime/BackgroundShellEnvironment.hpp"

#include "Core/Runtime/BackgroundWork.hpp"

namespace brimlatch::ShellEnvironment {

std::optional<std::string> valueWithoutWaiting(std::string_view name) {
    return valueWithoutWaiting(name, [](std::function<void()> lookup) {
        BackgroundWork::current().run(std::move(lookup));
    });
}

}  // namespace brimlatch::ShellEnvironment
