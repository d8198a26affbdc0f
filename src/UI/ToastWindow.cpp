/*
 * Shows one toast at a time, each deleting itself. show() takes the previous toast off screen,
 * places the new one, fades it in and starts its timer, which leads to fadeOut() and deletion.
 * current_ links these steps with the two capture functions, which read it through
 * MainThread::runAndWait. A replaced or dismissed toast is no longer current_ but lives on,
 * hidden, until its own timer has run.
 */
#include "UI/ToastWindow.h"

#include "Platform/MainThread.h"
#include "UI/ChromeText.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastContentView.h"
#include "UI/YUpGeometry.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

QPointer<ToastWindow> ToastWindow::current_;

namespace {

// A toast owns itself until it has faded; those still waiting when the
// application ends go with it instead of outliving it.
void deleteRemainingToasts()
{
    // The list is a copy, so deleting windows does not disturb the loop.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<ToastWindow*>(window)) {
            delete window;
        }
    }
}

} // namespace

ToastWindow::ToastWindow(const QString& message, double maxWidth)
    : QWidget(nullptr)
{
    // sizeFor() subtracts the same padding, which keeps its line breaks equal to the painted ones:
    // a maxWidth of 320 leaves 296 for text.
    content_ = new ToastContentView(message, maxWidth - 2 * horizontalPadding, this);
    // Window lists and assistive tools read the message as the window's name.
    setWindowTitle(message);
    const QSize size = sizeFor(message, maxWidth);
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::toast, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::none, { 1, 8 } });
    setFixedSize(size);
    content_->setGeometry(0, 0, size.width(), size.height());
    fade_ = new QPropertyAnimation(this, "windowOpacity", this);
    // Removing before adding keeps a single registration however many toasts are made.
    qRemovePostRoutine(deleteRemainingToasts);
    qAddPostRoutine(deleteRemainingToasts);
}

QSize ToastWindow::sizeFor(const QString& message, double maxWidth)
{
    const QStringList lines = ToastContentView::lines(message, maxWidth - 2 * horizontalPadding);
    double textWidth = 0;
    for (const QString& line : lines) {
        textWidth = std::max(textWidth, ChromeText::measure(line, ToastContentView::font()).width());
    }
    // Qt sizes windows in whole points; the measured width is rounded up.
    const double width = textWidth + 2 * horizontalPadding;
    // A fixed sample gives each line the same height whatever letters it holds. Three lines of 15
    // make 3 * 15 + 16 = 61.
    const double lineHeight = ChromeText::measure(QStringLiteral("Ag"), ToastContentView::font()).height();
    const int height = lines.size() > 1 ? int(std::ceil(lines.size() * lineHeight + 16)) : 32;
    return QSize(int(std::ceil(width)), height);
}

double ToastWindow::maxWidthOn(QScreen* on)
{
    QScreen* screen = on ? on : QGuiApplication::primaryScreen();
    // A display 1920 wide allows 1880, and a very narrow one still 120. Without any screen the
    // width is unlimited, so the message stays on one line.
    return screen ? std::max(120.0, screen->availableGeometry().width() - 2.0 * screenMargin)
                  : std::numeric_limits<double>::infinity();
}

ToastWindow* ToastWindow::current()
{
    return current_.data();
}

const QString& ToastWindow::message() const
{
    return content_->message();
}

quint32 ToastWindow::windowNumber() const
{
    return quint32(internalWinId());
}

QPointF ToastWindow::screenOrigin() const
{
    const QRectF global { QPointF(pos()), QSizeF(size()) };
    // With y pointing up, the smallest y is the bottom edge, so topLeft() is the lower-left
    // corner.
    const QRectF r = YUpGeometry::globalToScreen(global);
    return r.topLeft();
}

void ToastWindow::show(const QString& message, QScreen* on, std::optional<QPointF> topAnchor,
    std::optional<QPointF> centerAnchor, double durationS)
{
    MainThread::check("ToastWindow::show");
    if (current_) {
        current_->takeOffScreen();
    }
    QScreen* screen = on ? on : QGuiApplication::primaryScreen();
    // A long server text stays on the display: it wraps and is elided.
    auto* toast = new ToastWindow(message, maxWidthOn(screen));
    current_ = toast;
    const double w = toast->width();
    const double h = toast->height();
    std::optional<QPointF> origin;
    // The centre anchor wins when both are given. The origin is the lower-left corner, so a 100x32
    // toast hung from a top anchor at (500, 300) starts at (450, 268).
    if (centerAnchor) {
        origin = QPointF(centerAnchor->x() - w / 2, centerAnchor->y() - h / 2);
    } else if (topAnchor) {
        // Centred below the point, its top edge on it.
        origin = QPointF(topAnchor->x() - w / 2, topAnchor->y() - h);
    } else if (screen) {
        const QRectF frame = YUpGeometry::screenFrame(screen);
        origin = QPointF(YUpGeometry::midX(frame) - w / 2, YUpGeometry::midY(frame) - h / 2);
    }
    if (origin) {
        const QRectF global = YUpGeometry::screenToGlobal(QRectF(*origin, QSizeF(w, h)));
        toast->move(global.topLeft().toPoint());
    }
    // Without a compositing manager opacity means nothing: no fades.
    const bool fades = FloatingWindowStack::shared().isTranslucent(toast);
    // Set before the window is ordered front, so a fading toast does not flash up at full opacity.
    toast->setWindowOpacity(fades ? 0 : 1);
    FloatingWindowStack::shared().orderFront(toast);
    toast->fade_->stop();
    if (fades) {
        toast->fade_->setDuration(200);
        toast->fade_->setStartValue(0.0);
        toast->fade_->setEndValue(1.0);
        toast->fade_->start();
    }
    // The time runs from here and includes the 200 ms fade-in: 1.5 s gives 1500 ms. With the toast
    // as context, the call is dropped if the toast is deleted first.
    QTimer::singleShot(int(std::llround(std::max(0.0, durationS) * 1000)), toast, &ToastWindow::fadeOut);
}

void ToastWindow::fadeOut()
{
    const auto gone = [this] {
        takeOffScreen();
        // A newer toast may already be current and must stay so.
        if (current_ == this) {
            current_ = nullptr;
        }
        deleteLater();
    };
    fade_->stop();
    if (!FloatingWindowStack::shared().isTranslucent(this)) {
        gone();
        return;
    }
    fade_->setDuration(300);
    // Starting from the present opacity avoids a jump when the fade-in was cut short.
    fade_->setStartValue(windowOpacity());
    fade_->setEndValue(0.0);
    // Connected only now, so that the end of the fade-in does not delete the toast.
    connect(fade_, &QPropertyAnimation::finished, this, gone);
    fade_->start();
}

void ToastWindow::takeOffScreen()
{
    FloatingWindowStack::shared().orderOut(this);
}

bool ToastWindow::dismissForCaptureIfNeeded()
{
    return MainThread::runAndWait([]() -> bool {
        ToastWindow* toast = current_.data();
        // Cleared even for a hidden toast; the object itself is left to its timer.
        current_ = nullptr;
        if (toast && toast->isVisible()) {
            toast->takeOffScreen();
            return true;
        }
        return false;
    });
}

std::vector<quint32> ToastWindow::captureExcludedWindowNumbers()
{
    return MainThread::runAndWait([]() -> std::vector<quint32> {
        ToastWindow* toast = current_.data();
        if (toast && toast->isVisible() && toast->windowNumber() > 0) {
            return { toast->windowNumber() };
        }
        return {};
    });
}
