#include "App/Shell/InstanceActivation.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>

#include "tests/Support/ManualMainActor.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;
using Answer = InstanceActivation::Answer;

class InstanceActivationTest : public ::testing::Test {
  protected:
    /// Runs the event loop until `future` is ready: the asking side blocks,
    /// as a second copy does, while the running copy answers on its loop.
    template <class T>
    T settle(std::future<T>& future) {
        while (future.wait_for(5ms) != std::future_status::ready) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            actor.runPending();
        }
        return future.get();
    }
    Answer askNow() {
        auto asked =
            std::async(std::launch::async, [this] { return InstanceActivation::ask(socket); });
        return settle(asked);
    }
    /// A raw peer, for what a second copy never sends.
    int connectRaw() {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::strncpy(where.sun_path, socket.c_str(), sizeof where.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        return fd;
    }
    /// Whether the running copy closed `fd`'s connection, letting the loop run.
    bool closedByServer(int fd) {
        auto read = std::async(std::launch::async, [fd] {
            char byte;
            return ::recv(fd, &byte, 1, 0);
        });
        return settle(read) == 0;
    }

    ManualMainActor actor;
    TempFolder folder;
    std::filesystem::path socket = folder / "instance.sock";
    int opened = 0;
};

TEST_F(InstanceActivationTest, ASecondLaunchOpensThePanelOnceAndHearsWhetherItDid) {
    EXPECT_EQ(InstanceActivation::ask(socket, 200ms), Answer::noAnswer) << "nobody listens yet";

    struct Case {
        bool panelsUp;
        Answer expected;
    };
    for (const Case& c : {Case{true, Answer::opened}, Case{false, Answer::notOpened}}) {
        opened = 0;
        InstanceActivation running(
            [&] {
                ++opened;
                return c.panelsUp;
            },
            socket);
        ASSERT_TRUE(running.isListening());
        EXPECT_EQ(askNow(), c.expected);
        EXPECT_EQ(opened, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket outlived its copy";
}

TEST_F(InstanceActivationTest, AStaleSocketIsReplacedAndOddPeersOpenNothing) {
    {
        // What a copy that was killed leaves behind.
        int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::strncpy(where.sun_path, socket.c_str(), sizeof where.sun_path - 1);
        ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
        ::close(stale);
    }
    InstanceActivation running([&] { return ++opened, true; }, socket);
    ASSERT_TRUE(running.isListening());

    const std::string words[] = {"hello\n", "open now\n", std::string(100, 'o')};
    for (const auto& said : words) {
        int fd = connectRaw();
        ASSERT_EQ(::send(fd, said.data(), said.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(said.size()));
        EXPECT_TRUE(closedByServer(fd)) << said;
        ::close(fd);
    }
    // A peer that connects and says nothing is let go after two seconds,
    // without holding up a real request meanwhile.
    int silent = connectRaw();
    EXPECT_EQ(askNow(), Answer::opened);
    actor.advance(1900ms);
    QCoreApplication::processEvents();
    char byte;
    EXPECT_EQ(::recv(silent, &byte, 1, MSG_DONTWAIT), -1) << "let go too early";
    actor.advance(200ms);
    EXPECT_TRUE(closedByServer(silent));
    ::close(silent);
    EXPECT_EQ(opened, 1);
}

}  // namespace
}  // namespace brimlatch::testing
