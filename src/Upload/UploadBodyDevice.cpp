/*
 * Presents several bodies as one seekable stream, walking the parts on each read to find the one
 * that holds offset_.
 */
#include "Upload/UploadBodyDevice.h"

UploadBodyDevice::UploadBodyDevice(std::vector<UploadBody> parts, QObject* parent)
    : QIODevice(parent)
    , parts_(std::move(parts))
{
    for (const UploadBody& part : parts_) {
        size_ += part.size();
    }
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool UploadBodyDevice::seek(qint64 position)
{
    if (position < 0 || position > size_ || !QIODevice::seek(position)) {
        return false;
    }
    offset_ = position;
    return true;
}

qint64 UploadBodyDevice::readData(char* data, qint64 maxLength)
{
    // With parts of 10, 100 and 5 bytes, a read of 50 from offset 8 takes 2 bytes from the first
    // part and 48 from the second, then stops. An error after some bytes returns those bytes; the
    // next read meets it again and gives -1.
    qint64 done = 0;
    qint64 partStart = 0;
    for (const UploadBody& part : parts_) {
        const qint64 partEnd = partStart + part.size();
        if (done < maxLength && offset_ < partEnd) {
            const qint64 n = part.read(offset_ - partStart, data + done, maxLength - done);
            if (n <= 0) {
                // A read error, or the file shrank since the body was made.
                return done > 0 ? done : -1;
            }
            done += n;
            offset_ += n;
            if (offset_ < partEnd) {
                break;
            }
        }
        partStart = partEnd;
    }
    return done;
}
