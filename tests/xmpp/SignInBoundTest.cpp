// One sign-in attempt against a server that stalls, with libstrophe itself:
// one that says nothing after the TCP connection, and one that stalls in the
// middle of the TLS handshake (where libstrophe loops inside a single run).
// Either attempt ends by the bound given, or at once when a signal waits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "messenger/xmpp/StropheConnection.h"
#include "messenger/xmpp/StropheLibrary.h"

namespace quib::xmpp {
namespace {

using namespace std::chrono_literals;

// A server on 127.0.0.1 that takes one client and then stalls: at once, or after offering TLS and
// saying to go ahead with it.
class StallingServer {
public:
    explicit StallingServer(bool inTls) {
        listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listening_, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        serving_ = std::thread([this, inTls] { serve(inTls); });
    }
    ~StallingServer() {
        ::shutdown(listening_, SHUT_RDWR);
        if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
        serving_.join();
        ::close(listening_);
        if (client_ >= 0) ::close(client_);
    }
    StallingServer(const StallingServer&) = delete;
    StallingServer& operator=(const StallingServer&) = delete;

    std::uint16_t port = 0;

    // Waits (bounded) until the client waits on the stall: connected, or inside its TLS handshake.
    bool waitForTheStall() {
        std::unique_lock<std::mutex> lock(mutex_);
        return stalledChanged_.wait_for(lock, 60s, [this] { return stalled_; });
    }

private:
    void stalled() {
        const std::lock_guard<std::mutex> lock(mutex_);
        stalled_ = true;
        stalledChanged_.notify_all();
    }
    void serve(bool inTls) {
        client_ = ::accept(listening_, nullptr, nullptr);
        if (client_ < 0) return;
        if (!inTls) return stalled();
        readUntil("<stream:stream");
        say("<?xml version='1.0'?><stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
            "id='s1' from='localhost' version='1.0'><stream:features><starttls "
            "xmlns='urn:ietf:params:xml:ns:xmpp-tls'><required/></starttls></stream:features>");
        readUntil("starttls");
        say("<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>");
        // The client's hello is taken and left unanswered.
        char hello[512];
        if (::read(client_, hello, sizeof hello) > 0) stalled();
    }
    void readUntil(const std::string& wanted) {
        std::string seen;
        char block[512];
        while (seen.find(wanted) == std::string::npos) {
            const ssize_t got = ::read(client_, block, sizeof block);
            if (got <= 0) return;
            seen.append(block, static_cast<std::size_t>(got));
        }
    }
    void say(const std::string& text) { (void)!::write(client_, text.data(), text.size()); }

    int listening_ = -1;
    int client_ = -1;
    std::mutex mutex_;
    std::condition_variable stalledChanged_;
    bool stalled_ = false;
    std::thread serving_;
};

class Ending final : public XmppConnectionListener {
public:
    void connected() override {}
    void ended(const XmppEnded& how) override { end = how; }
    void received(const XmlElement&) override {}
    void dropped(const std::string&, const std::string&) override {}
    std::optional<XmppEnded> end;
};

class SignInBoundTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(openStrophe().ok());
        // As both programs do: a write to the shut socket is an error, not the end.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // Runs the attempt until it ends, for as long as a stalled one would take without the bound.
    std::optional<XmppEnded> attempt(std::chrono::milliseconds limit, int interruptFd) {
        StropheSettings settings;
        settings.address = "me@localhost/quib";
        settings.password = "s3cret";
        settings.host = "127.0.0.1";
        settings.port = server.port;
        settings.signInLimit = limit;
        settings.interruptFd = interruptFd;
        StropheConnection connection(std::move(settings));
        Ending ending;
        connection.setListener(&ending);
        EXPECT_TRUE(connection.connect().ok());
        (void)connection.runUntil([&] { return ending.end.has_value(); }, 120s);
        connection.setListener(nullptr);
        return ending.end;
    }

    StallingServer server{GetParam()};
};

TEST_P(SignInBoundTest, AStalledAttemptEndsByTheBound) {
    const auto end = attempt(300ms, -1);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->loss, XmppLoss::Network);
    EXPECT_NE(end->detail.find("did not finish signing in within"), std::string::npos) << end->detail;
}

TEST_P(SignInBoundTest, AStalledAttemptEndsWhenASignalWaits) {
    int caught[2];
    ASSERT_EQ(::pipe(caught), 0);
    // The signal comes once the attempt waits on the stall; the bound itself is far off.
    std::thread signal([&] {
        if (server.waitForTheStall()) (void)!::write(caught[1], "x", 1);
    });
    const auto end = attempt(120s, caught[0]);
    signal.join();
    ::close(caught[0]);
    ::close(caught[1]);
    ASSERT_TRUE(end.has_value());
    EXPECT_NE(end->detail.find("interrupted by a signal"), std::string::npos) << end->detail;
}

INSTANTIATE_TEST_SUITE_P(Stalls, SignInBoundTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& stall) {
                             return std::string(stall.param ? "InTheTlsHandshake" : "AfterTheTcpConnection");
                         });

}  // namespace
}  // namespace quib::xmpp
