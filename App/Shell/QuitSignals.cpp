#include "App/Shell/QuitSignals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Platform/Display/X11DisplayLoss.hpp"

namespace brimlatch {

namespace {

int pipeEnds[2] = {-1, -1};

/// What exit() runs first; set and cleared on the main thread only.
std::function<void()>& exitHandler() {
    static auto* handler = new std::function<void()>;
    return *handler;
}

/// Asks the event loop to quit, from any thread or a signal handler.
void requestQuit() {
    char byte = 1;
    // A full pipe already holds a quit request.
    [[maybe_unused]] auto written = ::write(pipeEnds[0], &byte, 1);
}

void runExitHandler() {
    // Taken out first: whatever it does, it runs once.
    auto handler = std::exchange(exitHandler(), nullptr);
    if (handler) {
        handler();
        // An exit while the application still runs is a failure (the display
        // went away): once saved, leave at once. The graphics libraries'
        // own clean-up at exit waits for ever on the lock of a display whose
        // connection broke while another thread held it.
        std::fflush(nullptr);
        ::_exit(1);
    }
}

void onQuitSignal(int) {
    int saved = errno;
    requestQuit();  // async-signal-safe
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals() {
    // A broken display connection exits through exit() on this thread, so
    // the termination runs; the scene graph's thread asks for a quit instead.
    if (auto* x11 =
            qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        X11DisplayLoss::install(x11->display(), requestQuit);
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [] {
        char buffer[16];
        while (::read(pipeEnds[1], buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

void QuitSignals::onExit(std::function<void()> terminate) {
    static const bool registered = std::atexit(runExitHandler) == 0;
    (void)registered;
    exitHandler() = std::move(terminate);
}

QuitSignals::~QuitSignals() {
    exitHandler() = nullptr;
    if (!notifier_) {
        return;
    }
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

}  // namespace brimlatch
