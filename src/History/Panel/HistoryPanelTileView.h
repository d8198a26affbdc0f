#pragma once

#include "History/Panel/HistoryPanelPaintLayer.h"
#include "History/Panel/HistoryPanelPresentation.h"
#include "History/Store/HistoryEntry.h"

#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HistoryImagePreviewLoader;
class HistoryImagePreviewRequest;
class HistoryFavoriteButton;
class HistoryPanelCenteredTextView;

// One entry of the strip as a card: its thumbnail, colour, text or file icon,
// a caption, a media badge, an upload badge with its link bar, a favourite
// star and the selection-order badge. Reused for other entries as the strip
// scrolls; a load started for an earlier entry never shows on the new one.
// A click copies, a click on the badge selects, a drag carries the files out.
class HistoryPanelTileView final : public QWidget {
public:
    enum class PreviewLoadState { idle, loading, loaded };
    enum class CloudAction { markdown, plainLink };

    struct Callbacks {
        std::function<void()> onRequestDismiss;
        std::function<void(HistoryPanelTileView&, bool hovered)> onHoverChanged;
        std::function<void(HistoryPanelTileView&, Qt::KeyboardModifiers)> onSelectionToggle;
        std::function<void(HistoryPanelTileView&, Qt::KeyboardModifiers)> onPrimaryClick;
        std::function<void(HistoryPanelTileView&)> onFavoriteToggle;
        std::function<void(HistoryPanelTileView&, CloudAction)> onCloudAction;
        std::function<std::vector<HistoryEntry>(const HistoryPanelTileView&)> dragEntriesProvider;
        // Shows a message (a drag whose files cannot be reached).
        std::function<void(const QString&)> toast;
        // Whether the entry's file is a favourite.
        std::function<bool(const QUrl&)> isFavorite;
    };

    // "GIF", "MP4", or the type label of a file list beside a document icon.
    struct MediaBadge {
        QString label;
        bool isFileReference = false;
    };

    // Where the parts of the card are (widget points).
    struct Frames {
        QRectF preview;
        QRectF cloudBadge;
        QRectF cloudActionBar;
        QRectF selectionBadge;
        QRectF mediaBadge;
        QRectF favorite;
        QRectF meta;
    };

    static constexpr double dragThreshold = 4;

    HistoryPanelTileView(const HistoryEntry& entry, HistoryPanelPresentation presentation,
        HistoryImagePreviewLoader& previews, Callbacks callbacks, QWidget* parent = nullptr);
    ~HistoryPanelTileView() override;

    static std::optional<MediaBadge> mediaBadge(const HistoryEntry& entry);
    static double mediaBadgeWidth(const MediaBadge& badge);
    static QString overlayHint(const HistoryEntry& entry, bool supportsDrag);
    // A stack of cards with the count in a bubble, for dragging several files.
    static QImage multiDragImage(const QImage& base, int count);
    // "#a1b2c3", "A1B2C3" and the like; nothing for anything else.
    static std::optional<QColor> colorFromHex(const QString& text);

    const HistoryEntry& entry() const { return entry_; }
    QString entryID() const;
    // Shows another entry; starts no load.
    void reconfigure(const HistoryEntry& entry);

    bool isHovered() const { return isHovered_; }
    void setHovered(bool hovered);
    std::optional<int> selectionOrder() const { return selectionOrder_; }
    void setSelectionState(std::optional<int> order, bool selectionModeActive);
    void refreshFavoriteState();
    void refreshFileAvailability();

    PreviewLoadState previewLoadState() const { return loadState_; }
    void setPreviewLoadState(PreviewLoadState state) { loadState_ = state; }
    quint64 previewLoadGeneration() const { return loadGeneration_; }
    quint64 advancePreviewLoadGeneration() { return ++loadGeneration_; }
    // Shows a cached preview at once; false when there was none to show.
    bool applyCachedPreviewIfAvailable();
    void loadEntryPreview(quint64 generation);
    void cancelPendingPreviewLoad();

    void configureImagePreview(const QImage& image, QSize pixelSize);
    void configureImagePreview(const QImage& image) { configureImagePreview(image, image.size()); }
    void configureVideoPreview(const QImage& image, QSize pixelSize);
    void configureVideoPreview(const QImage& image) { configureVideoPreview(image, image.size()); }
    void configureTextPreview(const QString& text);

    // What the card shows, for the panel and for tests.
    Frames frames() const;
    const QImage& previewImage() const { return previewImage_; }
    const QString& previewText() const { return previewText_; }
    const QString& caption() const { return caption_; }
    const QString& hint() const { return hint_; }
    bool isFavorite() const { return isFavorite_; }
    bool isFavoriteShown() const { return isFavorite_ || isHovered_; }
    bool isSelectionBadgeShown() const { return isHovered_ || selectionModeActive_ || selectionOrder_.has_value(); }
    bool isCloudActionBarShown() const { return isHovered_ && entry_.cloudURL.has_value(); }
    bool isSourceAvailable() const { return sourcesAvailable_; }
    double previewAlpha() const { return sourcesAvailable_ ? 1.0 : 0.3; }
    bool showsUnavailableNotice() const;
    QColor borderColor() const;
    double borderWidth() const { return selectionOrder_ ? 2 : 1; }
    std::optional<CloudAction> cloudAction(QPointF point) const;
    // The tool tip of a link-bar button; empty elsewhere.
    static QString cloudActionToolTip(CloudAction action);
    std::optional<CloudAction> hoveredCloudAction() const { return hoveredCloudAction_; }
    HistoryPanelCenteredTextView* textPreviewLabel() const { return textPreviewLabel_; }
    HistoryPanelCenteredTextView* overlayLabel() const { return overlayLabel_; }
    HistoryPanelCenteredTextView* metaLabel() const { return metaLabel_; }
    HistoryPanelCenteredTextView* markdownLabel() const { return markdownLabel_; }
    HistoryFavoriteButton* favoriteButton() const { return favoriteButton_; }

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static QRectF cloudButtonFrame(const Frames& f, CloudAction action);
    QString previewKey() const;
    void configureForKind();
    // The text, then the entry's date.
    QString datedCaption(const QString& text) const;
    void setCaptionFromPreview(QSize pixelSize);
    void startDrag();
    void beginFileDrag(const QList<QUrl>& urls, const QImage& base);
    void resetPointerState();
    // Repaints after the shown state changed, the labels first.
    void refresh();
    void paintCard(QPainter& painter) const;
    void paintBadges(QPainter& painter) const;
    const QPixmap& cachedScaledPreview(QSizeF area) const;

    HistoryEntry entry_;
    HistoryPanelPresentation presentation_;
    HistoryImagePreviewLoader& previews_;
    Callbacks callbacks_;
    bool isHovered_ = false;
    bool selectionModeActive_ = false;
    std::optional<int> selectionOrder_;
    bool isFavorite_ = false;
    bool sourcesAvailable_ = true;
    PreviewLoadState loadState_ = PreviewLoadState::idle;
    quint64 loadGeneration_ = 0;
    quint64 fileDragGeneration_ = 0;
    double lastFilePreviewRefreshS_ = -1e9;
    std::shared_ptr<HistoryImagePreviewRequest> pendingRequest_;
    std::unique_ptr<QObject> textLoadContext_;
    QImage previewImage_;
    QString previewText_;
    // The thumbnail scaled to the preview area, and the whole card as last
    // drawn, reused between frames.
    mutable QPixmap scaledPreview_;
    HistoryPanelCachedPicture card_;
    HistoryPanelCenteredTextView* textPreviewLabel_;
    HistoryPanelCenteredTextView* overlayLabel_;
    HistoryPanelCenteredTextView* metaLabel_;
    // The badges, drawn over the preview's texts and hover hint.
    HistoryPanelPaintLayer* badgeLayer_;
    // The caption of the link bar's Markdown button.
    HistoryPanelCenteredTextView* markdownLabel_;
    HistoryFavoriteButton* favoriteButton_;
    QString caption_;
    QString hint_;
    std::optional<QPointF> mouseDownPoint_;
    bool mouseDownHitSelectionBadge_ = false;
    std::optional<CloudAction> mouseDownCloudAction_;
    std::optional<CloudAction> hoveredCloudAction_;
    bool didStartDrag_ = false;
    bool didDismissForCurrentDrag_ = false;
};
