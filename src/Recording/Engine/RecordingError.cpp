/*
 * Builds the exception for a failed recording from either a kind alone, which gets a fixed
 * sentence, or a text supplied by the platform. Both ways end in the private constructor, which
 * stores kind and text together.
 */
#include "Recording/Engine/RecordingError.h"

namespace {

QString describe(RecordingError::Kind kind)
{
    switch (kind) {
    case RecordingError::Kind::invalidSelection:
        return QStringLiteral("The selected recording area is empty");
    case RecordingError::Kind::noDisplay:
        return QStringLiteral("Could not find the selected display");
    case RecordingError::Kind::noFrames:
        return QStringLiteral("No video frames were recorded");
    case RecordingError::Kind::writerSetupFailed:
        return QStringLiteral("Could not prepare the recording writer");
    case RecordingError::Kind::displayDisconnected:
        return QStringLiteral("The recorded display was disconnected");
    case RecordingError::Kind::platform:
        break;
    }
    return QStringLiteral("The recording failed");
}

} // namespace

RecordingError::RecordingError(Kind kind)
    : RecordingError(kind, describe(kind))
{
}

// The text is held twice: as UTF-8 in the base class for what(), and as a QString for message().
RecordingError::RecordingError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString())
    , kind_(kind)
    , message_(message)
{
}

RecordingError RecordingError::platform(const QString& message)
{
    // An empty text falls back to the general sentence, so the error still says something.
    return RecordingError(Kind::platform, message.isEmpty() ? describe(Kind::platform) : message);
}
