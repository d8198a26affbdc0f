/*
 * Implements a display-sized window that remembers which screen geometry and scale it was prepared
 * for and which it has already been presented on. prepareSurface issues a token, and
 * markSurfacePresented accepts only the newest one for an unchanged screen, so a late report from
 * an earlier preparation has no effect. Between uses, park hides the panel and releases its
 * content view, which leaves the window itself ready for another round.
 */
#include "Capture/Overlay/OverlayPanel.h"

#include "UI/FloatingWindowStack.h"

#include <QBackingStore>
#include <QPainter>
#include <QScreen>
#include <QWindow>

OverlayPanel::SurfaceSignature OverlayPanel::SurfaceSignature::of(const QScreen* screen)
{
    return SurfaceSignature { QRectF(screen->geometry()), screen->devicePixelRatio() };
}

OverlayPanel::OverlayPanel()
    : QWidget(nullptr)
{
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::overlayPanel, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::accepted });
}

quint64 OverlayPanel::prepareSurface(const QScreen* screen)
{
    const SurfaceSignature signature = SurfaceSignature::of(screen);
    // Preparing again for the same frame and scale keeps presentedSurface_, so a reused panel
    // still counts as presented. A change in either one clears it.
    if (!configuredSurface_ || *configuredSurface_ != signature) {
        presentedSurface_.reset();
    }
    ++surfacePresentationToken_;
    setGeometry(screen->geometry());
    setFixedSize(screen->geometry().size());
    if (contentView_) {
        contentView_->setGeometry(rect());
    }
    configuredSurface_ = signature;
    return surfacePresentationToken_;
}

bool OverlayPanel::markSurfacePresented(const QScreen* screen, quint64 presentationToken)
{
    // The screen is read afresh, so a scale that went from 1 to 2 since prepareSurface is refused
    // even with the current token.
    if (presentationToken != surfacePresentationToken_ || !configuredSurface_
        || *configuredSurface_ != SurfaceSignature::of(screen)) {
        return false;
    }
    presentedSurface_ = SurfaceSignature::of(screen);
    return true;
}

void OverlayPanel::invalidateSurface()
{
    // configuredSurface_ stays, so windowWillResize still answers with the display's size.
    ++surfacePresentationToken_;
    presentedSurface_.reset();
}

QSize OverlayPanel::windowWillResize(QSize proposed) const
{
    return configuredSurface_ ? configuredSurface_->frame.size().toSize() : proposed;
}

void OverlayPanel::applyWarmupAppearance()
{
    FloatingWindowStack::shared().setMouse(this, FloatingWindowOptions::Mouse::ignored);
    setMouseTracking(false);
}

void OverlayPanel::setContentView(QWidget* view)
{
    if (view == contentView_) {
        return;
    }
    dropContentView();
    contentView_ = view;
    if (view) {
        view->setParent(this);
        view->setGeometry(rect());
        view->show();
    }
}

void OverlayPanel::dropContentView()
{
    if (QWidget* view = contentView_.data()) {
        // Cleared before hide, so code that runs during hiding already sees no content view.
        contentView_ = nullptr;
        view->hide();
        // Deleted once control is back in the event loop: park may be called
        // from inside the view's own event handler.
        view->deleteLater();
    }
}

void OverlayPanel::park()
{
    if (QWidget* focus = focusWidget()) {
        focus->clearFocus();
    }
    FloatingWindowStack::shared().orderOut(this);
    dropContentView();
    FloatingWindowStack::shared().setMouse(this, FloatingWindowOptions::Mouse::ignored);
    setMouseTracking(false);
}

void OverlayPanel::applyInteractiveAppearance()
{
    FloatingWindowStack::shared().setMouse(this, FloatingWindowOptions::Mouse::accepted);
    // Mouse tracking makes Qt deliver move events while no button is pressed.
    setMouseTracking(true);
}

void OverlayPanel::prepareBackingStore()
{
    QBackingStore* store = backingStore();
    // There may be no store until the native window exists, which is why the pool calls winId
    // first.
    if (!store || size().isEmpty()) {
        return;
    }
    store->resize(size());
    const QRect area(QPoint(0, 0), size());
    store->beginPaint(area);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.fillRect(area, Qt::black);
    }
    store->endPaint();
}
