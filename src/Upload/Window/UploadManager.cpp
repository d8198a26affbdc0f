/*
 * Takes one image from request to shared link in three asynchronous steps: reading the provider's
 * configuration, encoding the image, and sending the bytes. Each step starts in the callback of
 * the one before. inFlight_ is set ahead of the first step and cleared on every exit from the
 * later ones, so it blocks new requests across the whole chain. The screen travels through the
 * callbacks as a QPointer, since it can be disconnected while a step runs. Clipboard, history and
 * toasts are reached only through the environment.
 */
#include "Upload/Window/UploadManager.h"

#include "ImageOutput/ImageOutputEncoder.h"
#include "Platform/MainThread.h"
#include "Upload/ProviderConfigStore.h"
#include "Upload/UploaderProtocol.h"
#include "Upload/Window/UploadProgressWindow.h"
#include "Utilities/Defaults.h"
#include "Utilities/FilenameTemplate.h"
#include "Utilities/Localizer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QScreen>

namespace {

// The pointer starts out empty, which is how shared() tells that makeShared has not run yet.
std::unique_ptr<UploadManager>& sharedInstance()
{
    static std::unique_ptr<UploadManager> instance;
    return instance;
}

constexpr double shortToastS = 1.5;
constexpr double failureToastS = 3;
// The compressing toast stays until another replaces it or encoding ends.
constexpr double compressingToastS = 600;

} // namespace

UploadManager& UploadManager::shared()
{
    if (!sharedInstance()) {
        makeShared(UploadEnvironment::standard());
    }
    return *sharedInstance();
}

void UploadManager::makeShared(Environment environment)
{
    // The new manager is built before the assignment destroys the old one. A reference taken from
    // shared() earlier must not be used after this.
    sharedInstance() = std::make_unique<UploadManager>(std::move(environment));
}

UploadManager::UploadManager(Environment environment)
    : environment_(std::move(environment))
{
    // The shared manager outlives the application object; its chip must not.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Deleting through the QPointer does nothing when no chip is up, and it nulls the pointer,
        // so later progress calls and the destructor find no chip.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { delete progressWindow_.data(); });
    }
}

UploadManager::~UploadManager()
{
    // The chip is a top-level widget without a parent, so a manager destroyed during an upload has
    // to dispose of it itself.
    if (progressWindow_) {
        progressWindow_->deleteLater();
    }
}

UploadProgressWindow* UploadManager::progressWindow() const
{
    return progressWindow_.data();
}

QString UploadManager::linkText(const QUrl& url, bool markdown)
{
    // Full encoding keeps the link in one piece: a path ending in "a b.png" comes out as
    // "a%20b.png", and in Markdown as "![](...a%20b.png)".
    const QString link = url.toString(QUrl::FullyEncoded);
    return markdown ? QStringLiteral("![](") + link + u')' : link;
}

void UploadManager::toast(const QString& message, QScreen* screen, double durationS)
{
    environment_.showToast(message, screen, durationS);
}

void UploadManager::upload(const PointImage& image, QScreen* on)
{
    MainThread::check("UploadManager::upload");
    if (inFlight_) {
        return;
    }
    // Checked before inFlight_ is set, so this exit has no state to undo.
    if (!ProviderConfigStore::defaultUploadProviderKind()) {
        toast(Localizer::string(QStringLiteral("uploadNoProvider")), on, shortToastS);
        return;
    }
    // Set before the asynchronous read, so a second request made while the secrets are still being
    // fetched is already turned away.
    inFlight_ = true;
    // The secrets come from the keyring, which may be slow to answer.
    const QPointer<QScreen> screen = on;
    ProviderConfigStore::defaultReadyForUploadAsync(
        this, [this, image, screen](std::variant<ProviderConfigStore::UploadTarget, QString> ready) {
            // The result holds either a target or a message to show. The message path must clear
            // inFlight_, or every later upload would return at the check above.
            if (const auto* message = std::get_if<QString>(&ready)) {
                inFlight_ = false;
                toast(*message, screen, shortToastS);
                return;
            }
            auto& target = std::get<ProviderConfigStore::UploadTarget>(ready);
            start(image, screen, target.kind, std::move(target.config));
        });
}

// The configuration is held by value and copied into the callbacks, so a settings change during
// the upload does not affect the one under way.
void UploadManager::start(const PointImage& image, QScreen* on, UploadProviderKind providerKind, ProviderConfig config)
{
    const ScreenshotImageQuality quality = Defaults::screenshotQuality(Defaults::screenshotUploadQualityKey);
    const bool compressed = quality == ScreenshotImageQuality::compressed;
    if (compressed) {
        toast(Localizer::string(QStringLiteral("screenshotQualityCompressingUpload")), on, compressingToastS);
    }
    const QPointer<QScreen> screen = on;
    ImageOutputEncoder::encodeAsync(image, quality, this,
        [this, image, screen, config, providerKind, compressed](ImageOutputEncoder::Result<EncodedImageOutput> result) {
            // Dismissed before the outcome is handled; in the other order this call could take
            // down the failure toast instead.
            if (compressed) {
                environment_.dismissToast();
            }
            const auto* output = std::get_if<EncodedImageOutput>(&result);
            if (!output) {
                inFlight_ = false;
                // The image still enters the history, without a link, so a failed encoding does
                // not lose it.
                environment_.addToHistory(image, std::nullopt);
                toast(Localizer::string(QStringLiteral("screenshotCompressionFailed")), screen, failureToastS);
                return;
            }
            const QString fileName = FilenameTemplate::imageFileName(
                output->fileExtension, output->pixelSize, QDateTime::currentDateTime(), true);
            auto* chip = new UploadProgressWindow(UploadProviderKinds::displayName(providerKind));
            chip->show(screen);
            progressWindow_ = chip;
            // The uploader's callbacks capture this pointer and test it, so they do nothing to a
            // manager that was destroyed in the meantime.
            const QPointer<UploadManager> self = this;
            UploadProviderKinds::uploaderType(providerKind)
                .upload(
                    UploadBody::fromData(output->data), fileName, output->contentType, config,
                    [self](double fraction) {
                        if (self && self->progressWindow_) {
                            self->progressWindow_->setProgress(fraction);
                        }
                    },
                    [self, image, screen, config](UploaderProtocol::Result outcome) {
                        // Runs before any part of the outcome reaches the clipboard, the history
                        // or a toast, using the same configuration the upload was made with.
                        const UploaderProtocol::Result uploaded
                            = UploaderProtocol::withoutCredentials(std::move(outcome), config);
                        if (!self) {
                            return;
                        }
                        // Cleared ahead of the environment's functions, so an upload requested
                        // from inside one of them is accepted.
                        self->inFlight_ = false;
                        if (self->progressWindow_) {
                            self->progressWindow_->dismiss();
                            // The chip may live on while it fades out. Dropping the pointer now
                            // makes progressWindow() report none and keeps late progress away from
                            // it.
                            self->progressWindow_ = nullptr;
                        }
                        if (const auto* url = std::get_if<QUrl>(&uploaded)) {
                            // Read when the upload ends, so a change of this setting during the
                            // upload still counts. One value picks both the clipboard text and the
                            // toast, which keeps them in agreement.
                            const bool markdown = ProviderConfigStore::copyAsMarkdown();
                            self->environment_.copyText(linkText(*url, markdown));
                            self->environment_.addToHistory(image, *url);
                            self->toast(Localizer::string(markdown ? QStringLiteral("uploadCopiedMarkdown")
                                                                   : QStringLiteral("uploadCopied")),
                                screen, shortToastS);
                            return;
                        }
                        self->environment_.addToHistory(image, std::nullopt);
                        self->toast(Localizer::string(QStringLiteral("uploadFailedPrefix")) + u' '
                                + std::get<UploadError>(uploaded).description(),
                            screen, shortToastS);
                    });
        });
}
