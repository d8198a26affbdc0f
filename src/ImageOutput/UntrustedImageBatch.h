#pragma once

#include "Utilities/PointImage.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <vector>

// A list of outside image files (a clipboard file list, files picked in a
// dialog) decoded as one batch, within bounds on the number of files and on
// their pixels together: a list naming one huge image many times cannot fill
// the memory. Callers decode off the main thread.
namespace UntrustedImageBatch {

struct Limits {
    qsizetype maxFiles = 32;
    // Pixels of all the batch's images together: as many as the largest
    // single image accepted (1 GiB at four bytes a pixel).
    qint64 maxTotalPixels = 16384LL * 16384;
};

struct DecodedFile {
    QString path;
    PointImage image;
};

struct Result {
    // In list order.
    std::vector<DecodedFile> images;
    // Files that could not be read or decoded.
    int skipped = 0;
    // Files left out because the batch would have passed its bounds.
    int refused = 0;
};

// Blocks the calling thread; never call it on the main thread.
Result decode(const QList<QUrl>& files, const Limits& limits = Limits());

} // namespace UntrustedImageBatch
