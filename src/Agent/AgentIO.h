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

// Refuses empty paths, outputs that coincide with each other and outputs that
// coincide with an input (after link resolution). Throws AgentCLIError::usage.
void validatePaths(const QStringList& inputs, const QStringList& outputs);

// Creates the folder that holds the file, with missing intermediate folders.
// Throws AgentCLIError::failure with the system's description.
void ensureParentDirectory(const QString& filePath);

// Keys ascending; "/" written as "\/"; compact unless pretty.
QByteArray serialize(const QJsonObject& object, bool pretty);

// Without a path: the document and a newline on standard output. With a path:
// the document, without a trailing newline, written atomically to the file.
void writeJSON(const QJsonObject& object, const std::optional<QString>& path, bool pretty);

// Writes bytes to a file atomically, replacing it. Returns false on failure.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

void writeStdout(const QString& text);
// From now on the error document goes to a duplicate of standard error, and
// standard error itself to /dev/null, so that messages of libraries never
// mix with the document.
void reserveStandardError();
void writeError(const QString& message, int exitCode);

} // namespace AgentIO
