#pragma once

#include "Utilities/PointImage.h"

class QScreen;

// What the editor's upload action needs of the cloud upload.
class ImageUploading {
public:
    virtual ~ImageUploading() = default;

    // A usable default provider exists; the upload button shows only then.
    virtual bool hasDefaultProvider() const = 0;
    // Starts the upload and returns at once; progress, the link on the
    // clipboard, the history entry and every message are the uploader's own.
    virtual void upload(const PointImage& image, QScreen* screen) = 0;
};
