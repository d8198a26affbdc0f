#pragma once

#include "Upload/UploadBody.h"

#include <QIODevice>

#include <vector>

// Bodies read one after the other as one random-access device, so that the
// network layer streams a form around a file without copying the file.
class UploadBodyDevice final : public QIODevice {
    Q_OBJECT
public:
    explicit UploadBodyDevice(std::vector<UploadBody> parts, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }
    bool seek(qint64 position) override;

protected:
    qint64 readData(char* data, qint64 maxLength) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::vector<UploadBody> parts_;
    qint64 size_ = 0;
    qint64 offset_ = 0;
};
