/*
 * Assembles a multipart body as a list of parts, text blocks alternating with the file bodies.
 * Fields and part headers collect in pending_ until a file arrives; addFile then closes that
 * block, adds the file's body and starts a new block. The finish step adds the closing boundary
 * and measures the total.
 */
#include "Upload/MultipartForm.h"

#include "Upload/UploadHTTPClient.h"

#include <QUuid>

MultipartForm::MultipartForm()
    : boundary_(QStringLiteral("----vistel-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
{
}

QByteArray MultipartForm::contentType() const
{
    return "multipart/form-data; boundary=" + boundary_.toUtf8();
}

void MultipartForm::addField(const QString& name, const QString& value)
{
    pending_ += "--" + boundary_.toUtf8() + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n"
        + value.toUtf8() + "\r\n";
}

void MultipartForm::addFile(
    const QString& name, const QString& fileName, const QString& contentType, const UploadBody& body)
{
    pending_ += "--" + boundary_.toUtf8() + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8()
        + "\"; filename=\"" + fileName.toUtf8() + "\"\r\nContent-Type: " + contentType.toUtf8() + "\r\n\r\n";
    parts_.push_back(UploadBody::fromData(pending_));
    parts_.push_back(body);
    // The line break that ends the file's content opens the next block, since the boundary that
    // follows must start on its own line.
    pending_ = "\r\n";
}

std::vector<UploadBody> MultipartForm::finish(UploadRequest& request) const
{
    // Works on a copy, so the form itself stays unclosed and a second call gives the same body.
    std::vector<UploadBody> parts = parts_;
    parts.push_back(UploadBody::fromData(pending_ + "--" + boundary_.toUtf8() + "--\r\n"));
    qint64 length = 0;
    for (const UploadBody& part : parts) {
        length += part.size();
    }
    request.setHeader("Content-Type", contentType());
    request.setHeader("Content-Length", QByteArray::number(length));
    return parts;
}
