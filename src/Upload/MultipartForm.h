#pragma once

#include "Upload/UploadBody.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct UploadRequest;

// A multipart/form-data body with a fresh "----vistel-<UUID>" boundary. The
// file part stays a reference to its body, so a file is streamed, not copied.
class MultipartForm {
public:
    MultipartForm();

    const QString& boundary() const { return boundary_; }
    QByteArray contentType() const;
    void addField(const QString& name, const QString& value);
    // fileName is written as given: the caller escapes it for the quotes.
    void addFile(const QString& name, const QString& fileName, const QString& contentType, const UploadBody& body);
    // Sets the request's Content-Type and Content-Length; gives the parts of
    // the whole body, closing line included.
    std::vector<UploadBody> finish(UploadRequest& request) const;

private:
    QString boundary_;
    std::vector<UploadBody> parts_;
    QByteArray pending_;
};
