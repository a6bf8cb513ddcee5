// The composition root: makes each long-lived service once, keeps the strong
// references, publishes the shared ones in the service registry, wires the
// callbacks through which they talk to each other, and starts them in a
// fixed order; at quit it stops them in a fixed order and saves the store.
// Every callback installed on another object holds its target weakly.
// Main actor only.
#pragma once

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/Shell/LaunchProvisioning.hpp"
#include "Core/Runtime/TimerHandle.hpp"

namespace brimlatch {

class AttentionCoordinator;
class AttentionTextEntryRegistry;
class FallbackDetector;
class GlanceWatcher;
class HookAdapter;
class HookGateway;
class InstanceActivation;
class InstanceLock;
class IntegrationHealth;
class NotchWindowManager;
class PrivacyGuard;
class SessionStore;
class SoundPlayer;
class SoundSettings;
class StatusItemController;
class UserDefaults;

class AppDelegate {
  public:
    struct Launch {
        /// "--mock-data": the demo sessions fill the store first.
        bool mockData = false;
    };
    enum class Outcome {
        /// Every step ran.
        finished,
        /// Another copy runs: nothing was started, the application must quit.
        anotherInstance,
        /// The single-instance lock could not be tried: nothing was started,
        /// the application must quit rather than risk running twice.
        lockFailed,
    };

    /// Creates the store and the privacy guard over `defaults`, which must
    /// outlive this object.
    explicit AppDelegate(UserDefaults& defaults);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    /// The start-up sequence.
    Outcome applicationDidFinishLaunching(const Launch& launch);
    /// Stops what owns sockets, processes and timers, then saves the store.
    void applicationWillTerminate();

    const std::shared_ptr<SessionStore>& store() const { return store_; }

  private:
    void restore();
    void startAttention();
    /// The custom jump rules and the jump's way to this desktop.
    void startJump();
    void startHookAdapters();
    /// Creates, starts and registers the adapter of every agent whose folder
    /// exists and that has none yet; the new ones.
    std::vector<std::shared_ptr<HookAdapter>> addPresentAdapters();
    void startHookSocket();
    /// The glance watcher, told of every new finish by the store.
    void startGlance();
    void startWindows();
    void startStatusItem();
    void startIntegrationHealth();

    UserDefaults& defaults_;
    std::shared_ptr<SessionStore> store_;
    std::shared_ptr<PrivacyGuard> privacy_;
    std::unique_ptr<InstanceLock> instanceLock_;
    /// The data folder's: another runtime folder does not make another home.
    std::unique_ptr<InstanceLock> dataLock_;
    /// Where a second launch asks for the panel; after the lock, before it goes.
    std::unique_ptr<InstanceActivation> activation_;
    /// Why the hook socket is not listening, for the integration health.
    std::optional<std::string> hookSocketFailure_;
    std::unique_ptr<StatusItemController> statusItem_;
    std::shared_ptr<IntegrationHealth> integrationHealth_;
    std::vector<std::shared_ptr<HookAdapter>> adapters_;
    std::unique_ptr<HookGateway> gateway_;
    std::unique_ptr<FallbackDetector> detector_;
    std::shared_ptr<GlanceWatcher> glance_;
    std::shared_ptr<SoundSettings> soundSettings_;
    std::shared_ptr<SoundPlayer> soundPlayer_;
    std::shared_ptr<AttentionCoordinator> coordinator_;
    /// The notch text fields register their typing with the coordinator
    /// through it; installed for the process while this object lives.
    std::unique_ptr<AttentionTextEntryRegistry> textEntry_;
    /// The start-up's freed memory given back once the panels have drawn.
    TimerHandle startUpTrim_;
    // Last, so that the panels go before what they show.
    std::unique_ptr<NotchWindowManager> notch_;
    LaunchProvisioning::Result launchProvisioning_;
};

}  // namespace brimlatch
