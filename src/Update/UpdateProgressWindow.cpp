/*
 * Shows one small floating window with a message and either a spinner or a bar. show() creates the
 * window on first use and afterwards only updates it; dismiss() gives it up at once and lets it
 * fade out and delete itself. The shared pointer current_ decides which window show() works on,
 * and both calls check that they run on the main thread. apply() lays out the children anew for
 * each message, and paintEvent draws the rounded background behind them.
 */
#include "Update/UpdateProgressWindow.h"

#include "Platform/MainThread.h"
#include "UI/AdaptiveChrome.h"
#include "UI/BusySpinner.h"
#include "UI/ChromeText.h"
#include "UI/FloatingWindowStack.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>

// A QPointer turns null when its widget is deleted, so no dangling window can be reused.
QPointer<UpdateProgressWindow> UpdateProgressWindow::current_;

namespace {

// Finer than whole percents, so that the bar can move by a tenth of a percent.
constexpr int barSteps = 1000;

// Widget rectangles from the panel's y-up layout.
QRect fromBottom(int x, int y, int width, int height)
{
    // Qt counts y from the top. A box at y 36 with a height of 24 ends 60 above the bottom, so its
    // top lies at contentHeight - 60.
    return QRect(x, UpdateProgressWindow::contentHeight - y - height, width, height);
}

} // namespace

UpdateProgressWindow::UpdateProgressWindow()
    : QWidget(nullptr)
    , spinner_(new BusySpinner(this))
    , bar_(new QProgressBar(this))
    , label_(new QLabel(this))
    , fade_(new QPropertyAnimation(this, "windowOpacity", this))
{
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::updateProgress, FloatingWindowOptions::Mouse::accepted,
            FloatingWindowOptions::Keyboard::none, { 1, 12 } });
    setFixedSize(contentWidth, contentHeight);
    spinner_->setFixedSize(24, 24);
    bar_->setRange(0, barSteps);
    bar_->setTextVisible(false);
    label_->setFont(ChromeText::systemFont(13, QFont::Medium));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(false);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, AdaptiveChrome::labelColor(AdaptiveChrome::appearance(*this)));
    label_->setPalette(palette);
}

UpdateProgressWindow* UpdateProgressWindow::current()
{
    return current_.data();
}

void UpdateProgressWindow::show(const QString& message, Style style)
{
    MainThread::check("UpdateProgressWindow::show");
    UpdateProgressWindow* window = current_.data();
    if (!window) {
        window = new UpdateProgressWindow();
        current_ = window;
    }
    // Applied before the visibility test, so a window already on screen takes the new message
    // without being moved or faded in again.
    window->apply(message, style);
    if (window->isVisible()) {
        return;
    }
    window->centerOnActiveScreen();
    const bool fades = FloatingWindowStack::shared().isTranslucent(window);
    // Set before the window comes to the front, or it would flash at full opacity before the fade
    // starts.
    window->setWindowOpacity(fades ? 0 : 1);
    FloatingWindowStack::shared().orderFront(window);
    if (fades) {
        window->fade_->stop();
        window->fade_->setDuration(180);
        window->fade_->setStartValue(0.0);
        window->fade_->setEndValue(1.0);
        window->fade_->start();
    }
}

void UpdateProgressWindow::dismiss()
{
    MainThread::check("UpdateProgressWindow::dismiss");
    UpdateProgressWindow* window = current_.data();
    if (!window) {
        return;
    }
    // Cleared before the fade, so a show() during the fade makes a new window and does not revive
    // one that is about to be deleted.
    current_ = nullptr;
    const auto gone = [window] {
        window->spinner_->stop();
        FloatingWindowStack::shared().orderOut(window);
        // Deletion is put off because this can run inside a signal of fade_, a child that would be
        // destroyed while still emitting it.
        window->deleteLater();
    };
    // Ends a fade-in that may still be running, since the same animation is used for the fade-out.
    window->fade_->stop();
    // There is nothing to fade on a window that is hidden or cannot be translucent, so it is put
    // away at once.
    if (!FloatingWindowStack::shared().isTranslucent(window) || !window->isVisible()) {
        gone();
        return;
    }
    window->fade_->setDuration(200);
    // Starts at the present opacity: a window dismissed at 0.4 during its fade-in goes from 0.4 to
    // 0 without a jump.
    window->fade_->setStartValue(window->windowOpacity());
    window->fade_->setEndValue(0.0);
    // The window is the connection's context, so the raw pointer in the lambda is not used after
    // the window is gone.
    connect(window->fade_, &QPropertyAnimation::finished, window, gone);
    window->fade_->start();
}

void UpdateProgressWindow::apply(const QString& message, Style style)
{
    // Keeps the full message; the label may get a shortened one, which is cut to its width and so
    // needs its geometry set first.
    message_ = message;
    const int labelHeight = label_->fontMetrics().height();
    if (style.kind == Style::Kind::indeterminate) {
        bar_->hide();
        spinner_->setGeometry(fromBottom(30, 36, 24, 24));
        spinner_->start();
        label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The text starts 14 to the right of the spinner, which ends at 30 + 24 = 54, and leaves
        // 28 free at the right edge.
        label_->setGeometry(68, (contentHeight - labelHeight) / 2, contentWidth - 68 - 28, labelHeight);
    } else {
        spinner_->stop();
        bar_->setGeometry(fromBottom(32, 34, 256, 18));
        // A fraction of 0.5 sets 500; one outside 0 to 1 is clamped, so 1.2 fills the bar at 1000.
        bar_->setValue(int(std::clamp(style.fraction, 0.0, 1.0) * barSteps));
        bar_->show();
        label_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        // The bar reaches from 34 to 52 above the bottom, so the label starts 2 above it.
        label_->setGeometry(fromBottom(32, 54, 256, labelHeight));
    }
    // One line, cut with an ellipsis at the end.
    label_->setText(label_->fontMetrics().elidedText(message, Qt::ElideRight, label_->width()));
}

void UpdateProgressWindow::centerOnActiveScreen()
{
    // The primary screen is used, or the first one listed if there is none. Without any screen the
    // window keeps its position.
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        const auto screens = QGuiApplication::screens();
        if (screens.isEmpty()) {
            return;
        }
        screen = screens.first();
    }
    const QRect visible = screen->availableGeometry();
    // The area's own origin is added because a screen need not start at 0: with x 1920 and a width
    // of 1000 the centre is at 2420.
    move(visible.x() + visible.width() / 2 - contentWidth / 2, visible.y() + visible.height() / 2 - contentHeight / 2);
}

void UpdateProgressWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AdaptiveChrome::Appearance appearance = AdaptiveChrome::appearance(*this);
    // Drawn 1 inside the edge, so that the border and its smoothed corners are not cut off by the
    // window.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setBrush(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, appearance));
    painter.setPen(QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 0.5));
    painter.drawRoundedRect(shape, 12, 12);
}

bool UpdateProgressWindow::isSpinning() const
{
    return spinner_->isSpinning();
}

bool UpdateProgressWindow::showsBar() const
{
    // Asks for the bar's own hidden flag. isVisible() would also be false while the window itself
    // is not shown.
    return !bar_->isHidden();
}

int UpdateProgressWindow::barValue() const
{
    return bar_->value();
}

QRect UpdateProgressWindow::spinnerGeometry() const
{
    // In the window's coordinates with y from the top, as are the other geometries, so values set
    // through fromBottom come back flipped.
    return spinner_->geometry();
}

QRect UpdateProgressWindow::labelGeometry() const
{
    return label_->geometry();
}

QRect UpdateProgressWindow::barGeometry() const
{
    return bar_->geometry();
}

QString UpdateProgressWindow::shownText() const
{
    // The text as cut for the label, which can be shorter than the message passed to show().
    return label_->text();
}
