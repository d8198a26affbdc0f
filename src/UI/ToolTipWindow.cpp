/*
 * Keeps at most one current tooltip through static calls that share a single-shot timer and a
 * guarded pointer to the window. A request restarts the timer; when it fires, a new window is
 * built, centred above the anchor and faded in where translucency is available. A tip already on
 * screen stays until the next one is presented or hide() is called.
 */
#include "UI/ToolTipWindow.h"

#include "Platform/MainThread.h"
#include "UI/ChromeText.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToolTipContentView.h"
#include "UI/YUpGeometry.h"

#include <QCoreApplication>
#include <QPropertyAnimation>

#include <cmath>

QPointer<ToolTipWindow> ToolTipWindow::current_;

ToolTipWindow::ToolTipWindow(const QString& text)
    : QWidget(nullptr)
{
    // Rounded up so a fractional text width is not cut, plus 16 for the sides: 40.3 gives 41 + 16
    // = 57.
    const int width = int(std::ceil(ChromeText::measure(text, ToolTipContentView::font()).width())) + 16;
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::tooltip, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::none, { 1, 6 } });
    setFixedSize(width, 22);
    content_ = new ToolTipContentView(text, this);
    content_->setGeometry(0, 0, width, 22);
    fade_ = new QPropertyAnimation(this, "windowOpacity", this);
}

QTimer& ToolTipWindow::pendingTimer()
{
    // Lives with the application, so it never outlasts the event loop.
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
    }
    return *timer;
}

ToolTipWindow* ToolTipWindow::current()
{
    return current_.data();
}

bool ToolTipWindow::isPending()
{
    return pendingTimer().isActive();
}

const QString& ToolTipWindow::text() const
{
    return content_->text();
}

QPointF ToolTipWindow::screenOrigin() const
{
    return YUpGeometry::globalToScreen(QRectF(QPointF(pos()), QSizeF(size()))).topLeft();
}

void ToolTipWindow::show(const QString& text, const QRectF& anchor, double delayS)
{
    MainThread::check("ToolTipWindow::show");
    QTimer& timer = pendingTimer();
    timer.stop();
    // Without this the previous request's lambda would run on the same timeout and present its tip
    // too.
    timer.disconnect();
    connect(&timer, &QTimer::timeout, &timer, [text, anchor] { present(text, anchor); });
    // A negative delay counts as 0, and 0.25 s becomes 250 ms.
    timer.start(int(std::llround(std::max(0.0, delayS) * 1000)));
}

void ToolTipWindow::present(const QString& text, const QRectF& anchor)
{
    if (current_) {
        current_->QWidget::hide();
        current_->deleteLater();
    }
    auto* tip = new ToolTipWindow(text);
    current_ = tip;
    // The tip's lower-left corner, y-up: an anchor with midX 120 and maxY 500 puts a 60 wide tip
    // at (90, 506).
    const QPointF origin(YUpGeometry::midX(anchor) - tip->width() / 2.0, YUpGeometry::maxY(anchor) + 6);
    tip->move(YUpGeometry::screenToGlobal(QRectF(origin, QSizeF(tip->size()))).topLeft().toPoint());
    const bool fades = FloatingWindowStack::shared().isTranslucent(tip);
    // Set before the window is ordered front, so a fading tip does not flash up opaque.
    tip->setWindowOpacity(fades ? 0 : 1);
    FloatingWindowStack::shared().orderFront(tip);
    if (fades) {
        tip->fade_->setDuration(120);
        tip->fade_->setStartValue(0.0);
        tip->fade_->setEndValue(1.0);
        tip->fade_->start();
    }
}

void ToolTipWindow::hide()
{
    QTimer& timer = pendingTimer();
    timer.stop();
    timer.disconnect();
    if (current_) {
        current_->QWidget::hide();
        current_->deleteLater();
        // Deletion waits for the event loop, so current() would still return the dying window.
        current_ = nullptr;
    }
}
