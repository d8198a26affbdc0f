#pragma once

#include "Editor/Toolbar/ToolbarItemID.h"

#include <QPointer>
#include <QWidget>

class HoverToolTip;
class ToolbarSlotGridView;

// The item's icon in one colour, keeping its alpha; null when it has none.
QImage tintedToolbarIcon(ToolbarItemID item, double pointSize, const QColor& color, double devicePixelRatio);

// One toolbar item in a layout grid: its icon and its editor shortcut. A
// press starts a drag in its grid; the drag ghost is a tile without a grid.
class ToolbarItemTile final : public QWidget {
public:
    static constexpr int tileWidth = 34;
    static constexpr int tileHeight = 44;

    ToolbarItemTile(ToolbarItemID item, ToolbarSlotGridView* grid, QWidget* parent);

    ToolbarItemID item() const { return item_; }
    // The text of the badge under the icon.
    void setBadgeText(const QString& text);
    QString badgeText() const { return badge_; }
    // The delayed hover tip; empty shows none.
    void setHoverTip(const QString& text);
    QString hoverTip() const;
    // While set the tile is outlined and its badge shows an ellipsis.
    void setRecordingShortcut(bool recording);
    bool isRecordingShortcut() const { return recording_; }

    // A text that fits the width: line breaks become spaces, and a text too
    // long ends in "..".
    static QString fittedShortcutDisplay(const QString& text, int maximumWidth, const QFontMetrics& metrics);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    ToolbarItemID item_;
    QPointer<ToolbarSlotGridView> grid_;
    QString badge_;
    HoverToolTip* hoverTip_ = nullptr;
    bool recording_ = false;
};
