#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// File and stream routines shared by every agent subcommand. Paths are
// absolute, standardised local paths (the agent's file URLs).
namespace AgentIO {

// Expands a leading tilde, makes a relative path absolute against the
// current folder and removes "." and ".." components. Links are not resolved.
QString fileURL(const QString& path);

// Refuses empty paths, outputs that name a folder or an existing file that is
// not a regular file or a link, outputs that coincide with each other and
// outputs that coincide with an input (after link resolution). Throws
// AgentCLIError::usage.
void validatePaths(const QStringList& inputs, const QStringList& outputs);

// Creates the folder that holds the file, with missing intermediate folders.
// Throws AgentCLIError::failure with the system's description.
void ensureParentDirectory(const QString& filePath);

// Keys ascending; "/" written as "\/"; compact unless pretty.
QByteArray serialize(const QJsonObject& object, bool pretty);

// Without a path: the document and a newline on standard output. With a path:
// the document, without a trailing newline, written with writeFile.
void writeJSON(const QJsonObject& object, const std::optional<QString>& path, bool pretty);

// Creates the parent folder and replaces the file atomically with the bytes
// (AtomicFileWrite). Throws AgentCLIError::failure with the message followed
// by the path when any step fails.
void writeFile(const QString& path, const QByteArray& bytes, const QString& failureMessage);

void writeStdout(const QString& text);
// From now on the error document goes to a duplicate of standard error, and
// standard error itself to /dev/null, so that messages of libraries never
// mix with the document.
void reserveStandardError();
void writeError(const QString& message, int exitCode);

} // namespace AgentIO
