/*
 * Turns images, clipboard content and text into pin windows. The three entry points at the end
 * note the pasteboard's change count, start a read and answer from its callback; images then go
 * through a decoder and come back in a later callback, while text is laid out in the read's own
 * callback. Every route ends in makeWindow or makeTextWindow, which share makePinWindow for
 * creating and registering and present for showing. Size is settled before origin, because
 * centring and clamping depend on the fitted size. The returned pointers do not own their windows.
 */
#include "Pins/PinLauncher.h"

#include "Clipboard/ClipboardImageSource.h"
#include "Clipboard/ClipboardTextSource.h"
#include "Clipboard/FinderSelection.h"
#include "ImageOutput/ImageHelpers.h"
#include "ImageOutput/UntrustedImageBatch.h"
#include "Pins/PinContentView.h"
#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "Pins/TextPinContentView.h"
#include "Pins/TextPinLayout.h"
#include "Platform/BackgroundDelivery.h"
#include "Platform/Pasteboard.h"
#include "Platform/UserDefaults.h"
#include "UI/ToastWindow.h"
#include "UI/WindowShapeMask.h"
#include "UI/X11/X11WindowHints.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

namespace PinLauncher {

namespace {

// Within a run of eight windows each is 28 points further right and down; each new run starts 10
// points along the same way, so its windows do not cover the first run's exactly.
constexpr double cascadeStep = 28;
constexpr double cascadeDiagonalShift = 10;
constexpr int cascadeLength = 8;

void toast(const char* key)
{
    ToastWindow::show(Localizer::string(QString::fromLatin1(key)), nullptr, 1.5);
}

// The greatest pin on a visible frame: 80 points less on each side, but at least 200.
QSizeF fittingBounds(const QRectF& visible)
{
    // A visible frame of 1920 x 1040 allows 1840 x 960. On a frame 250 wide the floor of 200
    // applies instead of 170.
    return QSizeF(std::max(visible.width() - 80, 200.0), std::max(visible.height() - 80, 200.0));
}

QPointF centredOrigin(QSizeF size, const QRectF& visible)
{
    return QPointF(visible.center().x() - size.width() / 2, visible.center().y() - size.height() / 2);
}

// Common first half of both recipes. The window is registered but neither filled nor shown yet:
// the caller sets the content and then calls present. Ownership goes to the manager, so the result
// is a plain pointer that is valid as long as the manager keeps the window.
PinWindow* makePinWindow(QSizeF size, QPointF origin, std::optional<PinSource> source, bool shadow)
{
    PinWindow::Options options;
    options.translucent = X11WindowHints::isCompositingManagerRunning();
    options.acrossDesktops = UserDefaults::standard().boolForKey(QStringLiteral("pinAcrossSpaces"));
    auto window = std::make_unique<PinWindow>(QRectF(origin, size), options);
    // Asking for the id forces the native window into being; before that windowHandle() can be
    // null, and the shadow hint below needs it.
    window->winId();
    // Only a compositing manager draws shadows; tell it which pins want none.
    X11WindowHints::setCompositorShadow(window->windowHandle(), shadow);
    window->pinSource = source;
    // Taken before the move, which empties the unique_ptr.
    PinWindow* raw = window.get();
    PinWindowManager::shared().add(std::move(window));
    return raw;
}

void present(PinWindow* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // Keyboard focus goes to the content, which is why the recipes set the content view before
    // they call this.
    if (QWidget* content = window->contentView()) {
        content->setFocus(Qt::ActiveWindowFocusReason);
    }
}

// Ties pins to the clipboard state they were made from. Windows that are not passed here keep the
// count they were created with.
void rememberSource(const std::vector<PinWindow*>& windows, qint64 changeCount)
{
    for (PinWindow* window : windows) {
        window->sourceChangeCount = changeCount;
    }
}

} // namespace

// The pointer may lie in a gap between screens of different sizes, hence the fallbacks. The result
// is null when there is no screen at all.
QScreen* activeScreen()
{
    const QPoint pointer = QCursor::pos();
    const auto screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        if (screen->geometry().contains(pointer)) {
            return screen;
        }
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        return primary;
    }
    return screens.isEmpty() ? nullptr : screens.first();
}

QSizeF fittedSize(QSizeF size, const QRectF& visible)
{
    // Guards the divisions below; an empty size comes back as it is and callers have to sort it
    // out.
    if (size.width() <= 0 || size.height() <= 0) {
        return size;
    }
    const QSizeF bounds = fittingBounds(visible);
    const double scale = std::min(bounds.width() / size.width(), bounds.height() / size.height());
    // One scale for both sides keeps the aspect: 3680 x 1000 within 1840 x 960 takes min(0.5,
    // 0.96) = 0.5 and becomes 1840 x 500. Rounding down keeps the result within the bounds, but
    // can bring a very thin side to 0.
    if (scale < 1) {
        return QSizeF(std::floor(size.width() * scale), std::floor(size.height() * scale));
    }
    return size;
}

QSizeF fittedCardSize(QSizeF size, const QRectF& visible)
{
    // Shrinking a long card with its aspect would leave a sliver a few
    // characters wide: the width stays and the height is cut.
    return QSizeF(size.width(), std::min(size.height(), std::floor(fittingBounds(visible).height())));
}

QSizeF fittedSize(QSizeF size, QScreen* screen)
{
    return fittedSize(size, YUpGeometry::visibleFrame(screen));
}

QPointF clampedOrigin(QPointF origin, QSizeF size, const QRectF& v)
{
    const double maxX = v.x() + v.width();
    const double maxY = v.y() + v.height();
    // The inner max holds the left and bottom edges, the outer min the right and top ones: in a
    // frame from 0 to 1920 a window 400 wide asked for at 1700 lands at 1520. If the window is
    // wider than the frame, maxX - width falls below v.x, and the max there makes v.x win.
    return QPointF(std::min(std::max(origin.x(), v.x()), std::max(v.x(), maxX - size.width())),
        std::min(std::max(origin.y(), v.y()), std::max(v.y(), maxY - size.height())));
}

QPointF clampedOrigin(QPointF origin, QSizeF size, QScreen* screen)
{
    return clampedOrigin(origin, size, YUpGeometry::visibleFrame(screen));
}

std::vector<QPointF> cascadeOrigins(const std::vector<QSizeF>& sizes, const QRectF& visible)
{
    std::vector<QPointF> origins;
    if (sizes.empty()) {
        return origins;
    }
    // All offsets start from the origin that centres the first window; later windows of another
    // size are not centred themselves.
    const QPointF base = centredOrigin(sizes.front(), visible);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        // Index 1 is offset by 28, index 7 by 196, index 8 by 10 and index 9 by 38. The offset is
        // subtracted from y because down is negative in y-up coordinates.
        const double offset
            = double(i % cascadeLength) * cascadeStep + double(i / cascadeLength) * cascadeDiagonalShift;
        origins.push_back(clampedOrigin(QPointF(base.x() + offset, base.y() - offset), sizes[i], visible));
    }
    return origins;
}

bool shouldUseSystemWindowShadow(const PointImage& image)
{
    // Without a bitmap, alpha channel or pixels there is nothing to sample, and the window keeps
    // its shadow.
    const auto bitmap = ImageHelpers::highestResolutionBitmapRep(image);
    if (!bitmap || !bitmap->hasAlphaChannel()) {
        return true;
    }
    const int w = bitmap->width();
    const int h = bitmap->height();
    if (w < 1 || h < 1) {
        return true;
    }
    // Four corners and four edge midpoints. (w - 1) / 2 stays inside the image even at a width of
    // 1, where several samples fall on the same pixel.
    const int mx = (w - 1) / 2;
    const int my = (h - 1) / 2;
    const std::array<QPoint, 8> samples { QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1),
        QPoint(mx, 0), QPoint(mx, h - 1), QPoint(0, my), QPoint(w - 1, my) };
    for (const QPoint& sample : samples) {
        // Partial transparency counts too: an alpha of 254 at one sample is enough to turn the
        // shadow off.
        if (qAlpha(bitmap->pixel(sample)) != 255) {
            return false;
        }
    }
    return true;
}

// Uses size and origin as given, without fitting or clamping; callers do that first. The history
// hand-off is called after the window is shown, and is skipped when none is installed.
PinWindow* makeWindow(
    const PointImage& image, QSizeF size, QPointF origin, std::optional<PinSource> source, bool saveToHistory)
{
    PinWindow* window = makePinWindow(size, origin, source, shouldUseSystemWindowShadow(image));
    auto* content = new PinContentView(size);
    content->setImage(image);
    content->setPinWindow(window);
    window->setContentView(content);
    present(window);
    if (saveToHistory) {
        if (const auto& add = PinWindowManager::shared().handOffs().addToHistory) {
            add(image);
        }
    }
    return window;
}

// Expects text already cut and prepared for display, with the size measured for that text and
// notice. Text pins always ask for a shadow and are not added to the history here.
PinWindow* makeTextWindow(
    const QString& text, QSizeF size, QPointF origin, std::optional<PinSource> source, TextPinLayout::Notice notice)
{
    PinWindow* window = makePinWindow(size, origin, source, true);
    if (!window->testAttribute(Qt::WA_TranslucentBackground)) {
        // Without a compositing manager the card's round corners are cut out of the window.
        new WindowShapeMask(window, 0, TextPinLayout::cornerRadius);
    }
    auto* content = new TextPinContentView(text, size, notice);
    content->setPinWindow(window);
    window->setContentView(content);
    present(window);
    return window;
}

std::vector<PinWindow*> pin(const std::vector<PointImage>& images, std::optional<PinSource> source)
{
    QScreen* screen = activeScreen();
    const QRectF visible = YUpGeometry::visibleFrame(screen);
    // Points into the caller's vector, which outlives this call, so no image is copied. kept and
    // sizes grow together, and a skipped image leaves no gap in the cascade.
    std::vector<const PointImage*> kept;
    std::vector<QSizeF> sizes;
    for (const PointImage& image : images) {
        QSizeF size = image.pointSize;
        if (size.width() > 0 && size.height() > 0) {
            size = fittedSize(size, visible);
        }
        // Checked again after fitting: an image of 10000 x 1 on a visible frame 1920 wide is
        // scaled by 0.184, its height rounds down to 0 and it is left out.
        if (size.width() > 0 && size.height() > 0) {
            kept.push_back(&image);
            sizes.push_back(size);
        }
    }
    const std::vector<QPointF> origins = cascadeOrigins(sizes, visible);
    std::vector<PinWindow*> windows;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        windows.push_back(makeWindow(*kept[i], sizes[i], origins[i], source, true));
    }
    return windows;
}

PinWindow* pin(const QString& text, std::optional<QPointF> at, std::optional<PinSource> source)
{
    return pin(TextPinLayout::excerpt(text), at, source);
}

PinWindow* pin(const TextPinLayout::Excerpt& excerpt, std::optional<QPointF> at, std::optional<PinSource> source)
{
    // Text with nothing to show makes no window, so callers must expect null.
    const QString preview = TextPinLayout::previewText(excerpt.text);
    if (preview.isEmpty()) {
        return nullptr;
    }
    QScreen* screen = activeScreen();
    const QRectF visible = YUpGeometry::visibleFrame(screen);
    const QSizeF size = fittedCardSize(
        TextPinLayout::size(preview, TextPinLayout::maxWidth(visible.width()), excerpt.notice), visible);
    // A given origin is used unchanged, even if the card then reaches beyond the visible frame.
    const QPointF origin = at ? *at : centredOrigin(size, visible);
    return makeTextWindow(preview, size, origin, source, excerpt.notice);
}

namespace {

// What a read answers: before this returns when the content is at hand,
// otherwise later, and until then the read under way counts as an answer.
bool answerNowOrLater(const std::function<void(std::function<void(bool)>)>& read)
{
    // The value is shared because the callback may run long after this function has returned; a
    // local variable would be gone by then. A callback that ran in time gives its own answer, an
    // empty one counts as true.
    auto answer = std::make_shared<std::optional<bool>>();
    read([answer](bool found) { *answer = found; });
    return answer->value_or(true);
}

// Untrusted: regular image files only, bounded in number and pixels, looked
// at and decoded with limits off the main thread.
void pinImageFiles(const QList<QUrl>& names, qint64 changeCount)
{
    // names is copied into the work, since the list handed to the read callback need not last
    // until the worker runs.
    BackgroundDelivery::run<UntrustedImageBatch::Result>(
        QCoreApplication::instance(),
        [names] { return UntrustedImageBatch::decode(ClipboardImageSource::imageFiles(names)); },
        [changeCount](UntrustedImageBatch::Result decoded) {
            std::vector<PointImage> images;
            for (auto& file : decoded.images) {
                images.push_back(std::move(file.image));
            }
            // Refused files change only the message here: if some images were decoded they are
            // pinned, and the toast then says that there were too many.
            if (images.empty()) {
                toast(decoded.refused > 0 ? "selectedImagePinTooMany" : "selectedImagePinNoImage");
                return;
            }
            rememberSource(pin(images, PinSource::finder), changeCount);
            toast(decoded.refused > 0 ? "selectedImagePinTooMany" : "pinFromFinderHint");
        });
}

// A file or data from outside: decoded off the main thread.
bool pinPendingImage(const ClipboardImageSource::PendingImage& pending, qint64 changeCount)
{
    // False means that there was nothing to decode. True means that decoding has started; it can
    // still fail, and a later toast reports that.
    if (pending.isEmpty()) {
        toast("clipboardImagePinNoImage");
        return false;
    }
    ClipboardImageSource::decodeAsync(
        pending, QCoreApplication::instance(), [changeCount](ClipboardImageSource::DecodedImage decoded) {
            const std::optional<PointImage>& image = decoded.image;
            if (!image) {
                toast(decoded.tooLarge ? "clipboardImagePinTooLarge" : "clipboardImagePinNoImage");
                return;
            }
            // Chosen after decoding, so the pin appears on the screen where the pointer is at that
            // moment, not where it was when the command was given.
            QScreen* screen = activeScreen();
            const QRectF visible = YUpGeometry::visibleFrame(screen);
            const QSizeF size = fittedSize(image->pointSize, visible);
            PinWindow* window = makeWindow(*image, size, centredOrigin(size, visible), PinSource::clipboard, true);
            rememberSource({ window }, changeCount);
            toast("pinFromClipboardHint");
        });
    return true;
}

// Runs to the end before it returns, so its answer comes after the window is made, unlike the
// image routes, whose pins follow later.
bool pinTextRead(const ClipboardTextSource::TextRead& read, qint64 changeCount)
{
    switch (read.status) {
    case ClipboardTextSource::TextRead::Status::noText:
        toast("clipboardTextPinNoText");
        return false;
    case ClipboardTextSource::TextRead::Status::unreadable:
        toast("clipboardTextPinUnreadable");
        return false;
    case ClipboardTextSource::TextRead::Status::text:
        break;
    }
    const TextPinLayout::Excerpt excerpt = TextPinLayout::excerpt(read.prefix, read.arrivedLate);
    // May be null when the text has nothing to show, which the check below allows for.
    PinWindow* window = pin(excerpt, std::nullopt, PinSource::clipboardText);
    // A pin that took only the start of the text leaves the whole of it on
    // the clipboard when it is consumed.
    if (window != nullptr && excerpt.notice == TextPinLayout::Notice::none) {
        rememberSource({ window }, changeCount);
    }
    toast("pinFromClipboardTextHint");
    return true;
}

} // namespace

// Each entry point reads without waiting for the program that copied: what
// it sends comes within bounds, later, on the main thread.
bool pinSelectedImagesIfAvailable()
{
    const Pasteboard& pasteboard = Pasteboard::general();
    // Read before the content is requested: if the clipboard changes while the read is under way,
    // the pin keeps the older count and is not taken for the newer content.
    const qint64 changeCount = pasteboard.changeCount();
    // The outer closure may capture by reference because it is called before answerNowOrLater
    // returns. The inner one can run later and therefore copies changeCount and answer.
    return answerNowOrLater([&](std::function<void(bool)> answer) {
        FinderSelection::readSelectionURLs(
            pasteboard, QCoreApplication::instance(), [changeCount, answer](const QList<QUrl>& names) {
                // Answered before decoding starts, so true means that files were found, not that
                // any of them became a pin.
                answer(!names.isEmpty());
                if (names.isEmpty()) {
                    toast("selectedImagePinNoImage");
                    return;
                }
                pinImageFiles(names, changeCount);
            });
    });
}

bool pinClipboardImageIfAvailable()
{
    const Pasteboard& pasteboard = Pasteboard::general();
    const qint64 changeCount = pasteboard.changeCount();
    return answerNowOrLater([&](std::function<void(bool)> answer) {
        ClipboardImageSource::readPendingImage(pasteboard, QCoreApplication::instance(),
            [changeCount, answer](
                const ClipboardImageSource::PendingImage& pending) { answer(pinPendingImage(pending, changeCount)); });
    });
}

bool pinClipboardTextIfAvailable()
{
    const Pasteboard& pasteboard = Pasteboard::general();
    const qint64 changeCount = pasteboard.changeCount();
    // Laid out on the interface thread: only the start of a long text is
    // read and shown.
    return answerNowOrLater([&](std::function<void(bool)> answer) {
        // readCharacters bounds what is requested, so a huge text does not hold up the interface
        // thread with its layout.
        ClipboardTextSource::readTextPrefix(pasteboard, TextPinLayout::readCharacters, QCoreApplication::instance(),
            [changeCount, answer](
                const ClipboardTextSource::TextRead& read) { answer(pinTextRead(read, changeCount)); });
    });
}

} // namespace PinLauncher
