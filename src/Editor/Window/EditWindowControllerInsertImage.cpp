/*
 * Inserts a picture from the clipboard or from a file onto the canvas. A toolbar menu offers both
 * sources; each is read and decoded asynchronously and ends in insertDecodedImage. The two share
 * insertImageGeneration_: each request raises it, and a result carrying an older number is
 * dropped, so the latest request wins.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Clipboard/ClipboardImageSource.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/ClosureMenuItem.h"
#include "Editor/Window/HostedFileDialog.h"
#include "Editor/Window/ToolbarView.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/BackgroundTask.h"
#include "UI/ToastWindow.h"
#include "Utilities/Localizer.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMenu>

namespace {

constexpr double kInfoToastS = 1.5;

// Every image type the decoder takes, for the file dialog's filter.
QString imageNameFilter()
{
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        // Formats png and jpg give "Images (*.png *.jpg)", the form in which the file dialog
        // expects its patterns.
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    }
    return QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')));
}

// The picture in a file picked by the user, at one point per pixel; nothing
// for anything but a regular file holding a whole image within the limits.
std::optional<PointImage> loadInsertedImage(const QString& path)
{
    const auto bytes = UntrustedImageInput::readRegularFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    auto image = UntrustedImageInput::decodeImage(*bytes);
    // An image without pixels is treated like a failed decode, so the canvas does not receive an
    // empty one.
    if (!image || image->pixels.width() < 1 || image->pixels.height() < 1) {
        return std::nullopt;
    }
    return image;
}

} // namespace

void EditWindowController::showInsertImageMenu()
{
    if (canvas_ != nullptr) {
        canvas_->commitActiveTextEditing();
    }
    auto* menu = new QMenu(host());
    // The menu deletes itself on closing, so nobody has to keep the pointer. Its entries reach the
    // controller through the QPointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("vistel.editor.insertImageMenu"));
    QPointer<EditWindowController> self(this);
    menu->addAction(new ClosureMenuItem(
        Localizer::string(QStringLiteral("insertImageFromClipboard")), QString(),
        [self] {
            if (self) {
                self->insertImageFromClipboard();
            }
        },
        menu));
    menu->addAction(new ClosureMenuItem(
        Localizer::string(QStringLiteral("insertImageFromFile")), QString(),
        [self] {
            if (self) {
                self->insertImageFromFile();
            }
        },
        menu));
    popUpToolbarMenu(menu, ToolbarItemID::insertImage);
}

void EditWindowController::popUpToolbarMenu(QMenu* menu, ToolbarItemID item)
{
    QWidget* anchor = nullptr;
    for (ToolbarView* strip : toolbars()) {
        // The assignment inside the condition is intended: the first strip that has a view for the
        // item provides the anchor.
        if ((anchor = strip->view(item)) != nullptr) {
            break;
        }
    }
    // A chosen entry decides itself where the keyboard goes (a file dialog
    // keeps it); a menu dismissed without a choice gives it back, once gone.
    auto chosen = std::make_shared<bool>(false);
    // Shared by two lambdas that run after this method has returned, hence the shared pointer.
    connect(menu, &QMenu::triggered, this, [chosen] { *chosen = true; });
    // Queued, because a menu can announce its hiding before it reports the chosen entry. Run
    // directly, the check could find the flag still false and take the keyboard away from a file
    // dialog.
    connect(
        menu, &QMenu::aboutToHide, this,
        [this, chosen] {
            if (!*chosen) {
                bringEditorToFront();
            }
        },
        Qt::QueuedConnection);
    SelectionView* view = host();
    // The cursor position is the last resort. Preferred is a spot 4 pixels below the button, then
    // the centre of the host view.
    QPoint at = QCursor::pos();
    if (anchor != nullptr) {
        at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    } else if (view != nullptr) {
        at = view->mapToGlobal(view->rect().center());
    }
    menu->popup(at);
}

void EditWindowController::insertImageFromClipboard()
{
    // A later request replaces one still reading or decoding.
    const int generation = ++insertImageGeneration_;
    QPointer<EditWindowController> self(this);
    // Read without waiting for the program that copied; data from outside is
    // decoded with limits, off the main thread.
    ClipboardImageSource::readPendingImage(
        Pasteboard::general(), this, [self, generation](const ClipboardImageSource::PendingImage& pending) {
            // Checked after each asynchronous step. If request 1 is still reading when request 2
            // starts, the counter stands at 2 and the first result is discarded without a message.
            if (!self || self->insertImageGeneration_ != generation) {
                return;
            }
            if (pending.isEmpty()) {
                ToastWindow::show(
                    Localizer::string(QStringLiteral("insertImageNoClipboardImage")), self->setup_.screen, kInfoToastS);
                self->bringEditorToFront();
                return;
            }
            ClipboardImageSource::decodeAsync(
                pending, self, [self, generation](ClipboardImageSource::DecodedImage decoded) {
                    if (!self || self->insertImageGeneration_ != generation) {
                        return;
                    }
                    // After the message the flow continues with an empty image, for which
                    // insertDecodedImage just brings the editor back to the front.
                    if (!decoded.image) {
                        const char* key = decoded.tooLarge ? "insertImageTooLarge" : "insertImageNoClipboardImage";
                        ToastWindow::show(
                            Localizer::string(QString::fromLatin1(key)), self->setup_.screen, kInfoToastS);
                    }
                    self->insertDecodedImage(decoded.image);
                });
        });
}

void EditWindowController::insertImageFromFile()
{
    SelectionView* view = host();
    // One dialog at a time: insertImageDialog_ stays set until the dialog finishes.
    if (view == nullptr || insertImageDialog_ != nullptr) {
        return;
    }
    if (canvas_ != nullptr) {
        canvas_->commitActiveTextEditing();
    }
    QFileDialog* dialog = HostedFileDialog::make(view, QStringLiteral("vistel.editor.insertImageDialog"));
    dialog->setWindowTitle(Localizer::string(QStringLiteral("insertImageChooseFile")));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(imageNameFilter());
    insertImageDialog_ = dialog;
    QPointer<EditWindowController> self(this);
    connect(dialog, &QDialog::finished, this, [self, dialog](int result) {
        const QStringList chosen = dialog->selectedFiles();
        // The dialog is still emitting its signal here, so its deletion is postponed; the chosen
        // files have been read before.
        dialog->deleteLater();
        if (!self) {
            return;
        }
        // Cleared on acceptance and on cancel alike, otherwise the check above would block the
        // next request.
        self->insertImageDialog_.clear();
        if (result != QDialog::Accepted || chosen.isEmpty()) {
            self->bringEditorToFront();
            return;
        }
        self->insertImageFile(chosen.first());
    });
    HostedFileDialog::show(*dialog);
}

// Loads the file in a background task. The task gets its own copy of the path and no access to the
// controller, which is touched again only in onFinished.
void EditWindowController::insertImageFile(const QString& path)
{
    using Loading = BackgroundTask<std::optional<PointImage>>;
    const int generation = ++insertImageGeneration_;
    QPointer<EditWindowController> self(this);
    Loading::start([path](const CancellationToken&) {
        return loadInsertedImage(path);
    }).onFinished(this, [self, generation](const Loading& task) {
        if (self && self->insertImageGeneration_ == generation) {
            self->insertDecodedImage(task.value());
        }
    });
}

// Common end of both sources. Without an image it inserts nothing but still returns the keyboard
// to the editor.
void EditWindowController::insertDecodedImage(const std::optional<PointImage>& image)
{
    if (image) {
        // The active tool is switched off before the insertion, so the picture arrives with no
        // drawing tool selected.
        selectTool(EditTool::none);
        if (canvas_ != nullptr) {
            canvas_->insertImage(*image);
        }
    }
    bringEditorToFront();
}
