// Files of 50 and 200 MB through every uploader to a loopback HTTPS server
// that hashes and drops what it receives. The peak resident memory of each
// upload (VmHWM, reset before it) should not grow with the file's size:
// bodies are read from the file as they are sent.
#include "support/ProcessMemory.h"
#include "Upload/UploadProviderKind.h"
#include "Upload/UploadTransportSettings.h"
#include "Upload/UploaderProtocol.h"
#include "support/upload/TestCertificateAuthority.h"
#include "support/upload/UploadTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// These names serve twice: the test certificate is issued for them, and the route in Loopback
// sends them to the local server. The values in config() echo them, such as bucket "shots" with
// area "oss-cn-hangzhou" for the first entry, so a change on one side needs the same change on the
// other.
const QStringList hosts { "shots.oss-cn-hangzhou.aliyuncs.com", "shots-1250000000.cos.ap-guangzhou.myqcloud.com",
    "upload.qiniup.com", "0123abcd.r2.cloudflarestorage.com", "uploads.example.test" };

// Members are built in this order: the authority first, since the constructor body takes the
// server's certificate and key from it.
struct Loopback {
    TestSupport::TestCertificateAuthority authority { QStringList { "127.0.0.1" } + hosts };
    std::unique_ptr<UploadTestServer> server;
    QTemporaryDir dir;

    Loopback()
    {
        UploadTestServer::Options options;
        options.certificate = authority.serverCertificate();
        options.key = authority.serverKey();
        // The peak is read for the whole process, so any part of a body kept here would count as
        // memory of the upload.
        options.keptBodyBytes = 0;
        server = std::make_unique<UploadTestServer>(options, [](const UploadTestServer::Request&) {
            return UploadTestServer::Reply { 200, R"({"url":"https://i.example/x","key":"x"})", {} };
        });
        UploadTransportSettings settings;
        const int port = server->port();
        const QSet<QString> routed(hosts.begin(), hosts.end());
        settings.route = [routed, port](const QString& host, int) -> std::optional<UploadTransportSettings::Target> {
            if (!routed.contains(host)) {
                return std::nullopt;
            }
            return UploadTransportSettings::Target { QStringLiteral("127.0.0.1"), port };
        };
        settings.extraCertificates = { authority.authority() };
        UploadTransportSettings::setShared(settings);
    }

    // Writes the file on the first request for a size and reuses it afterwards. It goes out in
    // blocks of 1 MiB, so 50 gives 52,428,800 bytes without ever holding the whole file in memory.
    QString file(int megabytes)
    {
        const QString path = dir.filePath(QStringLiteral("%1.bin").arg(megabytes));
        if (!QFile::exists(path)) {
            QFile out(path);
            out.open(QIODevice::WriteOnly);
            QByteArray block(1 << 20, 'v');
            for (int i = 0; i < megabytes; ++i) {
                // Marks each block with its index so that the blocks differ; the sizes in use stop
                // at 200, below the 256 values a byte can hold.
                block[0] = char(i);
                out.write(block);
            }
        }
        return path;
    }

    ProviderConfig config(UploadProviderKind kind) const
    {
        switch (kind) {
        case UploadProviderKind::tencent:
            return { kind,
                { { "secretId", "id" }, { "secretKey", "k" }, { "bucket", "shots-1250000000" },
                    { "region", "ap-guangzhou" } } };
        case UploadProviderKind::qiniu:
            return { kind,
                { { "accessKey", "a" }, { "secretKey", "k" }, { "bucket", "b" }, { "domain", "d.example" } } };
        case UploadProviderKind::aliyun:
            return { kind,
                { { "accessKeyId", "a" }, { "accessKeySecret", "k" }, { "bucket", "shots" },
                    { "area", "oss-cn-hangzhou" } } };
        case UploadProviderKind::s3:
            return { kind,
                { { "accessKeyId", "a" }, { "secretAccessKey", "k" }, { "bucket", "shots" }, { "region", "us-east-1" },
                    { "endpoint", QStringLiteral("127.0.0.1:%1").arg(server->port()) } } };
        case UploadProviderKind::r2:
            return { kind,
                { { "accessKeyId", "a" }, { "secretAccessKey", "k" }, { "bucket", "shots" },
                    { "accountId", "0123abcd" } } };
        case UploadProviderKind::custom:
            return { kind, { { "endpoint", "https://uploads.example.test/u" } } };
        }
        // Reached only for a value outside the cases, which the cast from an integer in
        // BM_UploadFile would let through.
        return { kind, {} };
    }
};

// Built on the first call and shared by all later runs, so the certificates, the server and the
// files are made once.
Loopback& loopback()
{
    static Loopback instance;
    return instance;
}

using ProcessMemory::resetPeak;
using ProcessMemory::statusMiB;

void BM_UploadFile(benchmark::State& state)
{
    const auto kind = UploadProviderKind(state.range(0));
    const int megabytes = int(state.range(1));
    Loopback& setup = loopback();
    if (!setup.authority.isValid()) {
        state.SkipWithError("openssl could not make the test authority");
        return;
    }
    // The file is written before the loop, which keeps its cost out of the measured time.
    const QString path = setup.file(megabytes);
    const ProviderConfig config = setup.config(kind);
    double peak = 0;
    double before = 0;
    for (auto _ : state) {
        const auto opened = UploadBody::openFile(path);
        if (!std::holds_alternative<UploadBody>(opened)) {
            state.SkipWithError("cannot open the file");
            return;
        }
        // The resident size is read just before the peak is reset, so memory left by earlier runs
        // is in both numbers and cancels out: 60 before and a peak of 64 give a growth of 4.
        before = statusMiB("VmRSS");
        resetPeak();
        bool done = false;
        bool failed = false;
        UploadProviderKinds::uploaderType(kind).upload(
            std::get<UploadBody>(opened), QStringLiteral("big.bin"), QStringLiteral("application/octet-stream"), config,
            [](double) {},
            [&](UploaderProtocol::Result result) {
                failed = std::holds_alternative<UploadError>(result);
                done = true;
            });
        // The callback writes to done and failed by reference, so the loop must not be left before
        // it has run.
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        if (failed) {
            state.SkipWithError("the upload failed");
            return;
        }
        peak = statusMiB("VmHWM");
    }
    state.SetBytesProcessed(state.iterations() * qint64(megabytes) * (1 << 20));
    state.counters["rss_before_MiB"] = before;
    state.counters["peak_rss_MiB"] = peak;
    state.counters["peak_growth_MiB"] = peak - before;
    state.SetLabel(rawValue(kind).toStdString());
}

// Six kinds times two sizes make 12 runs. One iteration each ties the peak to a single upload, and
// wall time is used because an upload mostly waits rather than computes on this thread.
BENCHMARK(BM_UploadFile)
    ->ArgsProduct({ { 0, 1, 2, 3, 4, 5 }, { 50, 200 } })
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
