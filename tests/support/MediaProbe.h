#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QImage;

// The ffmpeg command-line tools, to make sample files and read back written ones.
namespace MediaProbe {

// Runs a tool; its standard output, or none when it fails.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments);
// ffprobe's description of the file's streams and format.
QJsonObject probe(const QString& path);
// The video frames a decoder gets out of the file; none when it cannot be read.
std::optional<int> decodedVideoFrames(const QString& path);
// The colour of one pixel of the frame shown at the given second.
std::optional<QColor> pixel(const QString& path, double seconds, QPoint point);
// The frames of the first video stream, so many a second; none when it cannot be read.
std::vector<QImage> frames(const QString& path, double perSecond);

} // namespace MediaProbe
