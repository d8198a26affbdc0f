/*
 * Wraps a content widget in a frameless pop-up window and places it next to an anchor. show() is
 * the way in, as the constructor is private: it builds the window, copies the anchor's palette,
 * works out a position on the anchor's screen and shows the result. The window takes its size from
 * the content in the constructor, so the content needs its final size beforehand.
 */
#include "Editor/Window/PopoverWindow.h"

#include "UI/AdaptiveChrome.h"
#include "UI/WindowShapeMask.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

constexpr int kGap = 6;

} // namespace

PopoverWindow::PopoverWindow(QWidget* content)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
    , content_(content)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    // Without a compositor the corners are cut instead of transparent.
    new WindowShapeMask(this, 1, 14);
    // The window becomes the content's parent, so the content is deleted along with it.
    content->setParent(this);
    content->move(0, 0);
    resize(content->size());
}

PopoverWindow* PopoverWindow::show(QWidget* content, QWidget* anchor)
{
    auto* popover = new PopoverWindow(content);
    QPoint topLeft;
    if (anchor != nullptr) {
        // A window of its own: it takes the look of what it opens from.
        // Every role counts as set: an inherited palette resolves nothing on its own.
        QPalette palette = anchor->palette();
        palette.setResolveMask(~QPalette::ResolveMask(0));
        popover->setPalette(palette);
        const QRect anchorRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        // Centred above the anchor: a popover 100 high over an anchor whose top is 300 gets y =
        // 300 - 6 - 100 = 194.
        topLeft = QPoint(anchorRect.center().x() - popover->width() / 2, anchorRect.top() - kGap - popover->height());
        QScreen* screen = anchor->screen();
        const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
        if (area.isValid()) {
            if (topLeft.y() < area.top()) {
                // QRect::bottom() is the last row inside, hence the + 1: an anchor at 20 with
                // height 28 has bottom 47, which gives y = 54.
                topLeft.setY(anchorRect.bottom() + 1 + kGap);
            }
            // The inner max keeps the upper limit from falling below the lower one, which
            // std::clamp requires; a popover wider than the area lines up with its left edge.
            topLeft.setX(
                std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - popover->width())));
        }
    }
    popover->move(topLeft);
    // Qualified because the static show() hides the inherited one.
    popover->QWidget::show();
    popover->raise();
    return popover;
}

void PopoverWindow::paintContentBackground(QPainter& painter, const QWidget& content)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(content);
    QPainterPath path;
    // Inset by 1 so that the stroke, which is centred on the path, is not cut at the widget's
    // edge.
    path.addRoundedRect(QRectF(content.rect()).adjusted(1, 1, -1, -1), 14, 14);
    painter.fillPath(path, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::popoverBackground, appearance));
    painter.strokePath(path, QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 1));
}
