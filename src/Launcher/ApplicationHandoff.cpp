/*
 * Finds the application relative to the running launcher and replaces the process with it; a
 * separate step, run before that, settles an interrupted update. Both read /proc/self/exe rather
 * than argv[0], which whoever starts the program can set to anything.
 */
#include "Launcher/ApplicationHandoff.h"

#include "Platform/FileNameBytes.h"
#include "Platform/InstallSwap.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace {

// The code shells use for a command that cannot be found.
constexpr int kCannotStartExitCode = 127;

} // namespace

namespace ApplicationHandoff {

std::string applicationPath(const std::string& launcherPath)
{
    const std::filesystem::path bin = std::filesystem::path(launcherPath).parent_path();
    return (bin.parent_path() / "libexec" / "vistel" / "vistel-app").string();
}

UpdateRecovery finishInterruptedUpdate()
{
    std::error_code error;
    const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    // Outside a bin folder there is no install to repair: the prefix stays empty and the outcome
    // whole, so the caller carries on.
    if (error || bin.filename() != "bin") {
        return {};
    }
    UpdateRecovery recovery;
    recovery.prefix = FileNameBytes::decode(bin.parent_path().c_str());
    recovery.outcome = InstallSwap::recoverInterrupted(recovery.prefix);
    return recovery;
}

int replaceProcess(char** argv)
{
    std::error_code error;
    // The real file, so that a symbolic link to the launcher finds the
    // application beside the launcher itself.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        std::fprintf(stderr, "vistel: cannot find its own program file: %s\n", error.message().c_str());
        return kCannotStartExitCode;
    }
    const std::string application = applicationPath(self.string());
    ::execv(application.c_str(), argv);
    // Reached only when execv failed, since on success it does not return.
    std::fprintf(stderr, "vistel: cannot start %s: %s\n", application.c_str(), std::strerror(errno));
    return kCannotStartExitCode;
}

} // namespace ApplicationHandoff
