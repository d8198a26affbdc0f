#pragma once

#include "Editor/Toolbar/ToolbarItemID.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ToolbarItemTile;

// One list of the toolbar layout as a wrapping grid of tiles. A tile dragged
// here or into a sibling grid moves its item; a press without movement asks
// for the item's shortcut instead.
class ToolbarSlotGridView final : public QWidget {
public:
    static constexpr int pitchX = 42;
    static constexpr int pitchY = 52;

    explicit ToolbarSlotGridView(QWidget* parent = nullptr);
    ~ToolbarSlotGridView() override;

    const std::vector<ToolbarItemID>& items() const { return items_; }
    void setItems(const std::vector<ToolbarItemID>& items);
    int columns() const { return columns_; }
    std::optional<int> dropIndicator() const { return dropIndicator_; }
    void setDropIndicator(std::optional<int> index);
    // Rows shown: at least two, one more when the indicator needs it.
    int displayRows() const;
    static int heightForRows(int rows);
    static int columnsForWidth(int width);
    int insertionIndex(QPoint point) const;
    ToolbarItemTile* tile(ToolbarItemID item) const;
    // The badge texts and hover tips of every tile afresh.
    void refreshBadges();
    // Marks the tile whose shortcut is being recorded; none for nothing.
    void setShortcutRecordingItem(std::optional<ToolbarItemID> item);

    std::function<void()> onLayoutChanged;
    std::function<void(ToolbarItemID)> onShortcutEdit;
    // A right click on a tile, at that global position.
    std::function<void(ToolbarItemID, ToolbarItemTile*, QPoint)> onShortcutContextMenu;
    // The grids a drag may end in; this one alone when unset.
    std::function<std::vector<ToolbarSlotGridView*>()> gridProvider;
    std::function<QString(ToolbarItemID)> badgeText;
    std::function<QString(ToolbarItemID)> hoverTipText;

    // Called by the tiles.
    void beginDrag(ToolbarItemTile* tile);
    void dragMoved(QPoint globalPosition);
    void endDrag();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Drag {
        ToolbarItemID item;
        std::optional<int> sourceIndex;
        bool started = false;
        QPointer<ToolbarSlotGridView> target;
        int targetIndex = 0;
    };
    std::vector<ToolbarSlotGridView*> grids();
    void relayout();

    std::vector<ToolbarItemID> items_;
    std::vector<ToolbarItemTile*> tiles_;
    std::optional<ToolbarItemID> recordingItem_;
    int columns_ = 10;
    std::optional<int> dropIndicator_;
    std::optional<Drag> drag_;
    ToolbarItemTile* ghost_ = nullptr;
    // Keeps receiving the pointer while its item is out of the grid.
    QPointer<ToolbarItemTile> draggedTile_;
};
