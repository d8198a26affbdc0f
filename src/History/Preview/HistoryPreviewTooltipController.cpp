/*
 * Shows one reusable tip panel beside a view, at its own window level and ignoring the mouse. show
 * takes the screen of the view's window, measures the text, places the panel by frame and orders
 * it to the front; hide orders it out. The panel is the parent of the surface, and the surface of
 * the label, so destroying the panel frees all three.
 */
#include "History/Preview/HistoryPreviewTooltipController.h"

#include "UI/AdaptiveChromeSurfaceView.h"
#include "UI/FloatingWindowStack.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

constexpr double screenInset = 8;
constexpr double buttonGap = 6;

} // namespace

HistoryPreviewTooltipController::HistoryPreviewTooltipController()
    : panel_(std::make_unique<QWidget>())
{
    FloatingWindowOptions options;
    options.level = FloatingWindowLevel::historyPreviewTip;
    options.mouse = FloatingWindowOptions::Mouse::ignored;
    options.shape.cornerRadius = 6;
    FloatingWindowStack::shared().configure(panel_.get(), options);
    surface_ = new AdaptiveChromeSurfaceView(AdaptiveChromeSurfaceView::Style::floating, 6, 1, panel_.get());
    label_ = new QLabel(surface_);
    // Plain text, so that characters that look like markup show as they are.
    label_->setTextFormat(Qt::PlainText);
    QFont font = label_->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::Medium);
    label_->setFont(font);
}

// Defined here because the header only declares QWidget, and deleting the panel needs the complete
// type.
HistoryPreviewTooltipController::~HistoryPreviewTooltipController() = default;

// For a 24 x 24 button at (100, 0), an 80 x 26 tip and a visible frame of 1000 x 700 from (0, 0),
// x = 112 - 40 = 72 and y = 24 + 6 = 30. With the button's top at 670, y would be 700 and the tip
// would end past 692, so it goes above: 670 - 6 - 26 = 638.
QRectF HistoryPreviewTooltipController::frame(const QRectF& anchor, const QSizeF& tipSize, const QRectF& visibleFrame)
{
    double x = anchor.center().x() - tipSize.width() / 2;
    x = std::max(x, visibleFrame.left() + screenInset);
    // The right edge wins when the tip is wider than the room.
    x = std::min(x, visibleFrame.right() - tipSize.width() - screenInset);
    double y = anchor.bottom() + buttonGap;
    if (y + tipSize.height() > visibleFrame.bottom() - screenInset) {
        y = anchor.top() - buttonGap - tipSize.height();
    }
    return { QPointF(x, y), tipSize };
}

void HistoryPreviewTooltipController::show(const QString& text, QWidget* view)
{
    if (text.isEmpty() || !view) {
        hide();
        return;
    }
    QWidget* window = view->window();
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!window || !screen) {
        hide();
        return;
    }
    parentWindow_ = window;
    label_->setText(text);
    const QFontMetricsF metrics(label_->font());
    // The larger of the two measures is rounded up with 4 to spare: a hint of 70 and an advance of
    // 71.3 give 76, and the panel is 96 wide with 10 on either side.
    const double width = std::ceil(std::max<double>(label_->sizeHint().width(), metrics.horizontalAdvance(text))) + 4;
    const double height = std::ceil(std::max<double>(label_->sizeHint().height(), metrics.height()));
    const QSizeF size(width + 20, height + 10);
    const QRectF anchor(QPointF(view->mapToGlobal(QPoint(0, 0))), QSizeF(view->size()));
    const QRectF placed = frame(anchor, size, QRectF(screen->availableGeometry()));
    // Grows to whole pixels, so a fractional position does not cut the tip.
    panel_->setGeometry(placed.toAlignedRect());
    surface_->setGeometry(panel_->rect());
    label_->setGeometry(10, 5, int(width), int(height));
    FloatingWindowStack::shared().orderFront(panel_.get());
}

void HistoryPreviewTooltipController::hide()
{
    if (panel_->isVisible()) {
        FloatingWindowStack::shared().orderOut(panel_.get());
    }
    parentWindow_.clear();
}

bool HistoryPreviewTooltipController::isVisible() const
{
    return panel_->isVisible();
}

QString HistoryPreviewTooltipController::text() const
{
    return label_->text();
}
