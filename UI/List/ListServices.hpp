// What the open list reaches outside itself: the integration health behind
// the Codex notice, which start-up installs, and the seams of the services
// the application does not have yet (remote viewing's broken machines, the
// settings window's pages, the bridge set-up's recheck, the first-launch
// show's stage). An empty seam means no notice, a button that does nothing,
// no recheck and no show. Tests replace any seam and put it back with
// `reset()`. Main actor only.
#pragma once

#include <QRectF>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Runtime/Signal.hpp"
#include "UI/List/ListFooter.hpp"

namespace brimlatch {
class IntegrationHealth;
}

namespace brimlatch::ListServices {

/// The settings pages the list's notices open.
enum class SettingsPage { integrations, machines };

/// The parts of the list the first-launch show stages.
enum class ShowPart { sheet, usage, pickers, row };

/// The integration health; none before start-up made it.
std::shared_ptr<IntegrationHealth> integrationHealth();
void installIntegrationHealth(std::shared_ptr<IntegrationHealth> health);

/// The enabled machines remote viewing cannot reach, in the machine list's
/// order, with their messages; empty while no remote viewing exists.
std::function<std::vector<BrokenMachine>()>& brokenMachines();
/// Opens the settings window on a page; empty while no settings window
/// takes a page.
std::function<void(SettingsPage)>& openSettings();
/// Re-checks the Claude Code plug-in and its settings; empty while no bridge
/// set-up exists.
std::function<void()>& noteBridgeChanges();

/// The first-launch show's stage: whether the show runs, where a part is
/// on screen, and whether the stage hides a part (a row by its session id).
struct ShowStage {
    std::function<bool()> isRunning;
    std::function<void(ShowPart, const std::string& id, const QRectF& frame)> report;
    std::function<bool(ShowPart, const std::string& id)> hides;
};
/// Empty while no first-launch show exists.
ShowStage& show();

/// Fired by whoever installs or swaps a seam whose answers change (the
/// remote machines, the show's phase, tests): the list reads them again.
Signal<>& changed();

/// Every seam empty, the health uninstalled.
void reset();

}  // namespace brimlatch::ListServices
