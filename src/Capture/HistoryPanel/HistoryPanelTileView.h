/*
 * Holds an entry together with its preview state and leaves the decisions to the owner. The owner
 * advances the generation, sets the load state and starts loads, then learns of hover and clicks
 * through callbacks that name the tile.
 */
#pragma once

#include "Capture/History/HistoryEntry.h"
#include "Capture/HistoryPanel/HistoryPanelPresentation.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class HistoryImagePreviewLoader;
class HistoryImagePreviewRequest;

// One entry of the strip: its thumbnail, colour or text, and a caption.
// Reused for other entries as the strip scrolls; a load started for an
// earlier entry never shows on the new one.
class HistoryPanelTileView final : public QWidget {
public:
    // idle means no load is under way and none has finished; loaded also covers entries that need
    // no load, such as colours.
    enum class PreviewLoadState { idle, loading, loaded };

    // Either function may be empty, in which case the event is not reported. The tile is passed by
    // reference, so one handler can serve several tiles.
    struct Callbacks {
        std::function<void(HistoryPanelTileView&, bool hovered)> onHoverChanged;
        std::function<void(HistoryPanelTileView&, Qt::KeyboardModifiers)> onPrimaryClick;
    };

    // The entry and callbacks are stored in the tile, but the loader is kept by reference and must
    // outlive it.
    HistoryPanelTileView(const HistoryEntry& entry, HistoryPanelPresentation presentation,
        HistoryImagePreviewLoader& previews, Callbacks callbacks, QWidget* parent = nullptr);
    ~HistoryPanelTileView() override;

    const HistoryEntry& entry() const { return entry_; }
    // The ID of the entry shown now; it changes when reconfigure brings in a different one.
    QString entryID() const;
    // Shows another entry; starts no load.
    void reconfigure(const HistoryEntry& entry);

    bool isHovered() const { return isHovered_; }
    void setHovered(bool hovered);
    std::optional<int> selectionOrder() const { return selectionOrder_; }
    void setSelectionState(std::optional<int> order, bool selectionModeActive);

    PreviewLoadState previewLoadState() const { return loadState_; }
    // Sets the state alone: it neither starts nor cancels a load and does not repaint.
    void setPreviewLoadState(PreviewLoadState state) { loadState_ = state; }
    quint64 previewLoadGeneration() const { return loadGeneration_; }
    // Returns the new number, the one to pass to loadEntryPreview. Callbacks holding an earlier
    // number are ignored from here on.
    quint64 advancePreviewLoadGeneration() { return ++loadGeneration_; }
    // Shows a cached preview at once; false when there was none to show.
    bool applyCachedPreviewIfAvailable();
    void loadEntryPreview(quint64 generation);
    void cancelPendingPreviewLoad();

    void configureImagePreview(const QImage& image);
    void configureVideoPreview(const QImage& image);
    void configureTextPreview(const QString& text);

    const QImage& previewImage() const { return previewImage_; }
    const QString& previewText() const { return previewText_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString previewKey() const;
    QString caption() const;
    void clearPreview();

    HistoryEntry entry_;
    HistoryPanelPresentation presentation_;
    HistoryImagePreviewLoader& previews_;
    Callbacks callbacks_;
    bool isHovered_ = false;
    // Empty while the tile is not selected.
    std::optional<int> selectionOrder_;
    bool selectionModeActive_ = false;
    PreviewLoadState loadState_ = PreviewLoadState::idle;
    // Only ever counts up, so a number once handed out does not become current again in practice.
    quint64 loadGeneration_ = 0;
    // Set for image and video loads only; text loads are tied to textLoadContext_ instead.
    std::shared_ptr<HistoryImagePreviewRequest> pendingRequest_;
    std::unique_ptr<QObject> textLoadContext_;
    // An image and a text are kept separately; paintEvent picks the one that fits the entry's
    // type.
    QImage previewImage_;
    QString previewText_;
};
