#pragma once

#include <QImage>
#include <QMimeType>
#include <QString>
#include <QUrl>

#include <variant>

// One file of the file upload window: what the list shows of it, whether it
// is ticked, and how its upload went. The window changes it; rows only show it.
class FinderUploadItem {
public:
    struct Pending { };
    struct Uploading {
        double fraction = 0;
    };
    struct Succeeded {
        QUrl link;
    };
    struct Failed {
        QString message;
    };
    using State = std::variant<Pending, Uploading, Succeeded, Failed>;

    // Reads the file's type and size; the thumbnail is the type's icon until
    // setThumbnail gives the decoded one. Never fails.
    explicit FinderUploadItem(const QString& path);

    const QString& path() const { return path_; }
    const QString& displayName() const { return displayName_; }
    const QString& detail() const { return detail_; }
    const QImage& thumbnail() const { return thumbnail_; }
    void setThumbnail(QImage thumbnail) { thumbnail_ = std::move(thumbnail); }

    bool isSelected = true;
    State state = Pending {};

    bool hasSucceeded() const { return std::holds_alternative<Succeeded>(state); }

    // At most 96 pixels on the longer side, upright; null for a file that is
    // no readable image. Decodes the file: any thread but the main one.
    static QImage decodedThumbnail(const QString& path);
    // The file's type by its name and content.
    static QMimeType mimeType(const QString& path);
    // The type's icon at 40 x 40. Main thread.
    static QImage typeIcon(const QString& path);
    // "PNG · 1.2 MB", or the size alone when the type has no extension.
    static QString detailText(const QString& typeLabel, qint64 sizeBytes);

private:
    QString path_;
    QString displayName_;
    QString detail_;
    QImage thumbnail_;
};
