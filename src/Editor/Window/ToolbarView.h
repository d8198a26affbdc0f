#pragma once

#include "Editor/Toolbar/ToolbarItemID.h"

#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class EditorShortcutHotkeys;
class MoveSelectionDragHandle;
class ToolButton;

// One floating strip of toolbar items, horizontal or vertical, built once
// from a list of the toolbar layout. It reports clicks and handle drags
// through its callbacks and holds no reference to the editor.
class ToolbarView : public QWidget {
    Q_OBJECT
public:
    enum class Orientation { horizontal, vertical };

    static constexpr double buttonSide = 40;
    static constexpr double pitch = 46;
    static constexpr double endInset = 15;
    static constexpr double crossInset = 6;
    static constexpr double thickness = 52;

    struct Options {
        // Decided once, when the strip is built.
        bool uploadAvailable = false;
    };

    ToolbarView(std::vector<ToolbarItemID> items, Orientation orientation, const EditorShortcutHotkeys& hotkeys,
        Options options, QWidget* parent = nullptr);

    // 30 + 40n + 6(n - 1) along the strip, at least 52; 52 across.
    static QSizeF preferredSize(std::size_t itemCount, Orientation orientation);
    QSizeF preferredSize() const { return preferredSize(items_.size(), orientation_); }

    Orientation orientation() const { return orientation_; }
    const std::vector<ToolbarItemID>& items() const { return items_; }

    std::function<void(ToolbarItemID)> onItemTriggered;
    std::function<void()> onMoveSelectionStart;
    std::function<void(QSizeF)> onMoveSelectionDrag;
    std::function<void()> onMoveSelectionEnd;

    // Selects the drawing item whose tool the item selects (none clears every
    // drawing item); command items keep their state.
    void updateSelection(std::optional<ToolbarItemID> toolItem);
    void setActive(bool active, ToolbarItemID item);
    void setEnabled(bool enabled, ToolbarItemID item);
    using QWidget::setEnabled;
    bool contains(ToolbarItemID item) const;
    // The item's frame in the strip's own y-up points; nothing when not shown.
    std::optional<QRectF> frame(ToolbarItemID item) const;
    // The item's view in widget coordinates (tests and menus anchored under it).
    QWidget* view(ToolbarItemID item) const;
    ToolButton* button(ToolbarItemID item) const;
    MoveSelectionDragHandle* moveHandle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buttonTapped(int index);

    std::vector<ToolbarItemID> items_;
    Orientation orientation_;
    std::map<ToolbarItemID, QWidget*> views_;
};
