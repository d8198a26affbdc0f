/*
 * Runs HttpSession against servers on the loopback address and checks its limits: body size,
 * back-pressure, protocol, time-outs and redirects. A test builds a request with get(), sends or
 * streams it inside failureOf(), and compares the resulting error code with the expected one, 0
 * meaning success. The TLS tests sign their server with a temporary authority that is trusted only
 * while a LoopbackTls object lives, so that object has to outlast the requests.
 */
#include "Platform/HttpSession.h"

#include "Platform/BoundedReplyReader.h"
#include "Platform/NetworkError.h"
#include "support/http/LocalHttpServer.h"
#include "support/upload/TestCertificateAuthority.h"
#include "support/upload/UploadTestServer.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

HttpRequest get(const QUrl& url, qint64 maxResponseBytes)
{
    HttpRequest request;
    request.url = url;
    request.method = "GET";
    request.maxResponseBytes = maxResponseBytes;
    return request;
}

// A test authority trusted while the object lives, and the options of a TLS
// server it signed.
struct LoopbackTls {
    // The order of these two members matters: trust is built from authority, and members are
    // initialised in the order they are declared.
    TestSupport::TestCertificateAuthority authority { QStringList { QStringLiteral("127.0.0.1") } };
    TestSupport::ScopedTrust trust { authority.authority() };

    UploadTestServer::Options serverOptions() const
    {
        UploadTestServer::Options options;
        options.certificate = authority.serverCertificate();
        options.key = authority.serverKey();
        return options;
    }
};

// The NetworkError code a request ends with; 0 when it succeeded.
int failureOf(const std::function<void()>& run)
{
    // Only a NetworkError is turned into a code. Any other exception passes through and fails the
    // test.
    try {
        run();
    } catch (const NetworkError& error) {
        return error.code();
    }
    return 0;
}

} // namespace

TEST(HttpSession, RepliesAreReadAgainstTheirCap)
{
    // The cap is 1 MiB, 1048576 bytes. The reply of exactly that size must pass, while the 100 MiB
    // one is refused.
    constexpr qint64 cap = 1 << 20;
    struct Case {
        const char* name;
        LocalHttpServer::Reply reply;
        int expected;
    };
    // The last field is the number of bytes to fill the body with; -1 makes a body that never
    // ends.
    const auto filled = [](qint64 bytes) {
        return LocalHttpServer::Reply { 200, {}, {}, false, 0, QByteArray("0123456789abcdef"), bytes };
    };
    const Case cases[] = {
        { "exactly the cap", filled(cap), 0 },
        { "announced past the cap", filled(100LL << 20), NetworkError::responseTooLarge },
        { "a length that lies", { 200, { { "Content-Length", "2147483648" } }, {}, false, 0, "x", -1 },
            NetworkError::responseTooLarge },
        { "endless, no length", filled(-1), NetworkError::responseTooLarge },
        { "an error status past the cap", { 500, {}, {}, false, 0, "e", -1 }, NetworkError::responseTooLarge },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server([&](const LocalHttpServer::Request&) { return c.reply; });
        HttpSession session;
        HttpResponse response;
        // The response is assigned inside the lambda, so after a failure it keeps its default
        // state and only the code is compared.
        EXPECT_EQ(
            failureOf([&] { response = session.send(get(server.url("/"), cap), CancellationToken()); }), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(response.body.size(), cap);
            EXPECT_LE(response.body.capacity(), cap) << "the body grows no further than its cap";
        } else if (c.reply.fillBytes < 0) {
            // Only the endless replies are checked here: such a server could go on sending
            // forever, so a closed connection shows that the client gave up.
            EXPECT_TRUE(server.waitForClosedConnection()) << "the client stops reading";
        }
    }
}

TEST(HttpSession, ASlowReaderHoldsTheServerBack)
{
    // A reader slower than its network (a slow disk, a busy thread) must get
    // the body in bounded pieces up to the cap: what it has not taken yet
    // waits at the server, not in memory.
    LocalHttpServer server([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Reply { 200, {}, {}, false, 0, QByteArray(4096, 'x'), -1 };
    });
    constexpr qint64 cap = 8 << 20;
    qint64 delivered = 0;
    qsizetype largest = 0;
    EXPECT_EQ(failureOf([&] {
        HttpSession().stream(
            get(server.url("/"), cap), CancellationToken(), [](int) {},
            [&](const QByteArray& data) {
                // Only the first piece is delayed. That one pause gives the network time to run
                // ahead of the reader, and the rest is taken at full speed.
                if (delivered == 0) {
                    // Long enough for a network thread without back-pressure
                    // to take in more than the cap over loopback.
                    QThread::msleep(100);
                }
                delivered += data.size();
                largest = std::max(largest, data.size());
                return true;
            });
    }),
        NetworkError::responseTooLarge);
    // No single piece may exceed the read buffer, which is how unbounded buffering during the
    // pause would show.
    EXPECT_LE(largest, BoundedReplyReader::readBufferBytes);
    // Less than one buffer may be missing from the 8 MiB when the transfer is refused, so the
    // reader gets nearly all that the cap allows.
    EXPECT_GT(delivered, cap - BoundedReplyReader::readBufferBytes) << "refused only at the cap";
    EXPECT_TRUE(server.waitForClosedConnection());
}

TEST(HttpSession, SpeaksHttp1EvenWhereTheServerOffersHttp2)
{
    // Qt's HTTP/2 path does not hold a server back for a slow reader.
    const LoopbackTls loopback;
    ASSERT_TRUE(loopback.authority.isValid()) << loopback.authority.error().toStdString();
    UploadTestServer::Options tls = loopback.serverOptions();
    // The server lists h2 first, so HTTP/1.1 is spoken only if the client itself does not offer
    // HTTP/2.
    tls.offeredProtocols = { "h2", "http/1.1" };
    UploadTestServer server(tls, [](const UploadTestServer::Request&) {
        return UploadTestServer::Reply { 200, "over http/1.1", {} };
    });
    HttpRequest request = get(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.port())), 1024);
    // A client that spoke HTTP/2 to it would wait for an answer in vain.
    request.idleTimeoutMs = 10000;
    HttpResponse response;
    EXPECT_EQ(failureOf([&] { response = HttpSession().send(request, CancellationToken()); }), 0);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "over http/1.1");
}

TEST(HttpSession, TheTimeOutCountsSilenceNotTheWholeTransfer)
{
    QList<QByteArray> chunks;
    for (int i = 0; i < 12; ++i) {
        chunks.append(QByteArray::number(i) + '\n');
    }
    LocalHttpServer server([&](const LocalHttpServer::Request& request) {
        if (request.path == "/silent") {
            // Sends one line and then stays silent with the connection open, so only the idle
            // time-out can end the request.
            return LocalHttpServer::Reply { 200, {}, { "first\n" }, true };
        }
        return LocalHttpServer::Reply { 200, {}, chunks, false, 250 };
    });
    HttpSession session;
    // Three seconds of chunks a quarter second apart, against 1.5 s of silence.
    HttpRequest steady = get(server.url("/steady"), 1024);
    steady.idleTimeoutMs = 1500;
    HttpResponse response;
    // The whole reply takes twice the idle limit, yet each gap of 250 ms is far below it, so the
    // timer must start again with every chunk.
    ASSERT_EQ(failureOf([&] { response = session.send(steady, CancellationToken()); }), 0);
    EXPECT_EQ(response.body, chunks.join());

    HttpRequest silent = get(server.url("/silent"), 1024);
    silent.idleTimeoutMs = 300;
    QByteArray received;
    EXPECT_EQ(failureOf([&] {
        session.stream(
            silent, CancellationToken(), [](int) {},
            [&](const QByteArray& data) {
                received += data;
                return true;
            });
    }),
        NetworkError::timedOut);
    // What arrived before the silence has already been handed to the reader, although the request
    // itself fails.
    EXPECT_EQ(received, "first\n");

    // A transfer that keeps moving still ends at its total time-out.
    HttpRequest bounded = get(server.url("/steady"), 1024);
    // With chunks every 250 ms the idle limit of 1500 ms is never reached, so the time-out seen
    // here can only be the total one of 600 ms.
    bounded.idleTimeoutMs = 1500;
    bounded.totalTimeoutMs = 600;
    EXPECT_EQ(failureOf([&] { session.send(bounded, CancellationToken()); }), NetworkError::timedOut);
}

TEST(HttpSession, RedirectsAreFollowedOverHttpsOnlyWhenTheRequestAllows)
{
    const LoopbackTls loopback;
    ASSERT_TRUE(loopback.authority.isValid()) << loopback.authority.error().toStdString();
    const UploadTestServer::Options tls = loopback.serverOptions();
    // Written before the first request, read by the servers' threads after it.
    QByteArray originBase;
    // Two servers send the client back and forth. The address /back returns to /loop on the
    // origin, which closes a circle, while /hop/ adds a "-" at each step, so that no address comes
    // twice and only the redirect limit can stop the chain.
    UploadTestServer target(tls, [&](const UploadTestServer::Request& request) {
        if (request.target == "/back") {
            return UploadTestServer::Reply { 302, {}, { { "Location", originBase + "/loop" } } };
        }
        if (request.target.startsWith("/hop/")) {
            return UploadTestServer::Reply { 302, {}, { { "Location", originBase + request.target + "-" } } };
        }
        return UploadTestServer::Reply { 200, "arrived", {} };
    });
    const QByteArray targetBase = "https://127.0.0.1:" + QByteArray::number(target.port());
    UploadTestServer plain({}, [](const UploadTestServer::Request&) {
        return UploadTestServer::Reply { 200, "plain", {} };
    });
    UploadTestServer origin(tls, [&](const UploadTestServer::Request& request) {
        QByteArray location = targetBase + "/file";
        if (request.target == "/plain") {
            location = "http://127.0.0.1:" + QByteArray::number(plain.port()) + "/file";
        } else if (request.target == "/loop") {
            location = targetBase + "/back";
        } else if (request.target.startsWith("/hop/")) {
            location = targetBase + request.target + "-";
        }
        return UploadTestServer::Reply { 302, "moved", { { "Location", location } } };
    });
    // The port is known only once the origin server exists, and target's handler holds originBase
    // by reference, so it sees the value set here.
    originBase = "https://127.0.0.1:" + QByteArray::number(origin.port());
    struct Case {
        const char* path;
        int maxRedirects;
        int expected;
        int status;
    };
    // With no redirects allowed, the 302 itself is the answer and no error. The loop ends after
    // /loop and /back, when /loop would come a second time, well before the limit of 5. The /hop/
    // chain runs through its five allowed redirects and fails at the sixth.
    const Case cases[] = {
        { "/file", 5, 0, 200 },
        { "/file", 0, 0, 302 },
        { "/plain", 5, NetworkError::secureConnectionRequired, 0 },
        { "/loop", 5, NetworkError::tooManyRedirects, 0 },
        { "/hop/", 5, NetworkError::tooManyRedirects, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with " + std::to_string(c.maxRedirects));
        HttpSession session;
        HttpRequest request = get(QUrl(QString::fromLatin1(originBase + c.path)), 1024);
        request.maxRedirects = c.maxRedirects;
        HttpResponse response;
        EXPECT_EQ(failureOf([&] { response = session.send(request, CancellationToken()); }), c.expected);
        // On failure nothing was assigned to response, so its status is still the initial 0.
        EXPECT_EQ(response.status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(response.body, "arrived");
        }
    }
    EXPECT_TRUE(plain.requests().isEmpty()) << "nothing is asked over plain http";
    // Per case: two, one, one, two, and the first request of the chain with
    // its five hops; nothing is asked of the sixth address.
    EXPECT_EQ(origin.requests().size() + target.requests().size(), 2 + 1 + 1 + 2 + 6);
}
