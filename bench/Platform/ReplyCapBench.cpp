// A loopback server answers with an endless body as fast as the reader takes
// it. Each reader must refuse the reply at its cap, and its peak resident
// memory (VmHWM, reset before the request) must stay far below 100 MiB above
// where it started, whatever the cap: only the translation stream keeps what
// it read (up to its cap), the archive goes to disk, the others drop it.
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

namespace {

// The server runs in a process of its own, so that only the reader's memory
// is measured: it answers every request with an endless body of one line
// repeated, over TLS when given a certificate and key.
const char* const serverScript = R"(
import socket, ssl, sys, threading
line = b'data: {"choices":[{"delta":{"content":"endless "}}]}\n\n'
block = line * (65536 // len(line))
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(16)
tls = None
if len(sys.argv) > 2:
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(sys.argv[1], sys.argv[2])
print(listener.getsockname()[1], flush=True)
def serve(connection):
    try:
        if tls:
            connection = tls.wrap_socket(connection, server_side=True)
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

class EndlessServer {
public:
    explicit EndlessServer(const QStringList& tlsFiles = {})
    {
        process_.start(
            QStringLiteral("python3"), QStringList { QStringLiteral("-c"), QLatin1String(serverScript) } + tlsFiles);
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

EndlessServer& plainServer()
{
    static EndlessServer server;
    return server;
}

// The update download takes https only.
struct TlsServer {
    TestSupport::TestCertificateAuthority authority { QStringList { QStringLiteral("127.0.0.1") } };
    std::unique_ptr<TestSupport::ScopedTrust> trust;
    std::unique_ptr<EndlessServer> server;
    QTemporaryDir dir;

    TlsServer()
    {
        trust = std::make_unique<TestSupport::ScopedTrust>(authority.authority());
        server = std::make_unique<EndlessServer>(
            QStringList { authority.serverCertificatePath(), authority.serverKeyPath() });
    }
};

QString tooLargeText()
{
    return NetworkErrorText::describe(NetworkError::responseTooLarge);
}

// Runs the reader; true when it ended with responseTooLarge.
using Reader = std::function<bool()>;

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

void measure(benchmark::State& state, const Reader& reader, qint64 capBytes)
{
    if (!plainServer().isRunning()) {
        state.SkipWithError("python3 is needed for the server");
        return;
    }
    double before = 0;
    double peak = 0;
    for (auto _ : state) {
        before = ProcessMemory::statusMiB("VmRSS");
        ProcessMemory::resetPeak();
        if (!reader()) {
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
        [] {
            HttpRequest request = NetworkOCRProvider::post(plainServer().url("http", "/ocr").toString());
            return refusedAsTooLarge([&] { HttpSession().send(request, CancellationToken()); });
        },
        NetworkOCRProvider::maxReplyBytes);
}

void BM_TranslationStream(benchmark::State& state)
{
    measure(
        state,
        [] {
            const TranslationConfig config { QStringLiteral("sk"), {},
                plainServer().url("http", "/v1/chat").toString() };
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
        [] {
            UploadRequest request;
            request.url = plainServer().url("http", "/upload");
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

void BM_UpdateArchive(benchmark::State& state)
{
    static TlsServer loopback;
    if (!loopback.authority.isValid() || !loopback.server->isRunning()) {
        state.SkipWithError("no test authority or no python3 for the server");
        return;
    }
    const auto work = PrivateRuntimeFolder::pathIn(loopback.dir.path());
    UpdateInstaller::Environment environment;
    environment.workRoot = work.value_or(QString());
    const UpdateInstaller installer(environment);
    const QUrl url = loopback.server->url("https", "/a.zip");
    measure(
        state,
        [&] {
            try {
                installer.downloadZip(url, {}, CancellationToken());
            } catch (const std::exception& error) {
                return QString::fromStdString(error.what()) == tooLargeText() && QDir(environment.workRoot).isEmpty();
            }
            return false;
        },
        environment.maxArchiveBytes);
}

BENCHMARK(BM_OcrReply)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TranslationStream)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadAnswer)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UpdateArchive)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
