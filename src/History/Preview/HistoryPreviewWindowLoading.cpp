// Showing the current entry: its content, the title row and the window's size.
#include "History/Preview/HistoryPreviewWindowController.h"

#include "History/Preview/HistoryPreviewActionButton.h"
#include "History/Preview/HistoryPreviewFrameAnimation.h"
#include "History/Preview/HistoryPreviewImageView.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewTitleRow.h"
#include "History/Preview/HistoryPreviewVideoView.h"
#include "History/Preview/HistoryPreviewWindowSizing.h"
#include "History/Preview/TextQRCodeWindowController.h"
#include "History/Store/HistoryTextContent.h"
#include "Recording/Engine/VideoAssetMetadata.h"
#include "Utilities/Localizer.h"

#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>

namespace {

// Cancels before letting go, so that a finish handler still to come sees isCancelled and leaves
// the views alone. An empty optional is left as it is.
template <class T> void cancelTask(std::optional<BackgroundTask<T>>& task)
{
    if (task) {
        task->cancel();
        task.reset();
    }
}

// Goes by the name alone, in upper or lower case: "clip.GIF" counts, while GIF data under another
// suffix is treated as a still picture.
bool isGif(const HistoryEntry& entry)
{
    return QFileInfo(entry.fileURL.path()).suffix().toLower() == QLatin1String("gif");
}

} // namespace

QSizeF HistoryPreviewWindowController::imagePixelSize(const HistoryEntry& entry)
{
    return HistoryPreviewImage::pixelSize(entry.fileURL.toLocalFile());
}

// Expects currentIndex_ to be final and the window's target frame to be set, because the image
// branch decodes to that frame's size.
void HistoryPreviewWindowController::loadCurrentContent()
{
    // The overlay and a running recognition belong to the entry being left, so they go before
    // anything of the new one is shown.
    resetTextRecognition();
    // The text and image handlers capture this number and drop their result when it has moved on.
    // If entry 3 is still decoding under generation 7 when the user steps to entry 4, the counter
    // is 8 and the late picture is ignored.
    const int generation = ++loadGeneration_;
    titlebarPositionLabel_->setText(QStringLiteral("%1 / %2").arg(currentIndex_ + 1).arg(entries_.size()));
    const HistoryEntry& entry = currentEntry();
    switch (entry.kind.type) {
    case HistoryEntryKind::Type::text: {
        // Until the text arrives the view still holds the previous content, so editing stays off;
        // loadCurrentText turns it on again, at once when the text is cached.
        isTextLoaded_ = false;
        if (editButton_) {
            editButton_->setEnabled(false);
        }
        const std::shared_ptr<HistoryTextContent> content = entry.kind.text;
        // An entry without content is shown as an empty text, which also marks it as loaded.
        if (!content) {
            loadCurrentText(QString());
        } else if (const std::optional<QString> cached = content->loadedValue()) {
            loadCurrentText(*cached);
        } else {
            content->load(this, [this, generation](const QString& text) {
                if (loadGeneration_ == generation) {
                    loadCurrentText(text);
                }
            });
        }
        break;
    }
    case HistoryEntryKind::Type::video:
        loadCurrentVideo();
        break;
    case HistoryEntryKind::Type::image:
        loadCurrentImage(generation);
        break;
    default:
        return;
    }
    updateTitlebarFilenameLayout();
}

// The recognition overlay is not among the candidates, so resetTextRecognition must have removed
// it beforehand. That call may show imageView_ again, and this hides it when another view is
// wanted.
void HistoryPreviewWindowController::showOnly(QWidget* view)
{
    for (QWidget* candidate :
        { static_cast<QWidget*>(imageView_), static_cast<QWidget*>(videoView_), static_cast<QWidget*>(textView_) }) {
        candidate->setVisible(candidate == view);
    }
}

// Empties the view, then takes one of two routes: a GIF, or a picture that needs no shrinking, is
// decoded once in full; a larger one appears first as a scaled preview, whose handler starts the
// full decode.
void HistoryPreviewWindowController::loadCurrentImage(int generation)
{
    stopVideoPlayback();
    // Without this the previous picture would stand under the new file name until the decode is
    // done.
    imageView_->setImage({});
    showOnly(imageView_);
    if (ocrButton_) {
        // Recognition stays off until loadFullImage has a picture that could be read; the preview
        // alone does not turn it on.
        ocrButton_->setEnabled(false);
    }
    const HistoryEntry& entry = currentEntry();
    setTitle(entry.fileURL.fileName());
    if (uploadButton_) {
        uploadButton_->setVisible(!entry.cloudURL.has_value());
    }
    cancelImageLoading();
    const QString path = entry.fileURL.toLocalFile();
    const bool gif = isGif(entry);
    const QSize displayPixels = pictureAreaPixels();
    const QSize pixelSize = imagePixelSize(entry).toSize();
    // Equal sizes mean that fitting changes nothing, so a scaled decode first would only be extra
    // work.
    if (gif || HistoryPreviewImage::fittedPixels(pixelSize, displayPixels) == pixelSize) {
        loadFullImage(generation, path, gif, displayPixels);
        return;
    }
    // Decoding a large screenshot whole takes most of a second; a decode
    // straight to the window's size shows it in a fraction of that. The full
    // decode waits for it rather than competing for the same cores.
    imagePreviewTask_ = BackgroundTask<QImage>::start([path, displayPixels](const CancellationToken&) {
        return HistoryPreviewImage::readScaled(path, displayPixels);
    });
    imagePreviewTask_->onFinished(this, [this, generation, path, displayPixels](const BackgroundTask<QImage>& task) {
        if (task.isCancelled() || loadGeneration_ != generation) {
            return;
        }
        imagePreviewTask_.reset();
        // A failed preview is passed over in silence, because the full decode follows in either
        // case and decides what is shown.
        try {
            imageView_->setPreview(task.value());
        } catch (const std::exception&) {
        }
        loadFullImage(generation, path, false, displayPixels);
    });
}

void HistoryPreviewWindowController::loadFullImage(int generation, const QString& path, bool gif, QSize displayPixels)
{
    // The worker gets copies of the path, the flag and the size and never touches the controller,
    // which lives on the window's thread.
    imageTask_ = BackgroundTask<HistoryPreviewImage>::start([path, gif, displayPixels](const CancellationToken&) {
        return HistoryPreviewImage::read(path, gif, displayPixels);
    });
    imageTask_->onFinished(this, [this, generation, gif](const BackgroundTask<HistoryPreviewImage>& task) {
        if (task.isCancelled() || loadGeneration_ != generation) {
            return;
        }
        imageTask_.reset();
        // Stays null when the read throws. The view is then given an empty image and the
        // recognition button remains disabled.
        HistoryPreviewImage image;
        try {
            image = task.value();
        } catch (const std::exception&) {
        }
        // Has to be asked before the next line moves the image away.
        const bool read = !image.isNull();
        imageView_->setImage(std::move(image));
        imageView_->setAnimates(gif);
        if (ocrButton_) {
            ocrButton_->setEnabled(read);
        }
    });
}

void HistoryPreviewWindowController::cancelImageLoading()
{
    cancelTask(imageTask_);
    cancelTask(imagePreviewTask_);
}

// Turns the target frame into device pixels. With a 40-point title row, a frame of 1000 x 740 at a
// ratio of 2 would give 2000 x 1400. Before the window exists the result is an invalid size.
QSize HistoryPreviewWindowController::pictureAreaPixels() const
{
    if (!window_) {
        return {};
    }
    // The window already has, or is on its way to, the size it gets for this
    // entry: the picture fills all of it below the title row.
    const QRect frame = frameAnimation_->targetFrame();
    const QSizeF area(frame.width(), frame.height() - HistoryPreviewTitleRow::height);
    return (area * window_->devicePixelRatioF()).toSize();
}

void HistoryPreviewWindowController::loadCurrentVideo()
{
    // Has to come before the new player is assigned below: the assignment deletes the old one, and
    // the view must have let go of it by then.
    stopVideoPlayback();
    imageView_->setImage({});
    showOnly(videoView_);
    const HistoryEntry& entry = currentEntry();
    setTitle(entry.fileURL.fileName());
    videoPlayer_ = std::make_unique<QMediaPlayer>();
    videoView_->setPlayer(videoPlayer_.get());
    videoPlayer_->setSource(entry.fileURL);
    videoPlayer_->play();
}

// Does nothing without a player, so every loader can call it first. The order matters: the view
// and the video output are detached before the player is destroyed, so neither is left pointing at
// it.
void HistoryPreviewWindowController::stopVideoPlayback()
{
    if (!videoPlayer_) {
        return;
    }
    videoPlayer_->pause();
    videoView_->setPlayer(nullptr);
    videoPlayer_->setVideoOutput(nullptr);
    videoPlayer_.reset();
}

// Reached directly for cached or missing text and from the load callback otherwise, so it does the
// whole switch of views itself.
void HistoryPreviewWindowController::loadCurrentText(const QString& text)
{
    isTextLoaded_ = true;
    if (editButton_) {
        editButton_->setEnabled(true);
    }
    stopVideoPlayback();
    imageView_->setImage({});
    showOnly(textView_);
    textView_->setPlainText(text);
    // Turning undo off empties the undo stack, so that undoing in a later edit cannot go back past
    // the text just loaded.
    textView_->setUndoRedoEnabled(false);
    textView_->setUndoRedoEnabled(true);
    // The view is reused, so cursor and scroll bars go back to the start for each text.
    textView_->moveCursor(QTextCursor::Start);
    textView_->horizontalScrollBar()->setValue(0);
    textView_->verticalScrollBar()->setValue(0);
    setTitle(Localizer::string(QStringLiteral("historyPanelFilterText")));
    if (qrCodeButton_) {
        const bool encodable = TextQRCodeWindowController::canGenerateQRCode(text);
        // The button is also off during editing, but the tip depends on the text alone: it names
        // the action or says that the text is too long.
        qrCodeButton_->setEnabled(encodable && !isEditingText_);
        qrCodeButton_->hoverTip = encodable
            ? Localizer::string(QStringLiteral("historyPreviewConvertToQRCode")) + QStringLiteral(" (Q)")
            : Localizer::string(QStringLiteral("historyPreviewQRCodeTooLong"));
        // Brings a tip that is already on screen in line with the new wording.
        showTipIfHovered(qrCodeButton_);
    }
}

void HistoryPreviewWindowController::move(int delta)
{
    // Browsing on would replace the text in the view and lose what has been typed.
    if (isEditingText_) {
        return;
    }
    const int count = int(entries_.size());
    if (count <= 1) {
        return;
    }
    // The added count keeps the result positive, since % in C++ takes the sign of its left side.
    // With 5 entries, stepping back from 0 gives -1 % 5 = -1, then 4; stepping on from 4 gives 0.
    currentIndex_ = ((currentIndex_ + delta) % count + count) % count;
    // The frame comes first, because loadCurrentContent reads the target frame to choose the
    // decode size; the other way round it would decode for the previous entry's window.
    updateWindowFrame(currentEntry(), placementScreen_, true);
    loadCurrentContent();
}

// Leaves the window as it is whenever no size can be found: no screen, no videoTrack service, an
// unreadable file or a screen area without room.
void HistoryPreviewWindowController::updateWindowFrame(const HistoryEntry& entry, QScreen* screen, bool animated)
{
    // A recording's size still on its way must not resize the window once another entry is being
    // placed.
    if (windowSizingTask_) {
        windowSizingTask_->cancel();
        windowSizingTask_.reset();
    }
    if (!window_) {
        return;
    }
    screen = screenFor(screen);
    if (!screen) {
        return;
    }
    const QRectF visible(screen->availableGeometry());
    switch (entry.kind.type) {
    case HistoryEntryKind::Type::text:
        setWindowFrame(
            HistoryPreviewWindowSizing::centredFrame(
                HistoryPreviewWindowSizing::textContentSize(visible.size()), visible, HistoryPreviewTitleRow::height),
            animated);
        return;
    case HistoryEntryKind::Type::video: {
        if (!services_.videoTrack) {
            return;
        }
        // Copied so that the worker does not reach into services_ from its own thread.
        const auto videoTrack = services_.videoTrack;
        const QString path = entry.fileURL.toLocalFile();
        // The index is captured and not the generation: move calls this before loadCurrentContent
        // raises the counter, so a generation taken here would already be out of date when the
        // task finishes.
        const int index = currentIndex_;
        QPointer<QScreen> target(screen);
        windowSizingTask_ = BackgroundTask<std::optional<VideoTrackInfo>>::start(
            [videoTrack, path](const CancellationToken&) { return videoTrack(path); });
        windowSizingTask_->onFinished(
            this, [this, index, target, animated](const BackgroundTask<std::optional<VideoTrackInfo>>& task) {
                // A size that arrives after browsing on is not this entry's.
                if (task.isCancelled() || currentIndex_ != index || !target) {
                    return;
                }
                windowSizingTask_.reset();
                std::optional<VideoTrackInfo> track;
                try {
                    track = task.value();
                } catch (const std::exception&) {
                }
                if (!track) {
                    return;
                }
                // Set even when no pixel size follows from the track, since the picture's
                // orientation does not depend on the window's size.
                videoView_->setFrameTransform(track->preferredTransform);
                if (const std::optional<QSizeF> size = VideoAssetMetadata::pixelSize(*track)) {
                    applyWindowFrame(*size, target, animated);
                }
            });
        return;
    }
    default: {
        const QSizeF size = imagePixelSize(entry);
        if (size.width() > 0 && size.height() > 0) {
            applyWindowFrame(size, screen, animated);
        }
        return;
    }
    }
}

// Tests window and screen again because a recording's size arrives later, from a finish handler.
void HistoryPreviewWindowController::applyWindowFrame(const QSizeF& pixelSize, QScreen* screen, bool animated)
{
    if (!window_ || !screen) {
        return;
    }
    const QRectF visible(screen->availableGeometry());
    const std::optional<QSizeF> content
        = HistoryPreviewWindowSizing::pictureContentSize(pixelSize, visible, HistoryPreviewTitleRow::height);
    if (!content) {
        return;
    }
    setWindowFrame(
        HistoryPreviewWindowSizing::centredFrame(*content, visible, HistoryPreviewTitleRow::height), animated);
}

void HistoryPreviewWindowController::setWindowFrame(const QRectF& frame, bool animated)
{
    // Centring can give half points; toRect rounds them to the whole numbers a widget's geometry
    // needs.
    frameAnimation_->setFrame(frame.toRect(), animated);
}
