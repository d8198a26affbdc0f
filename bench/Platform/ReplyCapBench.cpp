// A loopback server answers with an endless body as fast as the reader takes
// it, over plain HTTP/1.1 and over TLS with HTTP/2 offered. Each reader must
// refuse the reply at its cap, and its peak resident memory (VmHWM, reset
// before the request) must stay far below 100 MiB above where it started,
// whatever the cap: recognition keeps what it read (up to its cap), the
// archive goes to disk, the others keep next to nothing.
#include "Platform/HttpSession.h"
#include "Platform/NetworkError.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Translation/NetworkOCRProvider.h"
#include "Translation/TranslationService.h"
#include "Update/UpdateInstaller.h"
#include "Upload/UploadHTTPClient.h"
#include "Utilities/NetworkErrorText.h"
#include "support/ProcessMemory.h"
#include "support/upload/TestCertificateAuthority.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The servers run in a process of their own, so that only the reader's memory
// is measured; each answers every request with an endless body of one line
// repeated, as fast as the client takes it. The plain one speaks HTTP/1.1;
// the TLS one offers HTTP/2 and HTTP/1.1, as public services over https do.
const char* const plainServerScript = R"(
import socket, threading
line = b'data: {"choices":[{"delta":{"content":"endless "}}]}\n\n'
block = line * (65536 // len(line))
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
print(listener.getsockname()[1], flush=True)
def serve(connection):
    try:
        connection.recv(65536)
        connection.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")
        while True:
            connection.sendall(block)
    except Exception:
        pass
    connection.close()
while True:
    accepted, _ = listener.accept()
    threading.Thread(target=serve, args=(accepted,), daemon=True).start()
)";

const char* const tlsServerScript = R"(
const fs = require('fs');
const http2 = require('http2');
const line = 'data: {"choices":[{"delta":{"content":"endless "}}]}\n\n';
const block = Buffer.from(line.repeat(Math.floor(65536 / line.length)));
const options = { cert: fs.readFileSync(process.argv[1]), key: fs.readFileSync(process.argv[2]), allowHTTP1: true };
const server = http2.createSecureServer(options, (request, response) => {
    request.resume();
    response.writeHead(200);
    const pump = () => { while (!response.destroyed && response.write(block)) { } };
    response.on('drain', pump);
    response.on('error', () => { });
    pump();
});
server.on('sessionError', () => { });
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
)";

class EndlessServer {
public:
    EndlessServer(const QString& program, const QStringList& arguments)
    {
        process_.start(program, arguments);
        if (process_.waitForReadyRead(10000)) {
            port_ = process_.readLine().trimmed().toInt();
        }
    }
    ~EndlessServer()
    {
        process_.kill();
        process_.waitForFinished();
    }
    bool isRunning() const { return port_ > 0; }
    QUrl url(const QString& scheme, const QString& path) const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port_).arg(path));
    }

private:
    QProcess process_;
    int port_ = 0;
};

// The server and the scheme a benchmark's argument selects.
struct Endpoint {
    EndlessServer* server;
    QString scheme;

    QString url(const QString& path) const { return server->url(scheme, path).toString(); }
};

struct TlsServer {
    TestSupport::TestCertificateAuthority authority { QStringList { QStringLiteral("127.0.0.1") } };
    std::unique_ptr<TestSupport::ScopedTrust> trust;
    std::unique_ptr<EndlessServer> server;

    TlsServer()
    {
        trust = std::make_unique<TestSupport::ScopedTrust>(authority.authority());
        server = std::make_unique<EndlessServer>(QStringLiteral("node"),
            QStringList { QStringLiteral("-e"), QLatin1String(tlsServerScript), authority.serverCertificatePath(),
                authority.serverKeyPath() });
    }
};

enum Transport { plainHttp1, tlsOfferingHttp2 };

std::optional<Endpoint> endpointFor(Transport transport)
{
    if (transport == plainHttp1) {
        static EndlessServer plain(
            QStringLiteral("python3"), QStringList { QStringLiteral("-c"), QLatin1String(plainServerScript) });
        return plain.isRunning() ? std::optional(Endpoint { &plain, QStringLiteral("http") }) : std::nullopt;
    }
    static TlsServer tls;
    return tls.authority.isValid() && tls.server->isRunning()
        ? std::optional(Endpoint { tls.server.get(), QStringLiteral("https") })
        : std::nullopt;
}

QString tooLargeText()
{
    return NetworkErrorText::describe(NetworkError::responseTooLarge);
}

// Runs the reader against the endpoint; true when it ended with responseTooLarge.
using Reader = std::function<bool(const Endpoint&)>;

bool refusedAsTooLarge(const std::function<void()>& run)
{
    try {
        run();
    } catch (const NetworkError& error) {
        return error.code() == NetworkError::responseTooLarge;
    } catch (...) {
        return false;
    }
    return false;
}

// The argument selects the transport.
void measure(benchmark::State& state, const Reader& reader, qint64 capBytes)
{
    const auto transport = Transport(state.range(0));
    state.SetLabel(transport == plainHttp1 ? "http/1.1" : "tls, http/2 offered");
    const auto endpoint = endpointFor(transport);
    if (!endpoint) {
        state.SkipWithError("python3 (plain) or node and a test authority (TLS) are needed for the server");
        return;
    }
    double before = 0;
    double peak = 0;
    for (auto _ : state) {
        before = ProcessMemory::statusMiB("VmRSS");
        ProcessMemory::resetPeak();
        if (!reader(*endpoint)) {
            state.SkipWithError("the reply was not refused at its cap");
            return;
        }
        peak = ProcessMemory::statusMiB("VmHWM");
    }
    state.SetBytesProcessed(state.iterations() * capBytes);
    state.counters["cap_MiB"] = double(capBytes) / (1 << 20);
    state.counters["peak_growth_MiB"] = peak - before;
}

void BM_OcrReply(benchmark::State& state)
{
    measure(
        state,
        [](const Endpoint& endpoint) {
            HttpRequest request = NetworkOCRProvider::post(endpoint.url("/ocr"));
            return refusedAsTooLarge([&] { HttpSession().send(request, CancellationToken()); });
        },
        NetworkOCRProvider::maxReplyBytes);
}

void BM_TranslationStream(benchmark::State& state)
{
    measure(
        state,
        [](const Endpoint& endpoint) {
            const TranslationConfig config { QStringLiteral("sk"), {}, endpoint.url("/v1/chat") };
            const auto stream = TranslationService::streamChat(
                QStringLiteral("x"), QStringLiteral("s"), TranslationProviderKind::openai, config);
            return refusedAsTooLarge([&] {
                while (stream->next()) { }
            });
        },
        TranslationRequests::maxReplyBytes);
}

void BM_UploadAnswer(benchmark::State& state)
{
    measure(
        state,
        [](const Endpoint& endpoint) {
            UploadRequest request;
            request.url = QUrl(endpoint.url("/upload"));
            std::optional<UploadHTTPClient::Result> result;
            UploadHTTPClient::upload(request, { UploadBody::fromData("x") }, {},
                [&](UploadHTTPClient::Result outcome) { result = std::move(outcome); });
            while (!result) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            }
            const auto* error = std::get_if<UploadError>(&*result);
            return error && error->detail() == tooLargeText();
        },
        UploadHTTPClient::maxResponseBytes);
}

// The archive is fetched over https only.
void BM_UpdateArchive(benchmark::State& state)
{
    const QTemporaryDir dir;
    UpdateInstaller::Environment environment;
    environment.workRoot = PrivateRuntimeFolder::pathIn(dir.path()).value_or(QString());
    const UpdateInstaller installer(environment);
    measure(
        state,
        [&](const Endpoint& endpoint) {
            try {
                installer.downloadZip(QUrl(endpoint.url("/a.zip")), {}, CancellationToken());
            } catch (const std::exception& error) {
                return QString::fromStdString(error.what()) == tooLargeText() && QDir(environment.workRoot).isEmpty();
            }
            return false;
        },
        environment.maxArchiveBytes);
}

void transports(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(plainHttp1)->Arg(tlsOfferingHttp2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_OcrReply)->Apply(transports);
BENCHMARK(BM_TranslationStream)->Apply(transports);
BENCHMARK(BM_UploadAnswer)->Apply(transports);
BENCHMARK(BM_UpdateArchive)->Arg(tlsOfferingHttp2)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
