/*
 * Runs ffprobe and ffmpeg as child processes and turns what they print into JSON, counts, colours
 * and images. The calls go through run(), which blocks until the tool ends, and the results come
 * over standard output, so no temporary files are needed. frames() asks probe() for the size
 * first, because raw video does not carry one.
 */
#include "support/MediaProbe.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace MediaProbe {

std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started fails the wait too, so a missing tool gives none just as a
    // failing one does.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

QJsonObject probe(const QString& path)
{
    const auto output = run(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"), QStringLiteral("json"),
            QStringLiteral("-show_streams"), QStringLiteral("-show_format"), path });
    // A failure gives an empty object, in which a caller finds no "streams".
    return output ? QJsonDocument::fromJson(*output).object() : QJsonObject();
}

std::optional<int> decodedVideoFrames(const QString& path)
{
    const auto output = run(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
            QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("json"), path });
    if (!output) {
        return std::nullopt;
    }
    const QJsonArray streams = QJsonDocument::fromJson(*output).object().value(QStringLiteral("streams")).toArray();
    if (streams.isEmpty()) {
        return std::nullopt;
    }
    // ffprobe writes this count as a JSON string, so it is read as text before it becomes a
    // number.
    return streams[0].toObject().value(QStringLiteral("nb_read_frames")).toString().toInt();
}

std::optional<QColor> pixel(const QString& path, double seconds, QPoint point)
{
    // With -ss before -i, ffmpeg seeks in the input instead of decoding and dropping all that
    // comes before.
    const auto output = run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QString::number(seconds),
            QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
            QStringLiteral("image2pipe"), QStringLiteral("-vcodec"), QStringLiteral("png"), QStringLiteral("-") });
    if (!output) {
        return std::nullopt;
    }
    const QImage image = QImage::fromData(*output, "PNG");
    // The image is also null when the tool succeeds but writes no picture.
    if (image.isNull() || !image.rect().contains(point)) {
        return std::nullopt;
    }
    return image.pixelColor(point);
}

std::vector<QImage> frames(const QString& path, double perSecond)
{
    std::vector<QImage> frames;
    const QJsonArray streams = probe(path).value(QStringLiteral("streams")).toArray();
    QSize size;
    // Audio and other streams are passed over. With no video stream the size stays empty and no
    // frames are returned.
    for (const QJsonValue& stream : streams) {
        const QJsonObject object = stream.toObject();
        if (object.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")) {
            size = QSize(object.value(QStringLiteral("width")).toInt(), object.value(QStringLiteral("height")).toInt());
            break;
        }
    }
    if (size.isEmpty()) {
        return frames;
    }
    const auto output = run(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-vf"),
            QStringLiteral("fps=%1").arg(perSecond), QStringLiteral("-f"), QStringLiteral("rawvideo"),
            QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-") });
    if (!output) {
        return frames;
    }
    // rgb24 has three bytes a pixel and no padding: a 320 x 240 frame takes 230400 bytes. A
    // partial frame at the end is left out.
    const qsizetype bytes = qsizetype(size.width()) * size.height() * 3;
    for (qsizetype at = 0; at + bytes <= output->size(); at += bytes) {
        const auto* data = reinterpret_cast<const uchar*>(output->constData() + at);
        // The row length is passed because QImage otherwise expects rows padded to four bytes. The
        // copy is needed because the image only points into the output, which is gone after the
        // return.
        frames.push_back(QImage(data, size.width(), size.height(), size.width() * 3, QImage::Format_RGB888).copy());
    }
    return frames;
}

} // namespace MediaProbe
