/*
 * Shows a small window with a spinner while one shared image is copied and handed to the main
 * program. The first show event starts the work: the candidate is chosen on the main thread,
 * copied on a serial queue, and the result is posted back to the main thread. Success emits
 * `finished` at once, while a failure first stays readable for a while. `exitCode_` is empty until
 * the outcome is known, and the input handlers use it to tell whether the window may be dismissed.
 */
#include "ShareExtension/ShareViewController.h"

#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"
#include "ShareExtension/ShareHandoff.h"
#include "UI/BusySpinner.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const QString logPrefix = QStringLiteral("vistel share extension: ");

} // namespace

ShareViewController::ShareViewController(QStringList arguments, Handover handover, QWidget* parent)
    : QWidget(parent)
    , arguments_(std::move(arguments))
    , handover_(std::move(handover))
    , progressIndicator_(new BusySpinner(this))
    , statusLabel_(new QLabel(QStringLiteral("Opening vistel"), this))
    , fileQueue_(std::make_unique<SerialQueue>(QStringLiteral("local.morvek.vistel.share.files")))
{
    setWindowTitle(QStringLiteral("vistel"));
    setFixedSize(320, 112);
    progressIndicator_->setFixedSize(32, 32);
    // A failure stops the spinner; the line stays where it was.
    QSizePolicy keepPlace = progressIndicator_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    progressIndicator_->setSizePolicy(keepPlace);
    QFont font = statusLabel_->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    statusLabel_->setFont(font);
    statusLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    statusLabel_->setWordWrap(true);
    statusLabel_->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 8);
    layout->setSpacing(16);
    layout->addWidget(progressIndicator_, 0, Qt::AlignHCenter);
    layout->addWidget(statusLabel_, 1);
    progressIndicator_->start();
}

ShareViewController::~ShareViewController() = default;

QString ShareViewController::statusText() const
{
    return statusLabel_->text();
}

bool ShareViewController::isSpinning() const
{
    return progressIndicator_->isSpinning();
}

void ShareViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, for instance after being hidden; the exchange lets
    // only the first time start the copy.
    if (!std::exchange(didStartProcessing_, true)) {
        processFirstSharedImage();
    }
}

void ShareViewController::keyPressEvent(QKeyEvent* event)
{
    // Before there is an outcome, keys go to the base class and cannot end the work. After a
    // failure, any key closes without waiting for the timer.
    if (exitCode_) {
        emit finished(*exitCode_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShareViewController::mousePressEvent(QMouseEvent* event)
{
    if (exitCode_) {
        emit finished(*exitCode_);
        return;
    }
    QWidget::mousePressEvent(event);
}

void ShareViewController::processFirstSharedImage()
{
    const auto candidate = ShareHandoff::firstImageCandidate(arguments_);
    if (!candidate) {
        fail(QStringLiteral("No image found"));
        return;
    }
    // An unset callback counts as having no folder. The job below then reports that as a copy
    // error, so both cases share one path to the log and the window.
    const auto folder = handover_.handoffDirectory ? handover_.handoffDirectory() : std::nullopt;
    const MainThread::Delivery delivery(this);
    // Reading and decoding a large image must not freeze the window.
    fileQueue_->async([this, delivery, source = *candidate, folder] {
        // The job works on its own copies of the source and folder and leaves the widgets alone,
        // as these may only be used on the main thread.
        ShareHandoff::CopyResult copy;
        if (folder) {
            copy = ShareHandoff::copyImageFileToHandoffDirectory(source, *folder);
        } else {
            copy.error = QStringLiteral("no private hand-off folder");
        }
        delivery.post([this, copy] {
            // A file that is no image has no error text, so it is shown to the user but not
            // logged.
            if (!copy.error.isEmpty() && handover_.log) {
                handover_.log(logPrefix + QStringLiteral("failed to copy image file: ") + copy.error);
            }
            if (!copy.path) {
                fail(QStringLiteral("Unable to read image"));
                return;
            }
            openContainingApp(*copy.path);
        });
    });
}

void ShareViewController::openContainingApp(const QString& file)
{
    // A running instance is asked first and gets the bare path. Only if it does not take the file,
    // or no such callback is set, is the program launched with the link.
    if (handover_.notifyRunningInstance && handover_.notifyRunningInstance(file)) {
        finish(0);
        return;
    }
    const bool launched = handover_.launchContainingApplication
        && handover_.launchContainingApplication(ShareHandoff::handoffURL(file));
    if (!launched) {
        if (handover_.log) {
            handover_.log(logPrefix + QStringLiteral("failed to launch containing app"));
        }
        fail(QStringLiteral("Unable to open vistel"));
        return;
    }
    finish(0);
}

// Leaves the window open with the message, in contrast to `finish`. The exit code is set before
// the timer starts, so a key or click can dismiss the window meanwhile.
void ShareViewController::fail(const QString& message)
{
    progressIndicator_->stop();
    statusLabel_->setText(message);
    std::fprintf(stderr, "vistel-share: %s\n", message.toUtf8().constData());
    std::fflush(stderr);
    exitCode_ = 1;
    // With `this` as context, the timer's callback is dropped if the window is destroyed first.
    QTimer::singleShot(failureDisplayMs, this, [this] { emit finished(1); });
}

void ShareViewController::finish(int exitCode)
{
    exitCode_ = exitCode;
    emit finished(exitCode);
}
