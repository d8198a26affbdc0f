/*
 * Draws one history entry and looks after the preview behind it. A preview comes either from
 * applyCachedPreviewIfAvailable or from a load begun by loadEntryPreview; image and text results
 * of both go through the configure methods, which store them, mark the tile loaded and repaint.
 * Mouse events leave through the callbacks, while hover and selection come back through setters,
 * so painting reads stored state only. Switching to a different entry cancels the load and raises
 * the generation, which lets a late result be recognised as stale.
 */
#include "Capture/HistoryPanel/HistoryPanelTileView.h"

#include "Capture/History/HistoryFileReferences.h"
#include "Capture/History/HistoryImagePreviewLoader.h"
#include "Capture/History/HistoryTextContent.h"
#include "Capture/HistoryPanel/HistoryPanelEntryID.h"
#include "UI/AccentGreen.h"
#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr double cornerRadius = 12;
// Height kept free at the bottom of the card. paintEvent both shortens the body by it and places
// the caption in it, so the two cannot overlap.
constexpr double captionHeight = 24;

bool isVideo(const HistoryEntry& entry)
{
    return entry.kind.type == HistoryEntryKind::Type::video;
}

} // namespace

HistoryPanelTileView::HistoryPanelTileView(const HistoryEntry& entry, HistoryPanelPresentation presentation,
    HistoryImagePreviewLoader& previews, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , entry_(entry)
    , presentation_(presentation)
    , previews_(previews)
    , callbacks_(std::move(callbacks))
{
    setAttribute(Qt::WA_Hover);
}

HistoryPanelTileView::~HistoryPanelTileView()
{
    // The load callbacks capture this, so a pending request has to be cancelled before the tile
    // goes away.
    cancelPendingPreviewLoad();
}

QString HistoryPanelTileView::entryID() const
{
    return historyPanelEntryID(entry_);
}

void HistoryPanelTileView::reconfigure(const HistoryEntry& entry)
{
    // Compared before entry_ is replaced, because entryID() reads entry_. The same ID keeps the
    // preview and any running load; only the entry's other data is refreshed.
    const bool sameFile = historyPanelEntryID(entry) == entryID();
    entry_ = entry;
    if (!sameFile) {
        cancelPendingPreviewLoad();
        clearPreview();
    }
    update();
}

// Drops both kinds of preview, since the next entry may be of another type. Raising the generation
// makes callbacks that captured the old number fail their check.
void HistoryPanelTileView::clearPreview()
{
    loadState_ = PreviewLoadState::idle;
    ++loadGeneration_;
    previewImage_ = {};
    previewText_.clear();
}

void HistoryPanelTileView::setHovered(bool hovered)
{
    // Repaints only on a real change, so an owner may repeat the same value at no cost.
    if (isHovered_ != hovered) {
        isHovered_ = hovered;
        update();
    }
}

void HistoryPanelTileView::setSelectionState(std::optional<int> order, bool selectionModeActive)
{
    // An empty order means the tile is not selected; paintEvent draws the selection border
    // whenever an order is present.
    selectionOrder_ = order;
    selectionModeActive_ = selectionModeActive;
    update();
}

QString HistoryPanelTileView::previewKey() const
{
    const int pixelSize = HistoryPanelPresentationMetrics::previewPixelSize(presentation_);
    // The kind and pixel size are part of the key, so a video frame and an image, or two
    // presentation sizes of one file, get separate cache entries.
    return HistoryImagePreviewLoader::cacheKey(
        isVideo(entry_) ? QStringLiteral("video") : QStringLiteral("image"), entry_.fileURL, pixelSize);
}

bool HistoryPanelTileView::applyCachedPreviewIfAvailable()
{
    switch (entry_.kind.type) {
    // A colour is painted straight from the entry's hex value, so there is nothing to fetch and it
    // counts as loaded at once.
    case HistoryEntryKind::Type::color:
        loadState_ = PreviewLoadState::loaded;
        return true;
    case HistoryEntryKind::Type::text:
        // Text is taken only if it has been read already. Without a text object or a loaded value
        // the answer is false and the state stays as it was.
        if (const auto text = entry_.kind.text ? entry_.kind.text->loadedValue() : std::nullopt) {
            configureTextPreview(*text);
            return true;
        }
        return false;
    case HistoryEntryKind::Type::files:
        return false;
    case HistoryEntryKind::Type::image:
    case HistoryEntryKind::Type::video:
        // A cached preview with a null image counts as a miss, so the tile is not marked loaded
        // with nothing to draw.
        if (const auto cached = previews_.cachedPreview(previewKey()); cached && !cached->image.isNull()) {
            configureImagePreview(cached->image);
            return true;
        }
        return false;
    }
    return false;
}

// Starts the load for the current entry under the caller's generation number. Colours, file lists
// and text entries without a text object finish immediately; the others report later through
// callbacks that check stillCurrent first.
void HistoryPanelTileView::loadEntryPreview(quint64 generation)
{
    cancelPendingPreviewLoad();
    const QUrl url = entry_.fileURL;
    // A result is accepted only if the generation, the loading state and the file URL all still
    // match. For example, a load begun at generation 4 is ignored once clearPreview has moved the
    // counter to 5.
    auto stillCurrent = [this, generation, url] {
        return loadGeneration_ == generation && loadState_ == PreviewLoadState::loading && entry_.fileURL == url;
    };
    switch (entry_.kind.type) {
    case HistoryEntryKind::Type::color:
        loadState_ = PreviewLoadState::loaded;
        return;
    case HistoryEntryKind::Type::files:
        // The file list shows its names; thumbnails of copied files come with the full tile.
        loadState_ = PreviewLoadState::loaded;
        update();
        return;
    case HistoryEntryKind::Type::text: {
        if (!entry_.kind.text) {
            loadState_ = PreviewLoadState::loaded;
            return;
        }
        // A fresh context object belongs to each text load. The tile owns it, and
        // cancelPendingPreviewLoad destroys it.
        textLoadContext_ = std::make_unique<QObject>();
        entry_.kind.text->load(textLoadContext_.get(), [this, stillCurrent](const QString& text) {
            if (stillCurrent()) {
                configureTextPreview(text);
            }
        });
        return;
    }
    case HistoryEntryKind::Type::image:
    case HistoryEntryKind::Type::video: {
        const int pixelSize = HistoryPanelPresentationMetrics::previewPixelSize(presentation_);
        auto completion = [this, stillCurrent](const HistoryImagePreview& preview) {
            if (!stillCurrent()) {
                return;
            }
            // The request has delivered, so its handle is dropped; a later cancel then has nothing
            // to act on.
            pendingRequest_.reset();
            configureImagePreview(preview.image);
        };
        pendingRequest_ = isVideo(entry_)
            ? previews_.loadVideoFrame(url, pixelSize, HistoryImagePreviewLoadPriority::visible, completion)
            : previews_.load(url, pixelSize, HistoryImagePreviewLoadPriority::visible, completion);
        return;
    }
    }
}

// Can be called at any time, also with nothing pending. Only a loading state falls back to idle; a
// preview that is already loaded stays loaded and visible.
void HistoryPanelTileView::cancelPendingPreviewLoad()
{
    if (pendingRequest_) {
        pendingRequest_->cancel();
        pendingRequest_.reset();
    }
    textLoadContext_.reset();
    if (loadState_ == PreviewLoadState::loading) {
        loadState_ = PreviewLoadState::idle;
    }
}

void HistoryPanelTileView::configureImagePreview(const QImage& image)
{
    previewImage_ = image;
    loadState_ = PreviewLoadState::loaded;
    update();
}

void HistoryPanelTileView::configureVideoPreview(const QImage& image)
{
    configureImagePreview(image);
}

void HistoryPanelTileView::configureTextPreview(const QString& text)
{
    // A tile has room for a few lines only, so at most the first 600 QChars are kept, and long
    // texts do not have to be laid out in full on each paint.
    previewText_ = text.left(600);
    loadState_ = PreviewLoadState::loaded;
    update();
}

// Files show their display name, images and videos their upper-case suffix: a path ending in
// "shot.png" gives "PNG". The result is empty for a files entry without a files object or a path
// without a suffix.
QString HistoryPanelTileView::caption() const
{
    switch (entry_.kind.type) {
    case HistoryEntryKind::Type::color:
        return entry_.kind.hex.toUpper();
    case HistoryEntryKind::Type::text:
        return Localizer::string(QStringLiteral("historyPanelFilterText"));
    case HistoryEntryKind::Type::files:
        return entry_.kind.files ? entry_.kind.files->displayName() : QString();
    case HistoryEntryKind::Type::image:
    case HistoryEntryKind::Type::video:
        return QFileInfo(entry_.fileURL.path()).suffix().toUpper();
    }
    return {};
}

void HistoryPanelTileView::enterEvent(QEnterEvent*)
{
    // isHovered_ is not touched here. The owner decides and answers with setHovered, and the
    // highlight follows from that.
    if (callbacks_.onHoverChanged) {
        callbacks_.onHoverChanged(*this, true);
    }
}

void HistoryPanelTileView::leaveEvent(QEvent*)
{
    if (callbacks_.onHoverChanged) {
        callbacks_.onHoverChanged(*this, false);
    }
}

void HistoryPanelTileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && callbacks_.onPrimaryClick) {
        callbacks_.onPrimaryClick(*this, event->modifiers());
    }
}

void HistoryPanelTileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset keeps the antialiased edge of the card inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(clip, QColor::fromRgbF(1, 1, 1, isHovered_ ? 0.14f : 0.08f));

    const QRectF body = card.adjusted(8, 8, -8, -captionHeight);
    painter.save();
    // Clips the content to the rounded card; the restore after the switch lifts the clip again
    // before the caption and border are drawn.
    painter.setClipPath(clip);
    switch (entry_.kind.type) {
    case HistoryEntryKind::Type::color: {
        QPainterPath swatch;
        swatch.addRoundedRect(body, 8, 8);
        // QColor reads a hex name only with a leading '#', so "FF8800" becomes "#FF8800" and a
        // value that has the sign is used unchanged.
        painter.fillPath(swatch, QColor(entry_.kind.hex.startsWith('#') ? entry_.kind.hex : '#' + entry_.kind.hex));
        break;
    }
    case HistoryEntryKind::Type::text:
    case HistoryEntryKind::Type::files: {
        const QString text = entry_.kind.type == HistoryEntryKind::Type::text ? previewText_ : caption();
        painter.setPen(QColor::fromRgbF(1, 1, 1, 0.86f));
        painter.setFont(ChromeText::systemFont(12, QFont::Normal));
        painter.drawText(body, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        break;
    }
    case HistoryEntryKind::Type::image:
    case HistoryEntryKind::Type::video:
        if (!previewImage_.isNull()) {
            QSizeF size = previewImage_.size();
            // Fits the whole image into the body without distortion. A 200 x 100 image in a 100 x
            // 100 body becomes 100 x 50 and is centred with 25 free above and below.
            size.scale(body.size(), Qt::KeepAspectRatio);
            const QRectF target(body.center().x() - size.width() / 2, body.center().y() - size.height() / 2,
                size.width(), size.height());
            painter.drawImage(target, previewImage_);
        }
        break;
    }
    painter.restore();

    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.7f));
    ChromeText::drawLine(painter,
        QRectF(card.left() + 10, card.bottom() - captionHeight, card.width() - 20, captionHeight), caption(),
        ChromeText::systemFont(11, QFont::DemiBold), Qt::AlignHCenter, Qt::ElideMiddle);

    if (isHovered_ || selectionOrder_) {
        QColor border = accentGreen();
        // Selection outranks hover: a selected tile gets the stronger, 2-wide border even while
        // the pointer is over it.
        border.setAlphaF(selectionOrder_ ? 0.95f : 0.6f);
        painter.setPen(QPen(border, selectionOrder_ ? 2 : 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset leaves room for half the pen width, so the border is not cut off at the
        // widget's edge.
        painter.drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), cornerRadius, cornerRadius);
    }
}
