/*
 * Lets the user pick a colour from still pictures of the displays. show() starts a capture whose
 * events are passed to the main run loop; each image is stored in snapshots_ and gets its own
 * panel, while one loupe serves them all. An application-wide event filter then turns clicks,
 * Escape and pointer moves into a result or a loupe refresh. finish() reports the result through
 * the completion, while close() ends the session silently. finished_ is never set back to false,
 * so one sampler serves one session.
 */
#include "Capture/Overlay/FrozenScreenColorSampler.h"

#include "Capture/Overlay/MagnifierLensPanelSampler.h"
#include "Capture/Overlay/MagnifierLensPanelWindow.h"
#include "Capture/Screen/ScreenSnapshotProviding.h"
#include "UI/FloatingWindowStack.h"
#include "UI/YUpGeometry.h"
#include "Utilities/MainRunLoopScheduler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {

// One display's frozen picture.
class FrozenScreenPanel final : public QWidget {
public:
    FrozenScreenPanel(QScreen* screen, QImage image)
        : image_(std::move(image))
    {
        FloatingWindowStack::shared().configure(this,
            FloatingWindowOptions { FloatingWindowLevel::overlayPanel, FloatingWindowOptions::Mouse::accepted,
                FloatingWindowOptions::Keyboard::accepted });
        setGeometry(screen->geometry());
        setCursor(Qt::CrossCursor);
        // Without tracking, Qt sends moves only while a button is held, and the loupe would not
        // follow a plain hover.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The picture is stretched to the widget, so a snapshot with more pixels than the display
        // has points still covers it exactly.
        painter.drawImage(rect(), image_);
    }

private:
    QImage image_;
};

} // namespace

FrozenScreenColorSampler::FrozenScreenColorSampler(
    ScreenSnapshotProviding& provider, OverlayScreens::DisplayIDOf displayIDOf)
    : provider_(provider)
    , displayIDOf_(std::move(displayIDOf))
{
}

FrozenScreenColorSampler::~FrozenScreenColorSampler()
{
    finished_ = true;
    close();
}

void FrozenScreenColorSampler::show(Completion completion)
{
    completion_ = std::move(completion);
    qApp->installEventFilter(this);
    // The scheduled call may run after this sampler is deleted; the weak pointer then turns it
    // into nothing.
    QPointer<FrozenScreenColorSampler> weak(this);
    cancelCapture_ = provider_.capture(
        OverlayScreens::snapshotTargets(displayIDOf_), {}, [weak](const ScreenSnapshotEvent& event) {
            MainRunLoopScheduler::perform([weak, event] {
                if (weak) {
                    weak->handleSnapshotEvent(event);
                }
            });
        });
}

void FrozenScreenColorSampler::handleSnapshotEvent(const ScreenSnapshotEvent& event)
{
    // Events already queued when the user picked or gave up still arrive here, and must not open
    // new panels.
    if (finished_) {
        return;
    }
    if (event.kind == ScreenSnapshotEvent::Kind::finished) {
        // The capture is over, so close() must find nothing left to cancel.
        cancelCapture_ = nullptr;
        if (snapshots_.empty()) {
            // Nothing could be frozen: nothing to pick from.
            finish(std::nullopt);
        }
        return;
    }
    // Other kinds of event are passed over; whether there is anything to pick from is decided when
    // the capture finishes.
    if (event.kind != ScreenSnapshotEvent::Kind::image) {
        return;
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (displayIDOf_(screen) == event.displayID) {
            const PointImage snapshot(event.image, QSizeF(screen->geometry().size()));
            // Stored before the panel appears, because showPanel() ends in refreshLoupe(), which
            // looks the snapshot up here.
            snapshots_[event.displayID] = snapshot;
            showPanel(screen, snapshot);
        }
    }
}

void FrozenScreenColorSampler::showPanel(QScreen* screen, const PointImage& snapshot)
{
    // The panel has no parent, so close() has to delete it. The list holds weak pointers and owns
    // nothing.
    auto* panel = new FrozenScreenPanel(screen, snapshot.pixels);
    panels_.emplace_back(panel);
    FloatingWindowStack::shared().orderFront(panel);
    if (!loupe_) {
        // Its own keys are Escape and clicks: none of the overlay's hints.
        loupe_ = new MagnifierLensPanelWindow(nullptr, MagnifierLensPanelWindow::Hints::none);
        loupe_->startTracking();
    }
    // The new panel has just gone to the front and would cover a loupe made for an earlier
    // display.
    FloatingWindowStack::shared().orderFront(loupe_);
    // Escape needs a focused widget. The first panel takes the focus whatever its display, and the
    // one under the pointer takes it over when it comes.
    if (panel->screen() == OverlayScreens::screenUnderPointer() || panels_.size() == 1) {
        panel->activateWindow();
        panel->setFocus();
    }
    refreshLoupe();
}

std::optional<QColor> FrozenScreenColorSampler::colorAt(QPointF screenPoint) const
{
    for (QScreen* screen : QGuiApplication::screens()) {
        const std::optional<quint32> id = displayIDOf_(screen);
        const auto snapshot = id ? snapshots_.find(*id) : snapshots_.end();
        if (snapshot == snapshots_.end()) {
            continue;
        }
        const QRectF frame = YUpGeometry::screenFrame(screen);
        // QRectF counts its edges as inside, so a point on the border of two displays fits both;
        // the first one that yields a sample wins.
        if (!frame.contains(screenPoint)) {
            continue;
        }
        const QImage& image = snapshot->second.pixels;
        const QPointF pixel
            = MagnifierLensPanelSampler::pixelCoordinate(screenPoint, frame, QSizeF(image.width(), image.height()));
        if (const auto sample = MagnifierLensPanelSampler::sample(image, pixel)) {
            return QColor(sample->r, sample->g, sample->b);
        }
    }
    return std::nullopt;
}

void FrozenScreenColorSampler::refreshLoupe()
{
    if (!loupe_) {
        return;
    }
    const QPointF pointer = YUpGeometry::pointerLocation();
    MagnifierLensPanelView* view = loupe_->lensView();
    QScreen* screen = OverlayScreens::screenUnderPointer(OverlayScreens::Edges::inclusive);
    const std::optional<quint32> id = screen ? displayIDOf_(screen) : std::nullopt;
    const auto snapshot = id ? snapshots_.find(*id) : snapshots_.end();
    if (snapshot == snapshots_.end()) {
        view->currentSample.reset();
        view->snapshot = QImage();
    } else {
        const QRectF frame = YUpGeometry::screenFrame(screen);
        const QImage& image = snapshot->second.pixels;
        const QPointF pixel
            = MagnifierLensPanelSampler::pixelCoordinate(pointer, frame, QSizeF(image.width(), image.height()));
        // A pixel that cannot be read becomes black instead of an empty sample, so the loupe keeps
        // its coordinate and colour rows.
        view->currentSample = MagnifierLensPanelSampler::sample(image, pixel).value_or(MagnifierSample {});
        view->currentPixelPoint = pixel;
        view->mouseLocation = pointer;
        view->snapshot = image;
        view->screenFrame = frame;
    }
    view->update();
    loupe_->updatePosition();
}

bool FrozenScreenColorSampler::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application also sees events sent to QWindow objects. Letting those pass
    // keeps one click or key from being handled before it reaches its widget.
    if (finished_ || !watched->isWidgetType()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            finish(std::nullopt);
            return true;
        }
        return false;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            finish(std::nullopt);
            return true;
        }
        // Before the first panel is up, or where no display is frozen, a left click picks nothing:
        // it goes on to its widget and the sampler stays open.
        if (mouse->button() == Qt::LeftButton && !panels_.empty()) {
            const std::optional<QColor> color = colorAt(YUpGeometry::globalToScreen(mouse->globalPosition()));
            if (color) {
                finish(color);
                return true;
            }
        }
        return false;
    }
    case QEvent::MouseMove:
        refreshLoupe();
        return false;
    default:
        return false;
    }
}

void FrozenScreenColorSampler::finish(std::optional<QColor> color)
{
    if (finished_) {
        return;
    }
    // close() clears completion_, so a copy is taken first. It is called last, when the panels are
    // hidden and no member is needed any more, so the receiver may delete the sampler from it.
    const Completion completion = completion_;
    close();
    if (completion) {
        completion(color);
    }
}

void FrozenScreenColorSampler::close()
{
    finished_ = true;
    completion_ = nullptr;
    qApp->removeEventFilter(this);
    if (cancelCapture_) {
        // Moved out before the call, so a close() entered again from the cancel function finds
        // nothing to cancel.
        const auto cancelCapture = std::move(cancelCapture_);
        cancelCapture_ = nullptr;
        cancelCapture();
    }
    for (const auto& panel : panels_) {
        if (panel) {
            panel->hide();
            // Deletion waits for the event loop, since close() can run while this very panel's
            // click or key is still being delivered.
            panel->deleteLater();
        }
    }
    panels_.clear();
    if (loupe_) {
        loupe_->stopTracking();
        loupe_->hide();
        loupe_->deleteLater();
        loupe_ = nullptr;
    }
}
