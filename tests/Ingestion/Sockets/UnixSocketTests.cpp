/*
 * Runs a Unix socket listener and its connections against real sockets in a temporary folder. The
 * listener's callback wraps an accepted descriptor in a connection and puts it in a list under a
 * mutex, from which the test thread takes them in arrival order. While the queue exists, tests
 * call connections from inside queue->sync, and results come back through locals or through a
 * ReadLog with its own lock. Deadlines and pauses follow a manual clock, so a test has to advance
 * it and then wake the queue; the helpers' own timeouts run on real time.
 */
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Core/Runtime/SerialQueue.hpp"
#include "Ingestion/Sockets/UnixSocketConnection.hpp"
#include "Ingestion/Sockets/UnixSocketListener.hpp"
#include "tests/Ingestion/Sockets/SocketTestSupport.hpp"
#include "tests/Support/Fixtures.hpp"
#include "tests/Support/TempHome.hpp"

namespace brimlatch::testing {
namespace {

using namespace std::chrono_literals;

/// Accepted connections, wrapped and waiting for the test.
class Accepted {
  public:
    void add(std::shared_ptr<UnixSocketConnection> connection) {
        std::lock_guard guard(lock_);
        connections_.push_back(std::move(connection));
        arrived_.notify_all();
    }
    // The predicate compares the index with the list size, so a connection that arrived before the
    // call is returned at once and a spurious wakeup is ignored. Null means the timeout passed,
    // which one test uses to show that nothing was accepted.
    std::shared_ptr<UnixSocketConnection> next(std::chrono::milliseconds timeout = 5s) {
        std::unique_lock wait(lock_);
        if (!arrived_.wait_for(wait, timeout, [&] { return taken_ < connections_.size(); })) {
            return nullptr;
        }
        return connections_[taken_++];
    }
    // Counts taken connections too, since next() only moves an index and leaves the list whole.
    size_t count() {
        std::lock_guard guard(lock_);
        return connections_.size();
    }

  private:
    std::mutex lock_;
    std::condition_variable arrived_;
    std::vector<std::shared_ptr<UnixSocketConnection>> connections_;
    size_t taken_ = 0;
};

/// What a read produced, filled on the queue.
struct ReadLog {
    std::mutex lock;
    std::string data;
    // Counted apart from the data so that a callback with an empty chunk would still show.
    int dataCalls = 0;
    int ends = 0;
    bool gone = false;
};

class UnixSocketTest : public ::testing::Test {
  protected:
    std::shared_ptr<UnixSocketListener> listen(const std::filesystem::path& path) {
        auto listener = std::make_shared<UnixSocketListener>(path, queue, 128);
        listener->start(0600, [this](int fd) {
            accepted.add(std::make_shared<UnixSocketConnection>(fd, queue));
        });
        return listener;
    }

    // Both callbacks keep a reference to the log and run after this call has returned, so the log
    // must outlive the reading.
    void read(const std::shared_ptr<UnixSocketConnection>& connection, ReadLog& log) {
        queue->sync([&] {
            connection->startReading(
                [&log](std::string_view chunk) {
                    std::lock_guard guard(log.lock);
                    log.data.append(chunk);
                    ++log.dataCalls;
                },
                [&log] {
                    std::lock_guard guard(log.lock);
                    ++log.ends;
                });
        });
    }

    // The condition is tried before the deadline is looked at, so it gets at least one try. It
    // runs many times on the test thread and must take whatever lock its data needs.
    static bool eventually(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // The count includes the "." and ".." entries and the descriptor that opendir itself holds, so
    // only the difference between two calls means something. It is zero if the folder cannot be
    // opened.
    static int openDescriptors() {
        int count = 0;
        if (DIR* folder = ::opendir("/proc/self/fd")) {
            while (::readdir(folder)) {
                ++count;
            }
            ::closedir(folder);
        }
        return count;
    }

    TempFolder folder;
    ManualUptime clock;
    // Declared after the clock whose function it takes and before the accepted list, so teardown
    // destroys the list first, then this pointer, then the clock.
    std::shared_ptr<SerialQueue> queue =
        std::make_shared<SerialQueue>("test.socket", clock.function());
    Accepted accepted;
    std::filesystem::path path = folder / "test.sock";
};

// A path of 103 bytes plus its terminating zero fills 104. Linux has room for 108 in sun_path, so
// there the refusal of a 104-byte path has to come from the listener's own limit, not from the
// kernel.
TEST_F(UnixSocketTest, PathsUpTo103BytesBindAndLongerOnesAreRefused) {
    const std::string base = (folder.path() / "").string();
    // Keeps the unsigned subtractions below from wrapping. With a base of 40 bytes the two names
    // get 63 and 64 letters.
    ASSERT_LT(base.size(), 90u);
    const std::string fits = base + std::string(103 - base.size(), 'a');
    const std::string tooLong = base + std::string(104 - base.size(), 'b');
    ASSERT_EQ(fits.size(), 103u);

    auto listener = listen(fits);
    EXPECT_TRUE(listener->isListening());
    TestClient client(fits);
    EXPECT_TRUE(client.connected());
    listener->stop();

    UnixSocketListener refused(tooLong, queue, 16);
    try {
        refused.start(0600, [](int fd) { ::close(fd); });
        FAIL() << "a 104-byte path was bound";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENAMETOOLONG);
    }
    EXPECT_FALSE(refused.isListening());
    EXPECT_FALSE(std::filesystem::exists(tooLong));
}

// bind fails with EADDRINUSE when anything already stands at the path, so the plain file must be
// gone before the socket can take its place.
TEST_F(UnixSocketTest, ALeftoverFileIsReplacedAndTheFileGetsItsMode) {
    writeFixture(path, "left by a crashed run");
    auto listener = listen(path);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    TestClient client(path);
    EXPECT_TRUE(client.connected());
    EXPECT_NE(accepted.next(), nullptr);

    listener->stop();
    EXPECT_FALSE(listener->isListening());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(TestClient(path).connected());
}

TEST_F(UnixSocketTest, StartingTwiceClosesTheFirstSocket) {
    auto listener = listen(path);
    // Lets work already queued by the first start finish, so that the count taken next is a steady
    // baseline.
    queue->sync([] {});
    const int afterFirst = openDescriptors();
    listener->start(
        0600, [this](int fd) { accepted.add(std::make_shared<UnixSocketConnection>(fd, queue)); });
    queue->sync([] {});  // the old source's cancellation closes its descriptor
    // One listening socket was opened and one closed; a first socket left open would make this one
    // higher.
    EXPECT_EQ(openDescriptors(), afterFirst);
    TestClient client(path);
    EXPECT_TRUE(client.connected());
    EXPECT_NE(accepted.next(), nullptr);
    listener->stop();
}

TEST_F(UnixSocketTest, APeerThatSendsNothingEndsTheReadWithoutData) {
    auto listener = listen(path);
    {
        // The client goes out of scope before reading starts, so the read meets the end of the
        // stream straight away.
        TestClient client(path);
        ASSERT_TRUE(client.connected());
    }
    auto connection = accepted.next();
    ASSERT_NE(connection, nullptr);
    ReadLog log;
    read(connection, log);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard guard(log.lock);
        return log.ends == 1;
    }));
    EXPECT_EQ(log.dataCalls, 0);
    listener->stop();
}

TEST_F(UnixSocketTest, EndOfStreamLeavesTheConnectionWritable) {
    auto listener = listen(path);
    TestClient client(path);
    client.send("hello");
    // Ends only the client's sending half: the server reads five bytes and then the end, while the
    // other direction stays open for the answer.
    client.shutdownWrite();
    auto connection = accepted.next();
    ASSERT_NE(connection, nullptr);
    ReadLog log;
    read(connection, log);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard guard(log.lock);
        return log.ends == 1;
    }));
    EXPECT_EQ(log.data, "hello");

    bool written = false;
    queue->sync([&] { written = connection->writeWithoutWaiting("answer"); });
    EXPECT_TRUE(written);
    queue->sync([&] { connection->close(); });
    const auto reply = client.readToEnd();
    EXPECT_EQ(reply.bytes, "answer");
    EXPECT_TRUE(reply.ended);
    listener->stop();
}

TEST_F(UnixSocketTest, ClosingWhileReadingEndsOnceAndLaterCallsDoNothing) {
    auto listener = listen(path);
    TestClient client(path);
    auto connection = accepted.next();
    ASSERT_NE(connection, nullptr);
    ReadLog log;
    read(connection, log);
    // Starts as true so that the false checked below can only come from the refused write.
    bool writeAfterClose = true;
    queue->sync([&] {
        connection->close();
        // The second call must leave the descriptor alone, because its number may already belong
        // to something else.
        connection->close();
        writeAfterClose = connection->writeWithoutWaiting("late");
    });
    EXPECT_FALSE(writeAfterClose);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard guard(log.lock);
        return log.ends == 1;
    }));
    queue->sync([&] { EXPECT_TRUE(connection->isClosed()); });
    const auto reply = client.readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, "");
    // Gives a second end report that is already queued the chance to run before the count is
    // checked again.
    queue->sync([] {});
    EXPECT_EQ(log.ends, 1);
    listener->stop();
}

TEST_F(UnixSocketTest, BytesThatDoNotFitAreDroppedAtOnce) {
    auto listener = listen(path);
    TestClient client(path);
    auto connection = accepted.next();
    ASSERT_NE(connection, nullptr);
    // One byte at a time until the peer, which never reads, holds all it
    // can: the next byte is refused at once, the queue never waits.
    int fitted = 0;
    queue->sync([&] {
        // The cap keeps the loop finite if no write is ever refused. How many bytes fit depends on
        // the system's socket buffers, so the test checks only that the count lies between the two
        // bounds.
        while (fitted < 1000000 && connection->writeWithoutWaiting("\x06")) {
            ++fitted;
        }
    });
    EXPECT_GT(fitted, 0);
    EXPECT_LT(fitted, 1000000);
    const auto head = client.read(size_t(fitted), 5s);
    EXPECT_EQ(head.bytes, std::string(size_t(fitted), '\x06'));
    // Room again: the next byte fits.
    bool fits = false;
    queue->sync([&] { fits = connection->writeWithoutWaiting("\x06"); });
    EXPECT_TRUE(fits);
    queue->sync([&] { connection->close(); });
    listener->stop();
}

TEST_F(UnixSocketTest, AWriteThenCloseFinishesAsThePeerDrainsIt) {
    auto listener = listen(path);
    TestClient client(path);
    auto connection = accepted.next();
    ASSERT_NE(connection, nullptr);
    // Eight mebibytes are meant to exceed what the socket buffers hold, so the write cannot finish
    // in one go and the connection is still closing in the next block.
    std::string big(8 * 1024 * 1024, 'x');
    big.back() = 'y';
    queue->sync([&] { connection->writeThenClose(big, 5s); });
    // The queue is free while the rest waits for the peer.
    bool closing = false;
    queue->sync([&] {
        closing = connection->isClosing();
        EXPECT_FALSE(connection->writeWithoutWaiting("z")) << "nothing may follow";
    });
    EXPECT_TRUE(closing);
    const auto reply = client.readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes.size(), big.size());
    // Compared as a bool so that a mismatch does not print both eight-mebibyte strings.
    EXPECT_TRUE(reply.bytes == big);
    queue->sync([&] { EXPECT_TRUE(connection->isClosed()); });
    listener->stop();
}

TEST_F(UnixSocketTest, AWriteThenCloseToAPeerThatStoppedReadingEndsAtItsDeadline) {
    auto listener = listen(path);
    TestClient client(path);
    auto connection = accepted.next();
    ASSERT_NE(connection, nullptr);
    const std::string big(8 * 1024 * 1024, 'x');
    queue->sync([&] { connection->writeThenClose(big, 5s); });
    // The deadline lies 5000 ms ahead on the manual clock. At 4900 the connection must still be
    // closing; the further 100 reach the deadline exactly, and that already counts as expired.
    clock.advance(std::chrono::milliseconds(4900));
    queue->wake();
    queue->sync([&] { EXPECT_TRUE(connection->isClosing()); });
    clock.advance(std::chrono::milliseconds(100));
    queue->wake();
    queue->sync([] {});
    queue->sync([&] { EXPECT_TRUE(connection->isClosed()); });
    const auto reply = client.readToEnd();
    EXPECT_TRUE(reply.ended);
    // The peer gets what the kernel had buffered before the deadline and then the end, so the
    // reply is neither empty nor complete.
    EXPECT_GT(reply.bytes.size(), 0u);
    EXPECT_LT(reply.bytes.size(), big.size());
}

TEST_F(UnixSocketTest, AQueueLetGoOfClosesWhatItStillWritesInsteadOfWaiting) {
    auto listener = listen(path);
    TestClient client(path);
    auto connection = accepted.next();
    ASSERT_NE(connection, nullptr);
    queue->sync([&] { connection->writeThenClose(std::string(8 * 1024 * 1024, 'x'), 5s); });
    listener->stop();
    // The listener was handed the queue as well, so it goes before the test drops its own pointer.
    listener.reset();
    // The queue's clock never moves, so its deadline never comes: letting
    // go of the queue must close the connection, not wait for the peer.
    queue.reset();
    // Called directly, as there is no queue left to run it on.
    EXPECT_TRUE(connection->isClosed());
    const auto reply = client.readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_LT(reply.bytes.size(), 8u * 1024 * 1024);
}

TEST_F(UnixSocketTest, WritingToAGonePeerFailsWithoutASignal) {
    auto listener = listen(path);
    // Held by pointer so that the peer can vanish in the middle of the test.
    auto client = std::make_unique<TestClient>(path);
    auto connection = accepted.next();
    ASSERT_NE(connection, nullptr);
    client.reset();
    bool written = true;
    queue->sync([&] { written = connection->writeWithoutWaiting(std::string(300000, 'x')); });
    EXPECT_FALSE(written);  // EPIPE, and the process is still here
    // The check sits in the same block as the write, so a broken socket has to close within the
    // call instead of lingering until the five-second deadline.
    queue->sync([&] {
        connection->writeThenClose(std::string(300000, 'x'), 5s);
        EXPECT_TRUE(connection->isClosed());
    });
    listener->stop();
}

TEST_F(UnixSocketTest, AHalfClosedPeerIsNotGoneUntilItClosesItsSocket) {
    auto listener = listen(path);
    TestClient client(path);
    client.send("envelope");
    client.shutdownWrite();
    auto connection = accepted.next();
    ASSERT_NE(connection, nullptr);
    ReadLog log;
    read(connection, log);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard guard(log.lock);
        return log.ends == 1;
    }));
    queue->sync([&] {
        // The read has already reported its end because of the half close, so this watch must tell
        // a finished sender from a closed socket.
        connection->watchForPeerGone([&log] {
            std::lock_guard guard(log.lock);
            EXPECT_FALSE(log.gone) << "reported twice";
            log.gone = true;
        });
    });
    std::this_thread::sleep_for(50ms);  // room for a wrong report to arrive
    {
        std::lock_guard guard(log.lock);
        EXPECT_FALSE(log.gone);
    }
    client.close();
    EXPECT_TRUE(eventually([&] {
        std::lock_guard guard(log.lock);
        return log.gone;
    }));
    // The watch callback refers to the log, so the connection is closed while the log still
    // exists.
    queue->sync([&] { connection->close(); });
    listener->stop();
}

/// Uses up every descriptor the process may open while it lives.
class DescriptorDrought {
  public:
    DescriptorDrought() {
        ::getrlimit(RLIMIT_NOFILE, &original_);
        // Starting from a copy leaves the hard limit alone, which is what lets end() raise the
        // soft limit again without privileges.
        rlimit tight = original_;
        // Bounds the number of duplicates needed: a soft limit of 1048576 drops to 4096, while 256
        // stays as it is.
        tight.rlim_cur = std::min<rlim_t>(original_.rlim_cur, 4096);
        ::setrlimit(RLIMIT_NOFILE, &tight);
        for (int fd; (fd = ::dup(0)) >= 0;) {
            filler_.push_back(fd);
        }
    }
    ~DescriptorDrought() { end(); }
    void end() {
        for (int fd : filler_) {
            ::close(fd);
        }
        // Makes a second end() harmless, as when the destructor follows an explicit call: without
        // it, numbers reused since then would be closed.
        filler_.clear();
        ::setrlimit(RLIMIT_NOFILE, &original_);
    }

  private:
    rlimit original_{};
    std::vector<int> filler_;
};

/// A client socket made now and connected later, when no descriptor is left.
int unconnectedSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

bool connectTo(int fd, const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds, and the zeroed struct supplies the
    // terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

TEST_F(UnixSocketTest, RunningOutOfDescriptorsPausesAcceptingForATenthOfASecond) {
    DiagnosticLog diagnostics;
    auto listener = listen(path);
    const int client = unconnectedSocket();
    {
        DescriptorDrought drought;
        // Connecting needs no new descriptor on the client's side and succeeds once the connection
        // is in the listener's backlog, before any accept.
        ASSERT_TRUE(connectTo(client, path));
        // Waiting for the message proves that an accept has failed. Without it the drought could
        // end first and no pause would begin.
        ASSERT_TRUE(
            diagnostics.waitFor("socket: out of descriptors, pausing accepts on test.sock"));
        drought.end();
        // Paused: descriptors are back, but nothing is accepted before 0.1 s.
        queue->wake();
        EXPECT_EQ(accepted.next(50ms), nullptr);
    }
    clock.advance(std::chrono::milliseconds(100));
    queue->wake();
    EXPECT_NE(accepted.next(), nullptr);
    // A single line shows that the failing accept was not retried and logged over and over during
    // the pause.
    EXPECT_EQ(diagnostics.lines().size(), 1u);
    ::close(client);
    listener->stop();
}

TEST_F(UnixSocketTest, StoppingDuringAPauseCancelsCleanly) {
    DiagnosticLog diagnostics;
    auto listener = listen(path);
    const int client = unconnectedSocket();
    {
        DescriptorDrought drought;
        ASSERT_TRUE(connectTo(client, path));
        ASSERT_TRUE(
            diagnostics.waitFor("socket: out of descriptors, pausing accepts on test.sock"));
    }
    listener->stop();
    EXPECT_FALSE(listener->isListening());
    EXPECT_FALSE(std::filesystem::exists(path));
    // Moves past the moment the pause would have ended, so a resume left behind by stop() would
    // show itself here.
    clock.advance(std::chrono::milliseconds(100));
    queue->wake();
    queue->sync([] {});
    EXPECT_FALSE(listener->isListening());
    EXPECT_EQ(accepted.count(), 0u);
    ::close(client);
}

}  // namespace
}  // namespace brimlatch::testing
