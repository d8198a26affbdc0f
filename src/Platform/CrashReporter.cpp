/*
 * Records a fatal signal in a new file from inside the signal handler, then lets the signal end
 * the process. The work is split in two: install runs in normal context and puts all the handler
 * needs into static buffers, and the handler then formats text in fixed stack buffers and writes
 * it with plain system calls. The folder must exist before a crash, since the handler only opens
 * it; prepareReportFolder creates it.
 */
#include "Platform/CrashReporter.h"

#include "Platform/FileNameBytes.h"
#include "Platform/PrivateRuntimeFolder.h"

#include <QDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CrashReporter {

namespace {

constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS };

// Filled by install before the handlers are registered and only read afterwards, so the handler
// needs no lock or allocation to use them.
char reportFolder[4096];
char programVersion[64];
// Set at the first fatal signal and never cleared, so a different fatal signal during reporting
// skips a second report and goes straight to raise.
volatile sig_atomic_t handling = 0;
// A stack of its own, so that a stack overflow can still be reported.
alignas(16) char alternateStack[64 * 1024];

// Appends text and numbers into a fixed buffer; allocation-free.
class Line {
public:
    // Text that doesn't fit is cut at 511 characters without notice; the buffer stays terminated
    // after each call.
    Line& text(const char* s)
    {
        while (*s && length_ < sizeof(buffer_) - 1) {
            buffer_[length_++] = *s++;
        }
        buffer_[length_] = '\0';
        return *this;
    }
    // Digits come out lowest first, so they are collected and then appended in reverse. Zeros pad
    // up to the width: 7 with width 2 gives "07", while 123 with width 2 stays "123".
    Line& number(unsigned long value, int width = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < int(sizeof(digits)));
        for (int i = count; i < width; ++i) {
            text("0");
        }
        char one[2] = { 0, 0 };
        while (count > 0) {
            one[0] = digits[--count];
            text(one);
        }
        return *this;
    }
    const char* data() const { return buffer_; }
    size_t size() const { return length_; }

private:
    char buffer_[512] = {};
    size_t length_ = 0;
};

struct CivilTime {
    long year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a Gregorian date (gmtime is not safe here).
CivilTime civilTime(time_t seconds)
{
    const long long days = seconds / 86400;
    const long long rest = seconds % 86400;
    // Shifts the count to start at 1 March of year 0, so a leap day falls at the end of its year.
    // An era is 400 years, or 146097 days. Day 0 gives z = 719468, era 4 and doe 135080.
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. For day 0: (135080 - 92 + 3 - 0) / 365 =
    // 369, and the day of that year is 306.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, so 0 is March and 10 is January; January and February belong to the
    // next calendar year. Day 306 gives mp 10, day 1, month 1 and year 369 + 1600 + 1 = 1970.
    const long long mp = (5 * doy + 2) / 153;
    const unsigned day = unsigned(doy - (153 * mp + 2) / 5 + 1);
    const unsigned month = unsigned(mp < 10 ? mp + 3 : mp - 9);
    const long year = long(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return { year, month, day, unsigned(rest / 3600), unsigned(rest % 3600 / 60), unsigned(rest % 60) };
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "signal";
    }
}

// Continues after partial writes and interrupted calls. Any other error ends it silently, which
// leaves a shortened report.
void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        size -= size_t(n);
    }
}

void writeReport(int signal)
{
    // The calls below may change errno, so each way out restores the value the interrupted code
    // had.
    const int savedErrno = errno;
    const CivilTime when = civilTime(::time(nullptr));
    Line stamp;
    stamp.number(when.year, 4).text("-").number(when.month, 2).text("-").number(when.day, 2).text("-");
    stamp.number(when.hour, 2).number(when.minute, 2).number(when.second, 2);

    const int dir = ::open(reportFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        errno = savedErrno;
        return;
    }
    Line name;
    name.text("vistel-").text(stamp.data()).text(".crash");
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(dir, name.data(), flags, 0600);
    // O_EXCL keeps an existing report from being overwritten. When another crash in the same
    // second took the name, the process id is added; if that name can't be created either, no
    // report is written.
    if (fd < 0 && errno == EEXIST) {
        Line unique;
        unique.text("vistel-").text(stamp.data()).text("-").number(unsigned(::getpid())).text(".crash");
        fd = ::openat(dir, unique.data(), flags, 0600);
    }
    ::close(dir);
    if (fd < 0) {
        errno = savedErrno;
        return;
    }
    Line header;
    header.text("Process: vistel\nVersion: ").text(programVersion).text("\nPID: ").number(unsigned(::getpid()));
    header.text("\nSignal: ").number(unsigned(signal)).text(" (").text(signalName(signal)).text(")\nTime: ");
    header.number(when.year, 4).text("-").number(when.month, 2).text("-").number(when.day, 2).text("T");
    header.number(when.hour, 2).text(":").number(when.minute, 2).text(":").number(when.second, 2).text("Z\n\n");
    header.text("Backtrace:\n");
    writeAll(fd, header.data(), header.size());
    // At most 64 frames are recorded, so a runaway recursion shows only its innermost calls.
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    ::close(fd);
    errno = savedErrno;
}

void onFatalSignal(int signal, siginfo_t*, void*)
{
    // SA_RESETHAND gave the signal its default action back: a second fault
    // while reporting ends the process.
    if (!handling) {
        handling = 1;
        writeReport(signal);
    }
    // Blocked while the handler runs; on return it ends the process as usual.
    ::raise(signal);
}

QString stateHome()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative value is ignored like an unset one, since it would depend on the current folder.
    if (fromEnvironment.startsWith(QLatin1Char('/'))) {
        return fromEnvironment;
    }
    return QDir::homePath() + QStringLiteral("/.local/state");
}

} // namespace

QString reportFolderPath()
{
    return stateHome() + QStringLiteral("/vistel/crashes");
}

std::optional<QString> prepareReportFolder()
{
    const QString base = stateHome();
    // Only the base is created here with ordinary permissions; the two folders below it go through
    // PrivateRuntimeFolder, and a failure at either gives no path.
    if (!QDir().mkpath(base)) {
        return std::nullopt;
    }
    const auto own = PrivateRuntimeFolder::pathIn(base);
    return own ? PrivateRuntimeFolder::childIn(*own, QStringLiteral("crashes")) : std::nullopt;
}

bool install(const QString& folder, const QByteArray& version)
{
    const QByteArray path = FileNameBytes::encode(folder);
    // The longest path accepted is 4095 bytes, which leaves room for the terminator that the copy
    // below includes.
    if (path.isEmpty() || size_t(path.size()) >= sizeof(reportFolder)) {
        return false;
    }
    std::memcpy(reportFolder, path.constData(), size_t(path.size()) + 1);
    // A version longer than 63 bytes is cut rather than refused.
    const size_t versionLength = std::min(size_t(version.size()), sizeof(programVersion) - 1);
    std::memcpy(programVersion, version.constData(), versionLength);
    programVersion[versionLength] = '\0';

    // The first call loads the unwinder, which allocates: not in the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action { };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Registered last, once the buffers, the unwinder and the alternate stack are ready, because a
    // signal can arrive right after this.
    for (const int signal : fatalSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

} // namespace CrashReporter
