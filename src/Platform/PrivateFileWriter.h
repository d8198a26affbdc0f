#pragma once

#include "Platform/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

// Writes a file the safe way: create privately, write everything, publish.
// Names are file-name strings (FileNameBytes): any bytes survive.
// A hidden temporary file is created exclusively in the destination folder
// (mode 0600 until published with the wanted mode); only once every byte is
// written and the file closed is it given its name, so that no reader ever
// sees half a file under it. A temporary file that was not published is
// removed when the writer goes. The writer holds a lock on its temporary file
// while it lives, so that one left by a killed writer (of this or another
// process) is told from one in use and removed by the next writer there.
class PrivateFileWriter {
public:
    // `mode` is the permission the published file gets.
    PrivateFileWriter(const QString& folder, mode_t mode);
    ~PrivateFileWriter();
    PrivateFileWriter(const PrivateFileWriter&) = delete;
    PrivateFileWriter& operator=(const PrivateFileWriter&) = delete;

    // False when the temporary file could not be made; error() tells why.
    bool isOpen() const { return fd_.isValid(); }
    // errno of the step that failed last.
    int error() const { return error_; }
    // The temporary file, for steps between writing and publishing.
    QString temporaryPath() const;
    // Its descriptor until finished, for steps on the open file (owner, sync).
    int descriptor() const { return fd_.get(); }

    // Appends all of the bytes.
    bool write(const QByteArray& bytes);
    // Appends everything that can be read from the descriptor; with a cap,
    // fails (EFBIG) once more than maxBytes arrived, which a file that reports
    // no size (/proc) or keeps growing would otherwise never stop.
    bool writeFrom(int fd, std::optional<qint64> maxBytes = std::nullopt);
    // Closes the file; a failed close fails the write.
    bool finish();

    // Gives the finished file the first name of nameForAttempt(0, 1, ...)
    // that is free in the folder; never replaces an existing file.
    std::optional<QString> publishNew(const std::function<QString(int)>& nameForAttempt);
    // Gives the finished file the name, replacing what had it.
    bool publishReplacing(const QString& name);

    // The three steps for bytes in memory, under a new name.
    static std::optional<QString> writeNew(
        const QString& folder, mode_t mode, const QByteArray& bytes, const std::function<QString(int)>& nameForAttempt);

    // Removes the temporary files of writers that were killed: files of this
    // class's naming that no live writer holds and that were not just made.
    // Returns how many went. Every writer does this for its folder.
    static int removeStaleTemporaryFiles(const QString& folder);

private:
    bool fail();

    QString folder_;
    mode_t mode_;
    QByteArray temporary_;
    UniqueFd fd_;
    // Holds the lock on the temporary file from creation until it is gone.
    UniqueFd lock_;
    bool finished_ = false;
    bool published_ = false;
    int error_ = 0;
};
