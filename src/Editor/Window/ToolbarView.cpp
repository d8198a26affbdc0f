/*
 * Builds a row or column of square controls from a list of item IDs and reports what the user does
 * with them. Most items become buttons whose clicks go through buttonTapped to onItemTriggered,
 * while the move item becomes a drag handle with three callbacks of its own. Later calls find a
 * control by ID in views_ and change its selection or dimming. The strip is laid out once, in the
 * constructor.
 */
#include "Editor/Window/ToolbarView.h"

#include "Editor/Window/FloatingBarView.h"
#include "Editor/Window/MoveSelectionDragHandle.h"
#include "Editor/Window/ToolButton.h"
#include "UI/AdaptiveChrome.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

namespace {

constexpr double kSymbolPointSize = 18;

} // namespace

ToolbarView::ToolbarView(std::vector<ToolbarItemID> items, Orientation orientation,
    const EditorShortcutHotkeys& hotkeys, Options options, QWidget* parent)
    : QWidget(parent)
    , items_(std::move(items))
    , orientation_(orientation)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const QSizeF size = preferredSize();
    resize(static_cast<int>(size.width()), static_cast<int>(size.height()));
    // The icons are rendered here for the current pixel ratio, which is never taken as less than
    // 1.
    const double dpr = std::max(1.0, devicePixelRatioF());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const ToolbarItemID item = items_[i];
        // Items sit one pitch apart, so the third starts at endInset + 2 * pitch. The orientation
        // decides whether that is x or y.
        const int along = static_cast<int>(endInset + pitch * static_cast<double>(i));
        const QPoint origin = orientation_ == Orientation::horizontal ? QPoint(along, static_cast<int>(crossInset))
                                                                      : QPoint(static_cast<int>(crossInset), along);
        const QString tip = ToolbarItems::tooltip(item, hotkeys);
        QWidget* view = nullptr;
        if (item == ToolbarItemID::moveSelection) {
            auto* handle = new MoveSelectionDragHandle(this);
            handle->setHoverTip(tip);
            // The handle's callbacks check both that the strip still exists and that the owner has
            // set a hook.
            QPointer<ToolbarView> strip(this);
            handle->onDragStart = [strip] {
                if (strip && strip->onMoveSelectionStart) {
                    strip->onMoveSelectionStart();
                }
            };
            handle->onDrag = [strip](QSizeF offset) {
                if (strip && strip->onMoveSelectionDrag) {
                    strip->onMoveSelectionDrag(offset);
                }
            };
            handle->onDragEnd = [strip] {
                if (strip && strip->onMoveSelectionEnd) {
                    strip->onMoveSelectionEnd();
                }
            };
            view = handle;
        } else {
            ToolbarIconColor normal = ToolbarIconColor::label;
            if (item == ToolbarItemID::confirm) {
                normal = ToolbarIconColor::accentGreen;
            } else if (item == ToolbarItemID::close) {
                normal = ToolbarIconColor::dangerRed;
            }
            auto* button = new ToolButton(
                ToolbarItems::iconImage(item, kSymbolPointSize, dpr), normal, ToolbarItems::selectedColor(item), this);
            button->setHoverTip(tip);
            button->setAccessibleName(tip);
            // The click carries the position in items_, and buttonTapped turns it back into an ID.
            const int index = static_cast<int>(i);
            connect(button, &QAbstractButton::clicked, this, [this, index] { buttonTapped(index); });
            if (item == ToolbarItemID::upload) {
                button->setEnabledDimming(options.uploadAvailable);
            }
            view = button;
        }
        view->setObjectName(QStringLiteral("vistel.toolbar.") + rawValue(item));
        view->setGeometry(QRect(origin, QSize(static_cast<int>(buttonSide), static_cast<int>(buttonSide))));
        // The map keeps one view per ID, so items should be unique: a repeated ID would be
        // reachable only through its last view. The views are children of the strip, which owns
        // them.
        views_[item] = view;
    }
}

QSizeF ToolbarView::preferredSize(std::size_t itemCount, Orientation orientation)
{
    const double n = static_cast<double>(itemCount);
    // There is one gap fewer than there are items, so three items add 2 * (pitch - buttonSide).
    // With none, the check avoids a negative gap.
    const double gaps = itemCount > 0 ? (n - 1) * (pitch - buttonSide) : 0.0;
    // The length never drops below the thickness, so even a one-item strip is at least square.
    const double length = std::max(thickness, 2 * endInset + buttonSide * n + gaps);
    return orientation == Orientation::horizontal ? QSizeF(length, thickness) : QSizeF(thickness, length);
}

// Selects the button of the given tool and clears the other tool buttons; nullopt clears them all.
// Buttons that do not select a tool keep the state setActive gave them.
void ToolbarView::updateSelection(std::optional<ToolbarItemID> toolItem)
{
    for (const auto& [item, view] : views_) {
        if (auto* button = qobject_cast<ToolButton*>(view); button != nullptr && ToolbarItems::selectsTool(item)) {
            button->setSelected(toolItem == item);
        }
    }
}

// Does nothing when the item is absent or is the move handle, since button() gives null for both.
void ToolbarView::setActive(bool active, ToolbarItemID item)
{
    if (ToolButton* found = button(item)) {
        found->setSelected(active);
    }
}

void ToolbarView::setEnabled(bool enabled, ToolbarItemID item)
{
    if (ToolButton* found = button(item)) {
        found->setEnabledDimming(enabled);
    }
}

bool ToolbarView::contains(ToolbarItemID item) const
{
    return views_.contains(item);
}

// Returns the frame with y counted up from the strip's bottom. In a 40-high strip, a 28-high
// button at widget y = 4 gives 40 - 4 - 28 = 8.
std::optional<QRectF> ToolbarView::frame(ToolbarItemID item) const
{
    const QWidget* found = view(item);
    if (found == nullptr) {
        return std::nullopt;
    }
    const QRectF widgetFrame(found->geometry());
    return QRectF(
        widgetFrame.x(), height() - widgetFrame.y() - widgetFrame.height(), widgetFrame.width(), widgetFrame.height());
}

QWidget* ToolbarView::view(ToolbarItemID item) const
{
    const auto found = views_.find(item);
    return found != views_.end() ? found->second : nullptr;
}

ToolButton* ToolbarView::button(ToolbarItemID item) const
{
    // The cast also gives null for the move handle, which is not a ToolButton.
    return qobject_cast<ToolButton*>(view(item));
}

MoveSelectionDragHandle* ToolbarView::moveHandle() const
{
    return qobject_cast<MoveSelectionDragHandle*>(view(ToolbarItemID::moveSelection));
}

void ToolbarView::paintEvent(QPaintEvent*)
{
    FloatingBarView::paintBackground(*this);
}

void ToolbarView::buttonTapped(int index)
{
    // The range check comes first because the index is used directly on the vector.
    if (index < 0 || index >= static_cast<int>(items_.size())) {
        return;
    }
    const ToolbarItemID item = items_[static_cast<std::size_t>(index)];
    if (item == ToolbarItemID::moveSelection || !onItemTriggered) {
        return;
    }
    onItemTriggered(item);
}
