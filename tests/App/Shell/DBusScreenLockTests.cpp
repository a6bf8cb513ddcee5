/*
 * Checks how DBusScreenLock reads the screen's lock state, against a message bus started for each
 * test. PrivateBus launches dbus-daemon on a socket in a temporary folder and hands out the
 * address it prints. FakeDesktop registers as logind and the screen saver there and replies from
 * two atomics that the test sets. The fixture's reader asks over a second connection to the same
 * bus. A test that skips serve() has a bus on which neither service exists.
 */
#include <gtest/gtest.h>

#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "App/Shell/DBusScreenLock.hpp"
#include "tests/Support/TempHome.hpp"

using namespace brimlatch;

namespace {

// A message bus of our own, started with the test and stopped after it.
class PrivateBus {
  public:
    // If the pipe cannot be made, pid_ stays -1 and the address stays empty, which SetUp turns
    // into a failure.
    explicit PrivateBus(const std::filesystem::path& socket) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // The daemon inherits the pipe as its standard output, so the address printed to
            // descriptor 1 reaches the parent.
            dup2(pipeEnds[1], STDOUT_FILENO);
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            std::string address = "--address=unix:path=" + socket.string();
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                   address.c_str(), nullptr);
            // Reached only if execlp fails; _exit ends the child without running the test
            // program's exit handlers.
            _exit(127);
        }
        // With the parent's copy of the write end closed, a daemon that dies gives end of file at
        // once instead of a ten-second wait.
        close(pipeEnds[1]);
        // The daemon prints its address once it listens.
        pollfd ready{pipeEnds[0], POLLIN, 0};
        char buffer[512];
        // The address may come in pieces, so they are gathered until a newline; each wait lasts
        // ten seconds at most.
        while (poll(&ready, 1, 10000) > 0) {
            ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
            if (got <= 0) {
                break;
            }
            address_.append(buffer, static_cast<size_t>(got));
            if (address_.find('\n') != std::string::npos) {
                address_.erase(address_.find('\n'));
                break;
            }
        }
        close(pipeEnds[0]);
    }
    ~PrivateBus() {
        // The guard matters: kill with -1 would signal every process the user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    QString address() const { return QString::fromStdString(address_); }

  private:
    pid_t pid_ = -1;
    std::string address_;
};

// Plays logind and the screen saver. An answer left unset is an error
// reply. Served on a thread of its own, since the reader blocks the test's
// thread while it waits.
class FakeDesktop : public QDBusVirtualObject {
  public:
    enum Answer { error = -1, no = 0, yes = 1, text = 2 };
    // Set on the test's thread and read on the serving thread, hence atomic.
    std::atomic<int> lockedHint{error};
    std::atomic<int> screenSaver{error};

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        int answer = message.member() == QLatin1String("Get")         ? lockedHint.load()
                     : message.member() == QLatin1String("GetActive") ? screenSaver.load()
                                                                      : int(error);
        QVariant value = answer == text ? QVariant(QStringLiteral("yes")) : QVariant(answer == yes);
        // A property Get replies with a variant around the value, while GetActive replies with the
        // bare boolean.
        if (message.member() == QLatin1String("Get")) {
            value = QVariant::fromValue(QDBusVariant(value));
        }
        QDBusConnection replyOn(connection);
        replyOn.send(answer == error ? message.createErrorReply(QDBusError::Failed, "no answer")
                                     : message.createReply(value));
        return true;
    }
};

class DBusScreenLockTest : public ::testing::Test {
  protected:
    brimlatch::testing::TempFolder folder;
    // Declared after the folder, so the socket's directory exists first and the daemon stops
    // before the folder goes.
    PrivateBus bus{folder / "bus"};
    QThread serving;
    FakeDesktop* desktop = new FakeDesktop;

    void SetUp() override { ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start"; }

    void serve() {
        serving.start();
        // Moved before it is registered, so that calls are handled by the serving thread's event
        // loop.
        desktop->moveToThread(&serving);
        auto service = QDBusConnection::connectToBus(bus.address(), "fake-desktop");
        ASSERT_TRUE(service.registerService("org.freedesktop.login1"));
        ASSERT_TRUE(service.registerService("org.freedesktop.ScreenSaver"));
        ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/login1/session/auto", desktop));
        ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/ScreenSaver", desktop));
    }

    DBusScreenLock reader() {
        auto both = QDBusConnection::connectToBus(bus.address(), "reader");
        return DBusScreenLock(both, both);
    }

    ~DBusScreenLockTest() override {
        QDBusConnection::disconnectFromBus("fake-desktop");
        QDBusConnection::disconnectFromBus("reader");
        // The object is deleted from this thread, so its own thread must have finished first.
        // Without serve() the thread never ran and both calls return at once.
        serving.quit();
        serving.wait();
        delete desktop;
    }
};

}  // namespace

TEST_F(DBusScreenLockTest, NobodyAnsweringMeansNotLocked) {
    auto lock = reader();
    EXPECT_EQ(lock.lockedHint(), std::nullopt);
    EXPECT_EQ(lock.screenSaverActive(), std::nullopt);
    EXPECT_FALSE(lock.isLocked());

    DBusScreenLock withoutBuses(QDBusConnection(QStringLiteral("never-connected")),
                                QDBusConnection(QStringLiteral("never-connected")));
    EXPECT_FALSE(withoutBuses.isLocked());
}

TEST_F(DBusScreenLockTest, LockedWhenLogindOrTheScreenSaverSaysSo) {
    using enum FakeDesktop::Answer;
    struct Case {
        std::string name;
        FakeDesktop::Answer hint;
        FakeDesktop::Answer saver;
        bool locked;
    };
    const std::vector<Case> cases = {
        {"logind locked", yes, error, true},
        {"logind locked, screen saver off", yes, no, true},
        {"logind unlocked, screen saver on", no, yes, true},
        {"both off", no, no, false},
        {"no logind, screen saver on", error, yes, true},
        {"no logind, screen saver off", error, no, false},
        {"a hint of the wrong type", text, error, false},
        {"a screen saver answer of the wrong type", no, text, false},
    };
    serve();
    // One reader serves all cases, so an answer kept from an earlier call would show: the third
    // case expects locked, the fourth not.
    auto lock = reader();
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        desktop->lockedHint = one.hint;
        desktop->screenSaver = one.saver;
        EXPECT_EQ(lock.isLocked(), one.locked);
    }
}
