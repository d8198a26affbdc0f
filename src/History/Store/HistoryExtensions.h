#pragma once

#include <QSet>
#include <QString>

// The file kinds of the history, by lower-cased extension.
namespace HistoryExtensions {

// Kept while the capture history is on: png, gif, mp4, color.
const QSet<QString>& media();
// Kept while the clipboard text history is on: txt, fileref.
const QSet<QString>& text();
// Every kind the history folder holds.
const QSet<QString>& history();
// Recordings, listed in place in the recording folders: gif, mp4.
const QSet<QString>& recording();

// The lower-cased extension of a file name; empty without one.
QString of(const QString& name);

} // namespace HistoryExtensions
