/*
 * Keeps the list's outside services in one shared object and hands out references to its members,
 * so callers can call a seam or assign a new one in place. Installing the health and `reset()`
 * emit `changed()` themselves; an assignment through a returned reference does not, so whoever
 * makes it has to emit the signal afterwards.
 */
#include "UI/List/ListServices.hpp"

#include "Ingestion/Install/IntegrationHealth.hpp"

namespace brimlatch::ListServices {
namespace {

struct Seams {
    std::shared_ptr<IntegrationHealth> health;
    std::function<std::vector<BrokenMachine>()> brokenMachines;
    std::function<void(SettingsPage)> openSettings;
    std::function<void()> noteBridgeChanges;
    ShowStage show;
};

// A function-local static is built on first use, so callers do not depend on the order of static
// initialisation.
Seams& seams() {
    static Seams made;
    return made;
}

}  // namespace

std::shared_ptr<IntegrationHealth> integrationHealth() {
    return seams().health;
}

void installIntegrationHealth(std::shared_ptr<IntegrationHealth> health) {
    seams().health = std::move(health);
    changed().emit();
}

std::function<std::vector<BrokenMachine>()>& brokenMachines() {
    return seams().brokenMachines;
}

std::function<void(SettingsPage)>& openSettings() {
    return seams().openSettings;
}

std::function<void()>& noteBridgeChanges() {
    return seams().noteBridgeChanges;
}

ShowStage& show() {
    return seams().show;
}

Signal<>& changed() {
    static Signal<> signal;
    return signal;
}

void reset() {
    // Assigns into the same object, so references handed out earlier stay valid; the signal lives
    // apart and keeps its listeners.
    seams() = Seams{};
    changed().emit();
}

}  // namespace brimlatch::ListServices
