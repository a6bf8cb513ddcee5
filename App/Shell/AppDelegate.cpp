#include "App/Shell/AppDelegate.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "Actions/Answers/ActionDispatcher.hpp"
#include "Actions/Answers/AnswerFeedback.hpp"
#include "Actions/Glance/GlanceWatcher.hpp"
#include "Actions/Jump/JumpFeedback.hpp"
#include "Actions/Jump/JumpRuleStore.hpp"
#include "Actions/Jump/TerminalBinder.hpp"
#include "Actions/Landing/AccessibilityAsk.hpp"
#include "Actions/Landing/JumpController.hpp"
#include "Adapters/Engines/CatalogEngineProfile.hpp"
#include "Adapters/Engines/ClaudeEngineProfile.hpp"
#include "Adapters/Engines/CodexEngineProfile.hpp"
#include "Adapters/Engines/CursorEngineProfile.hpp"
#include "Adapters/Engines/GeminiEngineProfile.hpp"
#include "Adapters/Engines/QwenEngineProfile.hpp"
#include "Adapters/Fallback/FallbackDetector.hpp"
#include "Adapters/Hook/HookAdapter.hpp"
#include "App/Shell/AppServices.hpp"
#include "App/Shell/InstanceActivation.hpp"
#include "App/Shell/InstanceLock.hpp"
#include "App/Shell/LegacySupportMigration.hpp"
#include "App/Shell/StatusItemController.hpp"
#include "Conversation/Model/ConversationCenter.hpp"
#include "Core/Agents/AgentCatalog.hpp"
#include "Core/Runtime/MainActor.hpp"
#include "Core/Store/MockData.hpp"
#include "Core/Store/SessionStore.hpp"
#include "Core/Visibility/DoNotDisturbState.hpp"
#include "Core/Visibility/PrivacyGuard.hpp"
#include "Ingestion/Hooks/HookGateway.hpp"
#include "Ingestion/Install/IntegrationHealth.hpp"
#include "Platform/Desktop/RunningApplications.hpp"
#include "Platform/Settings/UserDefaults.hpp"
#include "Shared/Hooks/HookCleanup.hpp"
#include "Shared/Paths/AppPaths.hpp"
#include "Shared/Text/Diagnostics.hpp"
#include "Sound/QtSoundOutput.hpp"
#include "Sound/SoundPlayer.hpp"
#include "Sound/SoundSettings.hpp"
#include "UI/Attention/AttentionCoordinator.hpp"
#include "UI/Attention/AttentionTextEntryRegistry.hpp"
#include "UI/Card/CardNotesModel.hpp"
#include "UI/Card/CardServices.hpp"
#include "UI/List/ListServices.hpp"
#include "UI/Notch/NotchContainerModel.hpp"
#include "UI/Pickers/NotchPickerState.hpp"
#include "Windows/Manager/NotchWindowManager.hpp"

namespace brimlatch {

namespace {

/// How long after launching the start-up's freed memory goes back: enough
/// for the panels' first frames (and their shaders' compiling) on an
/// ordinary machine; what a slower start frees later stays held until reused.
constexpr auto startUpSettles = std::chrono::seconds(2);

/// Hands the allocator's free pages back to the system. Start-up (the saved
/// sessions read and sorted, the panels' QML made, their shaders compiled on
/// the render thread) frees more than it keeps, and glibc holds what a thread
/// freed in that thread's arena for the life of the process.
void releaseFreeMemory() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

/// The panel module's view of the Accessibility ask, which the cards load.
constexpr const char* accessibilityAskView = "qrc:/qt/qml/Brimlatch/Notch/AccessibilityAskView.qml";

/// A registry slot's view of an object whose life the registry does not own.
template <class T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

/// The slot of a service that is not built yet: the first call says so in the
/// system log, so that a press that does nothing is never a silent one.
template <class... Arguments>
std::function<void(Arguments...)> notBuiltYet(std::string service) {
    auto told = std::make_shared<bool>(false);
    return [service = std::move(service), told](Arguments...) {
        if (!*told) {
            *told = true;
            systemLog(service + " is not built yet; the call did nothing.");
        }
    };
}

/// Any file-system entry counts, an empty folder too.
bool present(const std::filesystem::path& path) {
    return HookProvisioner::existsOnDisk(path);
}

}  // namespace

AppDelegate::AppDelegate(UserDefaults& defaults)
    : defaults_(defaults),
      store_(std::make_shared<SessionStore>()),
      privacy_(std::make_shared<PrivacyGuard>(defaults)) {}

AppDelegate::~AppDelegate() {
    // The store's hook and the registry outlive this object; nothing they
    // hold may reach what goes now.
    if (store_) {
        store_->onAlert = nullptr;
        store_->onDoneUnread = nullptr;
    }
    privacy_->onChange = nullptr;
    if (card::CardServices::store() == store_.get()) {
        card::CardServices::installStore(nullptr);
        card::CardServices::accessibilityAskView().clear();
    }
    if (integrationHealth_ && ListServices::integrationHealth() == integrationHealth_) {
        ListServices::installIntegrationHealth(nullptr);
    }
    AppServices::openPanelUnderPointer() = nullptr;
    AppServices::trayChoices() = nullptr;
    if (coordinator_) {
        coordinator_->isPanelShowingSheet = nullptr;
        coordinator_->onBarAnnouncement = nullptr;
    }
    if (textEntry_ && latch::TextEntryRegistry::current() == textEntry_.get()) {
        latch::TextEntryRegistry::install(nullptr);
    }
}

AppDelegate::Outcome AppDelegate::applicationDidFinishLaunching(const Launch& launch) {
    MainThread::assertOnMainThread();
    // Single instance: the lock lives in the runtime folder and is held for
    // the life of the process.
    auto attempt = InstanceLock::acquire();
    if (attempt.heldElsewhere) {
        // Launching again is asking for the application: the running copy
        // opens its panel where the user is.
        const bool opened = InstanceActivation::ask() == InstanceActivation::Answer::opened;
        systemLog(opened ? "another instance is already running; it opened its panel. Exiting."
                         : "another instance is already running; exiting.");
        return Outcome::anotherInstance;
    }
    if (!attempt.lock) {
        systemLog("cannot take the single-instance lock (" + attempt.failure + "); exiting.");
        return Outcome::lockFailed;
    }
    instanceLock_ = std::move(attempt.lock);
    // Two copies with different runtime folders (a second login, su, ssh with
    // X forwarding) miss each other's lock there but share the data folder,
    // and the second one's save at quit would replace the first one's
    // sessions: the data folder's lock keeps them to one copy too.
    const auto dataLockFile = InstanceLock::dataFile();
    auto data = InstanceLock::acquire(dataLockFile);
    if (data.heldElsewhere) {
        // The holder noted where it listens; a socket in another runtime
        // folder of this user is reachable all the same.
        const std::filesystem::path socket = InstanceLock::noted(dataLockFile);
        const bool opened = socket.is_absolute() &&
                            socket.filename() == InstanceActivation::defaultSocket().filename() &&
                            InstanceActivation::ask(socket) == InstanceActivation::Answer::opened;
        const std::string where = "another instance is already running on the data folder " +
                                  dataLockFile.parent_path().string();
        systemLog(opened ? where + "; it opened its panel. Exiting." : where + "; exiting.");
        return Outcome::anotherInstance;
    }
    if (!data.lock) {
        systemLog("cannot take the data folder's lock (" + data.failure + "); exiting.");
        return Outcome::lockFailed;
    }
    dataLock_ = std::move(data.lock);
    dataLock_->note(InstanceActivation::defaultSocket().string());
    if (launch.mockData) {
        MockData::populate(*store_);
    }
    LegacySupportMigration::migrateSupportFolders();
    HookCleanup::recordInstalledApp(AppPaths::runningBundle());
    launchProvisioning_ = LaunchProvisioning::provision(defaults_, true);

    restore();
    startAttention();
    startHookAdapters();
    startHookSocket();
    // The answer resolvers exist now: the coordinator tells the one of a
    // session's namespace when the user looks at that session in its host.
    coordinator_->onLookingAtHost = ActionDispatcher::userIsLookingAtHost;
    // The Claude Code bridge, OpenCode, Herdr and remote machines take their
    // places here, in that order, as they are built.

    detector_ = std::make_unique<FallbackDetector>(*store_, RunningApplications::system());
    detector_->start();
    startGlance();

    startWindows();
    // The first-launch show, onboarding and the move offer follow the
    // windows once they exist.
    startStatusItem();
    startIntegrationHealth();
    activation_ = std::make_unique<InstanceActivation>([] {
        const auto& open = AppServices::openPanelUnderPointer();
        return open && open();
    });
    startUpTrim_ = MainActor::current().after(startUpSettles, [] { releaseFreeMemory(); });
    return Outcome::finished;
}

void AppDelegate::restore() {
    SessionStore::conversationForgetter() = ConversationCenter::forgetter();
    ActionDispatcher::setStore(store_);
    card::CardServices::installStore(store_.get());
    // The cards show the jump's Accessibility ask in the panel module's view.
    static_assert(int(card::CardNotesModel::AskOffered) == int(NotchContainerModel::AskOffered) &&
                  int(card::CardNotesModel::AskWaiting) == int(NotchContainerModel::AskWaiting) &&
                  int(card::CardNotesModel::AskGranted) == int(NotchContainerModel::AskGranted));
    card::CardServices::accessibilityAskView() = accessibilityAskView;
    ActionDispatcher::Services services;
    services.answerFeedback = unowned(AppServices::answerFeedback());
    services.jumpFeedback = unowned(AppServices::jumpFeedback());
    services.jump = [](const Session& session) { JumpController::jump(session); };
    // The player exists once attention starts; an answer before that plays nothing.
    services.playTap = [] {
        if (auto player = AppServices::soundPlayer().get()) {
            player->play(InterfaceSound::tap);
        }
    };
    services.answerShow =
        notBuiltYet<const ActionDispatcher::Control&, const std::string&>("the first-launch show");
    ActionDispatcher::setServices(std::move(services));

    store_->restoreSessions();
    // Listed once for every restored session: a listing asks the display
    // server about each window, and thousands of sessions come back.
    const auto applications = RunningApplications::system()->list();
    std::vector<std::pair<std::string, TerminalBinding>> changed;
    for (const auto& [id, session] : store_->sessions()) {
        TerminalBinding binding = session.terminal;
        TerminalBinder::dropBackgroundBinding(binding, applications);
        if (!(binding == session.terminal)) {
            changed.emplace_back(id, std::move(binding));
        }
    }
    Date now = currentDate();
    for (auto& [id, binding] : changed) {
        store_->send(
            CardEvent::touched(), id, true, now,
            [binding = std::move(binding)](Session& session) { session.terminal = binding; });
    }
}

void AppDelegate::startAttention() {
    soundSettings_ = std::make_shared<SoundSettings>(defaults_);
    soundPlayer_ =
        std::make_shared<SoundPlayer>(*soundSettings_, std::make_shared<QtSoundOutput>());
    soundPlayer_->privacy = privacy_;
    coordinator_ = std::make_shared<AttentionCoordinator>(*store_, defaults_);
    coordinator_->privacy = privacy_;
    coordinator_->sound = soundPlayer_;
    AppServices::soundPlayer().set(soundPlayer_);
    AppServices::soundSettings().set(soundSettings_);
    AppServices::privacy().set(privacy_);
    AppServices::coordinator().set(coordinator_);
    // Before any panel exists, so that the first field typed into keeps its
    // panel open and is ended when the panel closes.
    textEntry_ = std::make_unique<AttentionTextEntryRegistry>(*coordinator_);
    latch::TextEntryRegistry::install(textEntry_.get());
    MainActor::current().post([] { DoNotDisturbState::shared().refreshFromSystem(); });
    // Usage is published here once it exists.
    startJump();
    LaunchProvisioning::startSupportProbe(defaults_);
    std::weak_ptr<AttentionCoordinator> coordinator = coordinator_;
    store_->onAlert = [coordinator](const AlertSignal& signal) {
        if (auto live = coordinator.lock()) {
            live->handleAlert(signal);
        }
    };
}

void AppDelegate::startJump() {
    auto rules = std::make_shared<JumpRuleStore>(defaults_);
    AppServices::jumpRules().set(rules);
    auto offer = [](const Session& session) { AccessibilityAsk::shared().offer(session); };
    JumpController::install(std::make_shared<JumpController::Environment>(
        JumpController::Environment::live(rules, unowned(AppServices::jumpFeedback()), offer)));
}

void AppDelegate::startGlance() {
    glance_ = std::make_shared<GlanceWatcher>(*store_);
    glance_->pollInterval = std::chrono::seconds(1);
    glance_->dwell = std::chrono::seconds(2);
    // The sessions the Herdr core monitor follows are its own to mark; until
    // that monitor exists there are none.
    glance_->leavesAlone = [](const std::string&) { return false; };
    glance_->start();
    std::weak_ptr<GlanceWatcher> glance = glance_;
    store_->onDoneUnread = [glance] {
        if (auto live = glance.lock()) {
            live->reevaluate();
        }
    };
}

void AppDelegate::startHookAdapters() {
    gateway_ = std::make_unique<HookGateway>();
    addPresentAdapters();
}

std::vector<std::shared_ptr<HookAdapter>> AppDelegate::addPresentAdapters() {
    std::vector<std::shared_ptr<HookAdapter>> added;
    auto add = [this, &added](AgentEngine engine, std::shared_ptr<const EngineProfile> profile) {
        if (gateway_->adapters.contains(engine.idNamespace)) {
            return;
        }
        auto adapter = std::make_shared<HookAdapter>(*store_, std::move(engine), std::move(profile),
                                                     defaults_);
        adapter->refreshIntegrationHealth = [] {
            if (auto health = AppServices::integrationHealth().get()) {
                health->refresh();
            }
        };
        adapter->start();
        gateway_->adapters[adapter->engine().idNamespace] = adapter;
        adapters_.push_back(adapter);
        added.push_back(std::move(adapter));
    };
    add(AgentRegistry::engine(AgentKind::claudeCode), std::make_shared<ClaudeEngineProfile>());
    if (present(AppPaths::codexDirectory())) {
        add(AgentRegistry::engine(AgentKind::codex), std::make_shared<CodexEngineProfile>());
        // The ChatGPT desktop link joins the Codex adapter here once it exists.
    }
    if (present(AppPaths::home(".cursor"))) {
        add(AgentRegistry::engine(AgentKind::cursor), std::make_shared<CursorEngineProfile>());
    }
    if (present(AppPaths::geminiDirectory())) {
        add(AgentRegistry::engine(AgentKind::gemini), std::make_shared<GeminiEngineProfile>());
    }
    if (present(AppPaths::qwenDirectory())) {
        add(AgentRegistry::engine(AgentKind::qwen), std::make_shared<QwenEngineProfile>());
    }
    for (auto& agent : AgentCatalog::hookAgents()) {
        if (present(agent.configDirectory)) {
            auto engine = agent.engine();
            add(std::move(engine), std::make_shared<CatalogEngineProfile>(std::move(agent)));
        }
    }
    return added;
}

void AppDelegate::startHookSocket() {
    std::error_code ignored;
    std::filesystem::remove(AppPaths::appSupport() / "retry-grants", ignored);
    try {
        gateway_->start();
    } catch (const std::system_error& failure) {
        hookSocketFailure_ = HookGateway::startFailureMessage(AppPaths::hookSocket(), failure);
    } catch (const std::exception& failure) {
        hookSocketFailure_ = failure.what();
    }
    if (hookSocketFailure_) {
        systemLog("hook server failed to start: " + *hookSocketFailure_);
    }
    for (const auto& adapter : adapters_) {
        adapter->resumeRestoredSessions();
    }
}

void AppDelegate::startWindows() {
    notch_ = std::make_unique<NotchWindowManager>(*store_, *coordinator_, privacy_.get(),
                                                  NotchPickerState::shared(), defaults_,
                                                  NotchWindowManager::Desktop::system());
    notch_->openSettings = [] {
        if (const auto& open = AppServices::openSettings()) {
            open();
        }
    };
    notch_->canOpenSettings = [] { return static_cast<bool>(AppServices::openSettings()); };
    NotchWindowManager* notch = notch_.get();
    coordinator_->isPanelShowingSheet = [notch] { return notch->isShowingSheet(); };
    coordinator_->onBarAnnouncement = [notch](const std::string& sessionID) {
        notch->announceOnBar(sessionID);
    };
    notch_->start();
    AppServices::openPanelUnderPointer() = [notch] { return notch->openUnderPointer(); };
}

void AppDelegate::startStatusItem() {
    statusItem_ = std::make_unique<StatusItemController>(true, defaults_);
    StatusItemController* item = statusItem_.get();
    privacy_->onChange = [item] { item->refreshPrivacyItem(); };
    statusItem_->refreshPrivacyItem();
    // Consent given now writes the hooks of agents installed since launch:
    // their requests must find an adapter without a relaunch.
    statusItem_->onHooksInstalled = [this] {
        if (!gateway_) {
            return;
        }
        for (const auto& adapter : addPresentAdapters()) {
            adapter->resumeRestoredSessions();
        }
    };
    AppServices::trayChoices() = [item] { return item->standInChoices(); };
}

void AppDelegate::startIntegrationHealth() {
    integrationHealth_ = std::make_shared<IntegrationHealth>(defaults_);
    AppServices::integrationHealth().set(integrationHealth_);
    LaunchProvisioning::record(launchProvisioning_, *integrationHealth_);
    integrationHealth_->setHookSocketFailure(hookSocketFailure_);
    integrationHealth_->refresh();
    // The list's Codex notice. Remote viewing, the settings window's pages,
    // the bridge set-up and the first-launch show do not exist yet: their
    // seams stay empty, so the list shows no remote notice, its notices'
    // buttons open nothing, and nothing is rechecked or staged.
    ListServices::installIntegrationHealth(integrationHealth_);
}

void AppDelegate::applicationWillTerminate() {
    MainThread::assertOnMainThread();
    if (gateway_) {
        gateway_->stop();
    }
    if (detector_) {
        detector_->stop();
    }
    if (glance_) {
        glance_->stop();
    }
    store_->saveImmediately();
}

}  // namespace brimlatch
