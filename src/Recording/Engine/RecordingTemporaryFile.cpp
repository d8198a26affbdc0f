#include "Recording/Engine/RecordingTemporaryFile.h"

#include "Platform/PrivateRuntimeFolder.h"
#include "Platform/FileNameBytes.h"

#include <QFile>
#include <QLocale>
#include <QUuid>

#include <unistd.h>

QString RecordingTemporaryFile::makeFileName(const QDateTime& startTime)
{
    const QString unique
        = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().replace(QLatin1Char('/'), QLatin1Char('-'));
    return QStringLiteral("vistel-recording-") + QLocale::c().toString(startTime, QStringLiteral("yyyyMMdd-HHmmss"))
        + QLatin1Char('-') + unique + QStringLiteral(".mp4");
}

std::optional<RecordingTemporaryFile> RecordingTemporaryFile::create(const QString& folder, const QDateTime& startTime)
{
    const QString name = makeFileName(startTime);
    const int fd = PrivateRuntimeFolder::createFile(folder, name);
    if (fd < 0) {
        return std::nullopt;
    }
    return RecordingTemporaryFile(folder + QLatin1Char('/') + name, fd);
}

RecordingTemporaryFile::RecordingTemporaryFile(QString path, int fd)
    : path_(std::move(path))
    , fd_(fd)
{
}

void RecordingTemporaryFile::remove()
{
    fd_.reset();
    if (!path_.isEmpty()) {
        ::unlink(FileNameBytes::encode(path_).constData());
    }
}
