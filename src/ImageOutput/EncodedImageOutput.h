#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

// The bytes of one encode and how to label them.
struct EncodedImageOutput {
    QByteArray data;
    // "png" at original quality, "compressed.png" at compressed quality.
    QString fileExtension;
    QString contentType;
    // The clipboard type the data goes under.
    QString pasteboardType;
    QSizeF pixelSize;
};
