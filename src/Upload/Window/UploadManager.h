#pragma once

#include "Upload/ProviderConfig.h"
#include "Upload/Window/UploadEnvironment.h"
#include "Utilities/PointImage.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class UploadProgressWindow;

// Uploads one image to the default provider: encodes it at the upload
// quality, shows the progress chip, puts the link on the clipboard, records
// the image in the history and tells the outcome in a toast. One upload at a
// time; a call during an upload does nothing. Main thread only.
class UploadManager final : public QObject {
    Q_OBJECT
public:
    using Environment = UploadEnvironment;

    // The process's manager. The first call makes it with
    // UploadEnvironment::standard() unless makeShared came first.
    static UploadManager& shared();
    // Makes the process's manager with this environment (the composition
    // root, or a test); replaces an earlier one.
    static void makeShared(Environment environment);

    explicit UploadManager(Environment environment);
    ~UploadManager() override;

    // The editor's and the history preview's upload action. `on` places the
    // toasts and the chip (the primary screen when null).
    void upload(const PointImage& image, QScreen* on = nullptr);

    bool isInFlight() const { return inFlight_; }
    // The chip of the running upload, if any.
    UploadProgressWindow* progressWindow() const;

    // The clipboard text for a link.
    static QString linkText(const QUrl& url, bool markdown);

private:
    // Encodes and uploads with the configuration read for this upload.
    void start(const PointImage& image, QScreen* on, UploadProviderKind providerKind, ProviderConfig config);
    void toast(const QString& message, QScreen* screen, double durationS);

    Environment environment_;
    bool inFlight_ = false;
    QPointer<UploadProgressWindow> progressWindow_;
};
