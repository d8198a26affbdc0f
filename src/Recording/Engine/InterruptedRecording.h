#pragma once

#include <QString>

class VideoFrameReader;

// A recording file that a killed program left in progress, checked before it
// is saved: only a file that decodes is kept, cut back to its last whole
// fragment. One that holds nothing at all is removed; any other is set aside
// in the folder "damaged" beside it, where no later start takes it up again,
// and is never deleted.
namespace InterruptedRecording {

struct Outcome {
    enum class Kind {
        // `path`: the file, now ending with its last whole fragment.
        playable,
        // Empty, or a header without a picture: removed.
        empty,
        // `path`: where it was set aside, or the file itself when it could not
        // be moved (`error` says why).
        damaged,
    };
    Kind kind = Kind::damaged;
    QString path;
    QString error;
    // Bytes of a torn fragment cut off the end.
    qint64 cutBytes = 0;
};

// Blocking; reads the boxes of the file and decodes its first frame. The
// file keeps its modification time.
Outcome repair(const QString& path, VideoFrameReader& reader);

// The folder a damaged file beside `path` is set aside in.
QString setAsideFolder(const QString& path);

} // namespace InterruptedRecording
