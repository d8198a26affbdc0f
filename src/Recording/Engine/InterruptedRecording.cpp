/*
 * Decides what becomes of a recording file left behind by working from its box layout and one
 * trial decode. repair opens the file once and uses that descriptor for the layout and the cut,
 * while removing, decoding and moving go by path. The checks run from cheapest to dearest: file
 * type, layout, then the first frame. Nothing is truncated until a frame has decoded, so a file
 * that ends up set aside keeps its bytes.
 */
#include "Recording/Engine/InterruptedRecording.h"

#include "Platform/FileNameBytes.h"
#include "Platform/PrivateRuntimeFolder.h"
#include "Platform/UniqueFd.h"
#include "Platform/VideoFrameReader.h"
#include "Recording/Engine/FragmentedRecordingLayout.h"
#include "Utilities/SaveDestination.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InterruptedRecording {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// An exception from the reader counts as "does not decode", as do a missing track and a track
// without a size.
bool decodes(const QString& path, VideoFrameReader& reader)
{
    try {
        const std::optional<VideoFrameReader::Track> track = reader.open(path);
        return track && track->width > 0 && track->height > 0 && reader.nextFrame().has_value();
    } catch (const std::exception&) {
        return false;
    }
}

Outcome setAside(const QString& path)
{
    // Starts out as "damaged, still at its old path", so a failure below only has to fill in the
    // error.
    Outcome outcome { Outcome::Kind::damaged, path, {}, 0 };
    const std::optional<QString> folder
        = PrivateRuntimeFolder::childIn(QFileInfo(path).path(), QFileInfo(setAsideFolder(path)).fileName());
    if (!folder) {
        // strerror(0) would describe success, so a missing folder with no errno is reported as
        // EACCES.
        outcome.error = systemError(errno ? errno : EACCES);
        return outcome;
    }
    try {
        outcome.path = SaveDestination::moveNewFile(path, *folder + QLatin1Char('/') + QFileInfo(path).fileName());
    } catch (const std::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

// Cuts the file back to `bytes`, keeping the time it was last written.
bool cutBack(int fd, qint64 bytes, const struct stat& before)
{
    const struct timespec times[2] = { before.st_atim, before.st_mtim };
    // Truncating updates the modification time, so the saved times go back on afterwards; fsync
    // comes last to cover both changes.
    return ::ftruncate(fd, off_t(bytes)) == 0 && ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
}

} // namespace

QString setAsideFolder(const QString& path)
{
    return QFileInfo(path).path() + QStringLiteral("/damaged");
}

Outcome repair(const QString& path, VideoFrameReader& reader)
{
    const QByteArray name = FileNameBytes::encode(path);
    // O_RDWR is needed for the later truncation. O_NOFOLLOW makes a symbolic link fail here, and
    // anything else that is not a regular file is turned away by S_ISREG below.
    const UniqueFd fd(::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st { };
    if (!fd.isValid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Left where it is; the next start looks again.
        return { Outcome::Kind::damaged, path, systemError(fd.isValid() ? EINVAL : errno), 0 };
    }
    const FragmentedRecordingLayout layout = FragmentedRecordingLayout::read(fd.get());
    // Equal sizes mean that nothing follows the header. With 1,000 usable bytes, a file of 1,000
    // is removed, but one of 1,400 holds a torn fragment and is set aside.
    const bool headerAlone = layout.hasHeader && layout.wholeFragments == 0 && layout.usableBytes == layout.fileBytes;
    if (layout.fileBytes == 0 || headerAlone) {
        ::unlink(name.constData());
        return { Outcome::Kind::empty, path, {}, 0 };
    }
    // A torn first fragment may still hold pictures: kept aside, as is
    // anything that is not a recording of ours or does not decode.
    if (!layout.hasHeader || layout.wholeFragments == 0 || !decodes(path, reader)) {
        return setAside(path);
    }
    // A file of 5,000 bytes with 4,800 usable loses 200; with nothing torn the file is not written
    // to at all.
    const qint64 torn = layout.fileBytes - layout.usableBytes;
    if (torn > 0 && !cutBack(fd.get(), layout.usableBytes, st)) {
        return { Outcome::Kind::damaged, path, systemError(errno), 0 };
    }
    return { Outcome::Kind::playable, path, {}, torn };
}

} // namespace InterruptedRecording
