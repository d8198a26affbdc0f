#pragma once

#include <QImage>

#include <exception>

// One event of a snapshot capture: a display's image in pixels, a display's
// failure, or the end of the capture.
struct ScreenSnapshotEvent {
    enum class Kind { image, failure, finished };

    Kind kind = Kind::finished;
    quint32 displayID = 0;
    QImage image;
    std::exception_ptr error;

    static ScreenSnapshotEvent makeImage(quint32 displayID, QImage image)
    {
        return { Kind::image, displayID, std::move(image), nullptr };
    }
    static ScreenSnapshotEvent makeFailure(quint32 displayID, std::exception_ptr error)
    {
        return { Kind::failure, displayID, QImage(), error };
    }
    static ScreenSnapshotEvent makeFinished() { return { Kind::finished, 0, QImage(), nullptr }; }
};
