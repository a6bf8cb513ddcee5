/*
 * Tests the Unix-socket line client against real peers: reading and sending lines, time limits,
 * closing, the one-shot exchange and the isOwnSocket() check. LineServer starts a python3 child
 * that serves one connection in the mode the test picks, and kills it when the test leaves the
 * scope. failureOf() turns a thrown Failure into its case so that expectations can compare it. The
 * ownership test needs no server, only socket files in folders with different modes.
 */
#include "Ingestion/Sockets/UnixLineSocket.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/Support/TempHome.hpp"

// POSIX leaves this declaration to the program; passing it on gives the child the test's own
// environment.
extern char** environ;

namespace brimlatch {
namespace {

namespace fs = std::filesystem;
using UnixLineSocket::Connection;
using UnixLineSocket::Failure;
using namespace std::chrono_literals;

// A one-connection server in python3. It binds beside the path and renames
// the socket into place once listening, so a test that sees the path can
// connect. Modes: "reply" reads one request line, then sends the payload
// and closes; "send" sends the payload at once and closes; "hold" keeps the
// connection open, silent; "flood" sends 17 MiB without a line feed, then
// holds.
constexpr const char* serverScript = R"(
import os, socket, sys, time
path, mode, payload = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path + "~")
server.listen(4)
os.rename(path + "~", path)
peer, _ = server.accept()
if mode == "reply":
    request = b""
    while not request.endswith(b"\n"):
        chunk = peer.recv(65536)
        if not chunk:
            break
        request += chunk
if mode in ("reply", "send"):
    peer.sendall(payload)
    peer.close()
elif mode == "flood":
    try:
        peer.sendall(b"x" * (17 * 1024 * 1024))
    except OSError:
        pass  # the client gave up first
if mode in ("hold", "flood"):
    time.sleep(120)
)";

// Encodes the payload for the command line, where line feeds and quotes need no care once they are
// hex digits; the script decodes it with bytes.fromhex. For example "{" is 0x7b and becomes "7b".
std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // Must be unsigned: a signed char from 0x80 up would be negative and index outside the table.
    for (unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Owns the server process. After construction the socket path normally exists, so a test can
// connect at once; if the spawn failed or the wait ran out, the connection attempt in the test
// fails instead.
class LineServer {
  public:
    LineServer(const fs::path& socket, const std::string& mode, std::string_view payload = {}) {
        script_ = socket.parent_path() / "server.py";
        std::ofstream(script_) << serverScript;
        std::vector<std::string> argv{"python3", script_.string(), socket.string(), mode,
                                      hex(payload)};
        // posix_spawnp wants a null-terminated array of mutable pointers. They point into argv's
        // strings, so argv must stay unchanged until the call.
        std::vector<char*> pointers;
        for (auto& argument : argv) {
            pointers.push_back(argument.data());
        }
        pointers.push_back(nullptr);
        if (::posix_spawnp(&pid_, "python3", nullptr, nullptr, pointers.data(), environ) != 0) {
            pid_ = -1;
            return;
        }
        // Waits at most 1000 times 10 ms, about ten seconds.
        for (int wait = 0; wait < 1000 && !fs::exists(socket); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~LineServer() {
        // The check matters after a failed spawn: kill() with -1 would signal every process the
        // user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

  private:
    fs::path script_;
    pid_t pid_ = -1;
};

Failure::Case failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Failure& failure) {
        return failure.value();
    }
    // Reached when body threw nothing. The test is already marked failed here, so the value
    // returned next is only a filler, even for callers that expect unreachable.
    ADD_FAILURE() << "no failure";
    return Failure::unreachable;
}

TEST(UnixLineSocket, TwoLinesInOneChunkComeBackFromTwoReadsTheSecondWithoutReceiving) {
    testing::TempFolder folder;
    auto path = folder / "s";
    LineServer server(path, "send", "{\"a\":1}\n\n{\"b\":2}\n");
    Connection connection(path, 5s);
    // The server writes its payload with one send, which the first receive takes whole.
    EXPECT_EQ(connection.readLine(), "{\"a\":1}");
    ::shutdown(connection.descriptor(), SHUT_RD);  // any further receive sees the end
    EXPECT_EQ(connection.readLine(), "");          // a lone line feed is an empty line
    // Comes from the bytes kept back by the first read: once {"a":1} and its line feed are taken,
    // an empty line and this one remain.
    EXPECT_EQ(connection.readLine(), "{\"b\":2}");
    // The end of the stream is nullopt, distinct from the empty string of an empty line.
    EXPECT_EQ(connection.readLine(), std::nullopt);
}

TEST(UnixLineSocket, APeerClosingInMidLineIsNoReplyAndAtALineEndIsTheEnd) {
    testing::TempFolder folder;
    {
        LineServer server(folder / "partial", "send", "abc");
        Connection connection(folder / "partial", 5s);
        // Bytes without a closing line feed are a failure, so a cut-off line cannot pass for a
        // whole one.
        EXPECT_EQ(failureOf([&] { connection.readLine(); }), Failure::noReply);
    }
    {
        LineServer server(folder / "clean", "send", "");
        Connection connection(folder / "clean", 5s);
        EXPECT_EQ(connection.readLine(), std::nullopt);
    }
    // The server reads the request and closes without a byte. A bare readLine() reports such an
    // end as nullopt, but exchange() owes its caller an answer and fails with noReply.
    LineServer server(folder / "silent", "reply", "");
    EXPECT_EQ(failureOf([&] { UnixLineSocket::exchange(folder / "silent", "{}", 5s); }),
              Failure::noReply);
}

TEST(UnixLineSocket, AnExchangeSendsOneLineAndReadsOne) {
    testing::TempFolder folder;
    LineServer server(folder / "s", "reply", "{\"ok\":true}\n{\"later\":1}\n");
    // The request has no line feed of its own, yet the server replies only after seeing one, so
    // exchange() must add it. The second reply line is left unread.
    EXPECT_EQ(UnixLineSocket::exchange(folder / "s", "{\"id\":1}", 5s), "{\"ok\":true}");
    EXPECT_EQ(failureOf([&] { UnixLineSocket::exchange(folder / "none", "{}", 5s); }),
              Failure::unreachable);
}

TEST(UnixLineSocket, ALineThatGrowsPastTheLimitIsNoReply) {
    testing::TempFolder folder;
    // After its 17 MiB the server keeps the connection open, so no end of stream helps the reader.
    // A line limit raised to that size would need a larger flood here.
    LineServer server(folder / "s", "flood");
    Connection connection(folder / "s", 0s);  // no time-out: only the limit ends the read
    EXPECT_EQ(failureOf([&] { connection.readLine(); }), Failure::noReply);
}

TEST(UnixLineSocket, APathOf104BytesIsRefusedWithoutConnectingAnd103Connect) {
    testing::TempFolder folder;
    // Pads the folder path with "p" up to exactly `length` bytes. The folder path must be shorter
    // than that, or the unsigned subtraction wraps around.
    auto named = [&](std::size_t length) {
        std::string path = (folder / "").string();
        path.append(length - path.size(), 'p');
        return path;
    };
    // Both have a listening server: only the client's own rule tells them apart.
    LineServer longer(named(104), "hold");
    // The script binds the path plus "~", so up to 105 bytes, which still fit the 108-byte
    // sun_path of Linux.
    LineServer fits(named(103), "hold");
    // Without this check a server that never came up would also give unreachable, and the test
    // would pass for the wrong reason.
    ASSERT_TRUE(fs::exists(named(104)));
    EXPECT_EQ(failureOf([&] { Connection(named(104), 5s); }), Failure::unreachable);
    EXPECT_NO_THROW(Connection(named(103), 5s));
}

TEST(UnixLineSocket, TheTimeLimitIsSplitIntoSecondsAndMicroseconds) {
    testing::TempFolder folder;
    LineServer server(folder / "s", "hold");
    // 2500 ms must become 2 s and 500000 µs, for receiving and sending alike; a timeval holds less
    // than a million microseconds in its second field.
    Connection connection(folder / "s", 2500ms);
    for (int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
        timeval value{};
        socklen_t size = sizeof value;
        ASSERT_EQ(::getsockopt(connection.descriptor(), SOL_SOCKET, option, &value, &size), 0);
        EXPECT_EQ(value.tv_sec, 2);
        EXPECT_EQ(value.tv_usec, 500000);
    }
}

TEST(UnixLineSocket, CloseFromAnotherThreadWakesABlockedReaderAndLaterSendsFail) {
    testing::TempFolder folder;
    LineServer server(folder / "s", "hold");
    // With no time-out and a silent server, only close() can wake the reader promptly.
    Connection connection(folder / "s", 0s);
    auto reading = std::async(std::launch::async, [&] { return connection.readLine(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let it block
    connection.close();
    connection.close();  // the second does nothing
    // get() would block on a reader that is still waiting, so readiness is asserted first.
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reading.get(), std::nullopt);
    EXPECT_EQ(failureOf([&] { connection.send("{}"); }), Failure::unreachable);
}

// A socket file bound (not listening) at `path`.
void bindSocket(const fs::path& path) {
    // Closing this descriptor at the end does not remove the file, so the path still names a
    // socket after the return.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // On failure this returns from the helper only; the calling test carries on.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

TEST(UnixLineSocket, OnlyTheUsersOwnSocketInAFolderNobodyElseWritesIsOwn) {
    testing::TempFolder folder;
    struct Case {
        const char* name;
        mode_t folderMode;
        bool expected;
    };
    // Write permission for group or others is what disqualifies a folder. Reading is allowed, as
    // 0755 shows, and the sticky bit of 1777 does not make up for the write bits.
    for (const Case& c :
         {Case{"0700", 0700, true}, Case{"0755", 0755, true}, Case{"0775", 0775, false},
          Case{"0777", 0777, false}, Case{"1777", 01777, false}}) {
        auto inside = folder / c.name;
        // The mode is set separately because the umask trims the one given at creation: with 022,
        // a requested 0777 would end up as 0755 and the row would test the wrong thing.
        fs::create_directory(inside);
        ::chmod(inside.c_str(), c.folderMode);
        bindSocket(inside / "s");
        EXPECT_EQ(UnixLineSocket::isOwnSocket(inside / "s"), c.expected) << c.name;
        EXPECT_EQ(UnixLineSocket::isOwnSocket((inside / "s").string() + "/"), false) << c.name;
    }
    // The next checks use the folder that passed above, so each refusal is due to the path itself:
    // a regular file, a link to the socket, a linked folder, a missing name.
    auto own = folder / "0700" / "s";
    std::ofstream(folder / "0700" / "plain") << "x";
    EXPECT_FALSE(UnixLineSocket::isOwnSocket(folder / "0700" / "plain"));
    fs::create_symlink(own, folder / "0700" / "link");
    EXPECT_FALSE(UnixLineSocket::isOwnSocket(folder / "0700" / "link"));
    fs::create_directory_symlink(folder / "0700", folder / "linked");
    EXPECT_FALSE(UnixLineSocket::isOwnSocket(folder / "linked" / "s"));
    EXPECT_FALSE(UnixLineSocket::isOwnSocket(folder / "0700" / "missing"));
    EXPECT_FALSE(UnixLineSocket::isOwnSocket(""));

    bindSocket(folder / "0700" / "theirs");
    const uid_t nobody = 65534;
    // Giving a file to another user normally takes root, so this check is skipped for ordinary
    // users and wherever chown fails.
    if (::getuid() == 0 && ::chown((folder / "0700" / "theirs").c_str(), nobody, nobody) == 0) {
        EXPECT_FALSE(UnixLineSocket::isOwnSocket(folder / "0700" / "theirs"));
    }
}

}  // namespace
}  // namespace brimlatch
