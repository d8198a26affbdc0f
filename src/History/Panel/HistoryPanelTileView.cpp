/*
 * Shows one history entry as a card with a preview area, a caption and badges, and turns pointer
 * input into callbacks or a file drag. Giving the tile an entry resets its state and picks a first
 * caption; a later load fills in the preview, and a generation counter together with the load
 * state drops results that arrive too late. State changes end in refresh(), which updates the
 * child labels and invalidates the two painted layers. A press records what it hit, a long enough
 * move turns it into a drag, and a release without a drag runs at most one callback. Painting,
 * child layout and hit tests take their rectangles from the same frames().
 */
#include "History/Panel/HistoryPanelTileView.h"

#include "History/Panel/HistoryFavoriteButton.h"
#include "History/Panel/HistoryPanelCenteredTextView.h"
#include "History/Panel/HistoryPanelEntryID.h"
#include "History/Panel/HistoryPanelPaintLayer.h"
#include "History/Panel/HistoryPanelSymbol.h"
#include "History/Store/HistoryFilePreviewLoader.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryImagePreview.h"
#include "History/Store/HistoryImagePreviewLoader.h"
#include "History/Store/HistoryTextContent.h"
#include "UI/AccentGreen.h"
#include "UI/ChromeText.h"
#include "UI/WindowFrame.h"
#include "Utilities/Localizer.h"

#include <QCursor>
#include <QDateTime>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolTip>

#include <cmath>

namespace {

constexpr double cornerRadius = 8;
constexpr double filePreviewRefreshS = 2;
// Counted in user-perceived characters. The preview label and the tool tip of a text entry both
// get the text shortened to this.
constexpr int textPreviewCharacters = 600;

using Type = HistoryEntryKind::Type;

// Goes by the path's suffix in either case, so "A.GIF" counts; the image data is not looked at.
// Both the badge and the first caption depend on it.
bool isGif(const HistoryEntry& entry)
{
    return QFileInfo(entry.fileURL.path()).suffix().toLower() == QLatin1String("gif");
}

// Text and colour entries are left out. startDrag() filters the dragged entries with this, and
// reconfigure() uses it to choose the hint.
bool supportsDrag(const HistoryEntry& entry)
{
    return entry.kind.type == Type::files || entry.kind.type == Type::image || entry.kind.type == Type::video;
}

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}

QColor black(double alpha)
{
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
}

QColor accent(double alpha)
{
    QColor color = accentGreen();
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QDateTime entryDate(const HistoryEntry& entry)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(entry.createdAt.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count());
}

// The first n user-perceived characters of the text.
QString firstCharacters(const QString& text, int n)
{
    // Counting grapheme boundaries keeps surrogate pairs and combining marks whole, where a cut by
    // QChar could split them. Running past the end sets the position to -1: a text of 3 characters
    // with n = 600 stops that way and is returned whole, while with n = 3 the finder rests at the
    // end and left() gives the same text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count < n && finder.toNextBoundary() >= 0) {
        ++count;
    }
    return finder.position() < 0 ? text : text.left(finder.position());
}

// Qt guesses whether a tool tip is rich text; entry texts and paths may look
// like markup, so they go in escaped, as explicit rich text.
QString plainToolTip(const QString& text)
{
    // Escaping has to come before the line breaks are replaced, or the inserted br tags would be
    // escaped too and show up as text.
    return QStringLiteral("<p style='white-space:pre-wrap'>")
        + text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")) + QStringLiteral("</p>");
}

// Counts from the first call in this process and does not follow changes of the wall clock, so
// differences between two values are usable as ages. The values mean nothing outside the running
// process.
double monotonicSeconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(timer.elapsed()) / 1000.0;
}

QFont metaFont(HistoryPanelPresentation presentation)
{
    return ChromeText::evenDigitSystemFont(
        presentation == HistoryPanelPresentation::dialog ? 12 : 9.5, QFont::DemiBold);
}

QFont previewFont(HistoryPanelPresentation presentation, QFont::Weight weight)
{
    return ChromeText::systemFont(presentation == HistoryPanelPresentation::dialog ? 13 : 12, weight);
}

} // namespace

// Qt stacks sibling widgets in creation order, which follows the order the members are declared in
// the class, not the order of this list. The hint has to be created after the text preview, and
// the Markdown label after the badge layer, which paints the button behind it.
HistoryPanelTileView::HistoryPanelTileView(const HistoryEntry& entry, HistoryPanelPresentation presentation,
    HistoryImagePreviewLoader& previews, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , entry_(entry)
    , presentation_(presentation)
    , previews_(previews)
    , callbacks_(std::move(callbacks))
    , textPreviewLabel_(new HistoryPanelCenteredTextView(this))
    , overlayLabel_(new HistoryPanelCenteredTextView(this))
    , metaLabel_(new HistoryPanelCenteredTextView(this))
    , badgeLayer_(new HistoryPanelPaintLayer([this](QPainter& painter) { paintBadges(painter); }, this))
    , markdownLabel_(new HistoryPanelCenteredTextView(this))
    , favoriteButton_(new HistoryFavoriteButton(this))
{
    using Mode = HistoryPanelCenteredTextView::LineBreakMode;
    // Without this attribute Qt sends no hover events, and event() needs HoverMove and HoverLeave
    // to highlight the link buttons while no mouse button is down.
    setAttribute(Qt::WA_Hover);
    // The labels lie over the card, but presses on them have to reach the tile's own mouse
    // handlers.
    for (HistoryPanelCenteredTextView* label : { textPreviewLabel_, overlayLabel_, metaLabel_, markdownLabel_ }) {
        label->setIgnoresHitTesting(true);
    }
    textPreviewLabel_->setFont(previewFont(presentation_, QFont::Medium));
    textPreviewLabel_->setTextColor(white(0.84));
    textPreviewLabel_->setAlignment(Qt::AlignLeft);
    textPreviewLabel_->setHorizontalInset(12);
    textPreviewLabel_->setVerticalInset(9);
    textPreviewLabel_->setLineBreakMode(Mode::wordWrapping);
    textPreviewLabel_->hide();
    overlayLabel_->setFont(previewFont(presentation_, QFont::Bold));
    overlayLabel_->setHorizontalInset(10);
    overlayLabel_->setVerticalInset(8);
    overlayLabel_->setLineBreakMode(Mode::wordWrapping);
    // Above the text preview: the hint stays readable over a text.
    overlayLabel_->setBackground(black(0.56), 5);
    overlayLabel_->hide();
    metaLabel_->setFont(metaFont(presentation_));
    metaLabel_->setTextColor(white(0.56));
    metaLabel_->setHorizontalInset(0);
    markdownLabel_->setStringValue(QStringLiteral("MD"));
    markdownLabel_->setFont(ChromeText::monospacedDigitFont(11, QFont::Bold));
    markdownLabel_->setHorizontalInset(0);
    markdownLabel_->hide();
    favoriteButton_->hide();
    favoriteButton_->onAction = [this] {
        if (callbacks_.onFavoriteToggle) {
            callbacks_.onFavoriteToggle(*this);
        }
    };
    // Has to come last: it ends in refresh(), which touches each of the child widgets created
    // above.
    reconfigure(entry);
}

HistoryPanelTileView::~HistoryPanelTileView()
{
    // A completion that still arrives does no harm, as it tests a QPointer to the tile before
    // using it; cancelling spares the loader work nobody waits for.
    if (pendingRequest_) {
        pendingRequest_->cancel();
    }
}

QString HistoryPanelTileView::entryID() const
{
    return historyPanelEntryID(entry_);
}

// The flag in the result is isFileReference. It selects the blue style with room for an icon, and
// mediaBadgeWidth() and paintBadges() both branch on it. Images other than GIFs, texts and colours
// have no badge.
std::optional<HistoryPanelTileView::MediaBadge> HistoryPanelTileView::mediaBadge(const HistoryEntry& entry)
{
    switch (entry.kind.type) {
    case Type::files:
        return MediaBadge { entry.kind.files ? entry.kind.files->typeLabel() : QString(), true };
    case Type::video:
        return MediaBadge { QStringLiteral("MP4"), false };
    case Type::image:
        return isGif(entry) ? std::optional(MediaBadge { QStringLiteral("GIF"), false }) : std::nullopt;
    default:
        return std::nullopt;
    }
}

double HistoryPanelTileView::mediaBadgeWidth(const MediaBadge& badge)
{
    const QFont font = ChromeText::monospacedDigitFont(10, badge.isFileReference ? QFont::DemiBold : QFont::Bold);
    // The added widths are the insets paintBadges() uses: 22 + 7 = 29 for file references, 7 + 7 =
    // 14 for the others. Rounding up keeps the label from being elided for a fraction of a pixel;
    // a label 20.3 wide in an MP4 badge gives 21 + 14 = 35. The font must stay the same in both
    // places.
    return std::ceil(ChromeText::measure(badge.label, font).width()) + (badge.isFileReference ? 29 : 14);
}

QString HistoryPanelTileView::overlayHint(const HistoryEntry& entry, bool supportsDrag)
{
    // A missing source takes precedence over the copy and drag hints. File entries without a
    // resolution fall through and get the ordinary hint.
    if (entry.kind.type == Type::files && entry.kind.files) {
        if (const auto resolution = entry.kind.files->resolution(); resolution && !resolution->isComplete()) {
            return Localizer::string(QStringLiteral("historyPanelSourceUnavailableHint"));
        }
    }
    if (!supportsDrag) {
        return Localizer::string(QStringLiteral("historyPanelCopyHint"));
    }
    QString hint = Localizer::string(QStringLiteral("historyPanelCopyDragHint"));
    // The translated hint joins its parts with a middle dot; here each part gets its own line. A
    // translation without that separator stays on one line.
    hint.replace(QStringLiteral(" \u00B7 "), QStringLiteral("\n"));
    return hint;
}

// Builds the picture for dragging several files: two shadow cards, the front card at offset 6 and
// a bubble with the count. An empty base gives a blank 120 by 80 card. The canvas is 12 larger
// than the card each way, so 120 by 80 becomes 132 by 92, with 6 left over beyond the front card
// for the bubble.
QImage HistoryPanelTileView::multiDragImage(const QImage& base, int count)
{
    const bool usable = base.width() > 0 && base.height() > 0;
    const QSizeF card = usable ? QSizeF(base.size()) / base.devicePixelRatio() : QSizeF(120, 80);
    const QSizeF canvas(card.width() + 12, card.height() + 12);
    QImage image(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn y-up, as the cards stack towards the top right.
    painter.translate(0, canvas.height());
    painter.scale(1, -1);
    const auto cardAt = [&](double offset) { return QRectF(QPointF(offset, offset), card); };
    painter.setPen(Qt::NoPen);
    painter.setBrush(black(0.3));
    painter.drawRoundedRect(cardAt(0), 8, 8);
    painter.drawRoundedRect(cardAt(3), 8, 8);
    painter.setBrush(black(0.18));
    painter.drawRoundedRect(cardAt(6), 8, 8);
    if (usable) {
        painter.save();
        // The base image itself stays upright.
        painter.translate(0, 6 + card.height() + 6);
        // This second flip mirrors the picture about the middle of the front card: with a card 80
        // high, y = 6 goes to 86 and 86 to 6. The image therefore covers the same rectangle but is
        // no longer upside down.
        painter.scale(1, -1);
        painter.drawImage(QRectF(QPointF(6, 6), card), base);
        painter.restore();
    }
    const QRectF bubble(canvas.width() - 30, canvas.height() - 30, 28, 28);
    painter.setBrush(accent(0.96));
    painter.drawEllipse(bubble);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(white(0.86));
    painter.drawEllipse(bubble.adjusted(0.75, 0.75, -0.75, -0.75));
    painter.resetTransform();
    painter.setPen(Qt::white);
    // Text drawn under the flip would be mirrored, so the transform is reset and the bubble's y is
    // converted by hand. On a canvas 92 high the bubble sits at y = 62 counted from below, which
    // is 92 - 62 - 28 = 2 from the top.
    const QRectF bubbleInWidget(bubble.x(), canvas.height() - bubble.y() - bubble.height(), 28, 28);
    ChromeText::drawLine(painter, bubbleInWidget, QString::number(count),
        ChromeText::monospacedDigitFont(13, QFont::Bold), Qt::AlignHCenter, Qt::ElideNone);
    return image;
}

// Takes six hex digits in either case, with surrounding spaces and one leading # allowed: "
// #ff8000 " gives 255, 128, 0. Short forms such as "#FFF" fail the length test. The caller has to
// handle the empty result; paintCard() falls back to black.
std::optional<QColor> HistoryPanelTileView::colorFromHex(const QString& text)
{
    QString hex = text.trimmed().toUpper();
    if (hex.startsWith(QLatin1Char('#'))) {
        hex.remove(0, 1);
    }
    if (hex.size() != 6) {
        return std::nullopt;
    }
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    return QColor((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

void HistoryPanelTileView::reconfigure(const HistoryEntry& entry)
{
    // Must run while loadState_ still belongs to the old entry, because it does nothing unless a
    // load is in progress.
    cancelPendingPreviewLoad();
    // Raised here as well, since the call above leaves the counter alone when nothing was loading.
    // Raising the drag counter makes a file resolution started for the old entry drop its result.
    ++loadGeneration_;
    ++fileDragGeneration_;
    // Far enough in the past that the age test in setHovered() passes until a file preview load
    // has been started.
    lastFilePreviewRefreshS_ = -1e9;
    entry_ = entry;
    loadState_ = PreviewLoadState::idle;
    previewImage_ = {};
    previewText_.clear();
    scaledPreview_ = {};
    setToolTip({});
    hint_ = overlayHint(entry_, supportsDrag(entry_));
    isHovered_ = false;
    hoveredCloudAction_.reset();
    selectionModeActive_ = false;
    selectionOrder_.reset();
    sourcesAvailable_ = true;
    // Asks by the entry's file URL, so entry_ must already be the new one.
    refreshFavoriteState();
    resetPointerState();
    didDismissForCurrentDrag_ = false;
    configureForKind();
    refresh();
}

// Sets what can be shown before a load. The captions of images, and of videos with a known size,
// are replaced once the preview arrives with its pixel dimensions.
void HistoryPanelTileView::configureForKind()
{
    switch (entry_.kind.type) {
    case Type::color:
        caption_ = datedCaption(entry_.kind.hex.toUpper());
        // The hex value is the whole preview, so there is nothing to load and the state can be
        // final at once.
        loadState_ = PreviewLoadState::loaded;
        break;
    case Type::text:
        caption_ = datedCaption(Localizer::string(QStringLiteral("historyPanelFilterText")));
        break;
    case Type::files: {
        caption_ = entry_.kind.files ? entry_.kind.files->displayName() : QString();
        if (entry_.kind.files) {
            // Tool tips are plain text: paths may hold anything.
            QStringList lines { entry_.kind.files->typeLabel() };
            const auto& references = entry_.kind.files->references();
            // The tool tip holds the type label and at most 20 paths, so an entry with 50 files
            // gives 21 items.
            for (size_t i = 0; i < references.size() && i < 20; ++i) {
                lines << references[i].path;
            }
            setToolTip(plainToolTip(lines.join(QLatin1Char('\n'))));
        }
        refreshFileAvailability();
        break;
    }
    case Type::image:
        caption_ = datedCaption(Localizer::string(
            isGif(entry_) ? QStringLiteral("historyPanelFilterGIF") : QStringLiteral("historyPanelFilterScreenshots")));
        break;
    case Type::video:
        caption_ = datedCaption(Localizer::string(QStringLiteral("historyPanelFilterMP4")));
        break;
    }
}

void HistoryPanelTileView::setHovered(bool hovered)
{
    // Repeated calls with the same value stop here, so they neither query the favourite state
    // again nor start a file reload.
    if (hovered == isHovered_) {
        return;
    }
    isHovered_ = hovered;
    if (!hovered) {
        mouseDownCloudAction_.reset();
        hoveredCloudAction_.reset();
    }
    refreshFavoriteState();
    if (entry_.kind.type == Type::files) {
        refreshFileAvailability();
        // Moved, deleted or renamed files show up again at most every 2 seconds.
        if (hovered && loadState_ == PreviewLoadState::loaded
            && monotonicSeconds() - lastFilePreviewRefreshS_ > filePreviewRefreshS) {
            loadState_ = PreviewLoadState::loading;
            // Raising the generation makes earlier requests stale, and the state has to be loading
            // already, because the completion tests both. previewImage_ is left alone, so the old
            // picture stays until the new one arrives. A preview requested at 10.0 s is not
            // reloaded by a hover at 11.5 s, but is at 12.1 s.
            loadEntryPreview(++loadGeneration_);
        }
    }
    refresh();
}

// The order is the number drawn in the badge; an empty one means not selected. It also decides the
// border colour while the tile is not hovered.
void HistoryPanelTileView::setSelectionState(std::optional<int> order, bool selectionModeActive)
{
    selectionOrder_ = order;
    selectionModeActive_ = selectionModeActive;
    refresh();
}

void HistoryPanelTileView::refreshFavoriteState()
{
    // Without a callback the entry counts as not a favourite.
    isFavorite_ = callbacks_.isFavorite && callbacks_.isFavorite(entry_.fileURL);
    refresh();
}

void HistoryPanelTileView::refreshFileAvailability()
{
    if (entry_.kind.type != Type::files || !entry_.kind.files) {
        return;
    }
    const auto resolution = entry_.kind.files->resolution();
    // No resolution counts as available, so the notice needs a resolution that is known to be
    // incomplete. The hint and the caption are taken again here because they come from the same
    // file references and may have changed with them.
    sourcesAvailable_ = !resolution || resolution->isComplete();
    hint_ = overlayHint(entry_, true);
    caption_ = entry_.kind.files->displayName();
    refresh();
}

bool HistoryPanelTileView::showsUnavailableNotice() const
{
    // While hovered, the notice gives way to the overlay, which covers the same rectangle and
    // carries the unavailable hint itself.
    return entry_.kind.type == Type::files && !sourcesAvailable_ && !isHovered_;
}

// Must name the preview as the loader does, by kind, URL and pixel size, or
// applyCachedPreviewIfAvailable() would miss previews that are already there.
QString HistoryPanelTileView::previewKey() const
{
    const int pixelSize = HistoryPanelPresentationMetrics::previewPixelSize(presentation_);
    return HistoryImagePreviewLoader::cacheKey(
        entry_.kind.type == Type::video ? QStringLiteral("video") : QStringLiteral("image"), entry_.fileURL, pixelSize);
}

// Tries to show the entry without starting a load; true means none is needed. Colours were already
// marked as loaded by configureForKind(), while texts and media go through the same configure
// methods as a finished load. File entries answer false, so their preview comes through
// loadEntryPreview().
bool HistoryPanelTileView::applyCachedPreviewIfAvailable()
{
    switch (entry_.kind.type) {
    case Type::color:
        return true;
    case Type::text:
        if (const auto text = entry_.kind.text ? entry_.kind.text->loadedValue() : std::nullopt) {
            configureTextPreview(*text);
            return true;
        }
        return false;
    case Type::files:
        return false;
    case Type::image:
    case Type::video:
        if (const auto cached = previews_.cachedPreview(previewKey())) {
            const QSize size(cached->pixelWidth, cached->pixelHeight);
            entry_.kind.type == Type::video ? configureVideoPreview(cached->image, size)
                                            : configureImagePreview(cached->image, size);
            return true;
        }
        return false;
    }
    return false;
}

// The caller has to set loadState_ to loading first and pass the current loadGeneration_, as
// setHovered() does; otherwise the completions reject their own result. An earlier request is
// cancelled before a new one takes its place.
void HistoryPanelTileView::loadEntryPreview(quint64 generation)
{
    if (pendingRequest_) {
        pendingRequest_->cancel();
        pendingRequest_.reset();
    }
    const QUrl url = entry_.fileURL;
    QPointer<HistoryPanelTileView> self(this);
    // The tile must still exist, which has to be tested first as the rest reads from it. Then no
    // newer load may have begun, the load may not have been cancelled, and the entry must be the
    // same. A load started with generation 4 is dropped after reconfigure(), which brings the
    // counter to at least 5.
    auto stillCurrent = [self, generation, url] {
        return self && self->loadGeneration_ == generation && self->loadState_ == PreviewLoadState::loading
            && self->entry_.fileURL == url;
    };
    const int pixelSize = HistoryPanelPresentationMetrics::previewPixelSize(presentation_);
    switch (entry_.kind.type) {
    case Type::color:
        loadState_ = PreviewLoadState::loaded;
        return;
    case Type::files:
        // Taken when the load starts, not when it ends, so the refresh interval counts from the
        // request.
        lastFilePreviewRefreshS_ = monotonicSeconds();
        if (!entry_.kind.files) {
            loadState_ = PreviewLoadState::loaded;
            return;
        }
        pendingRequest_ = HistoryFilePreviewLoader::shared().load(
            entry_.kind.files, pixelSize, [this, stillCurrent](const HistoryFilePreview& preview) {
                if (!stillCurrent()) {
                    return;
                }
                pendingRequest_.reset();
                loadState_ = PreviewLoadState::loaded;
                previewImage_ = preview.image;
                scaledPreview_ = {};
                // Loading may have changed what is known about the sources, so notice, hint and
                // caption are brought up to date; this also does the final refresh().
                refreshFileAvailability();
            });
        return;
    case Type::text:
        if (!entry_.kind.text) {
            loadState_ = PreviewLoadState::loaded;
            return;
        }
        // A text load leaves no pendingRequest_ to cancel. It gets a context object instead, which
        // cancelPendingPreviewLoad() destroys; a new load replaces the previous one.
        textLoadContext_ = std::make_unique<QObject>();
        entry_.kind.text->load(textLoadContext_.get(), [this, stillCurrent](const QString& text) {
            if (stillCurrent()) {
                configureTextPreview(text);
            }
        });
        return;
    case Type::image:
    case Type::video: {
        const bool video = entry_.kind.type == Type::video;
        auto completion = [this, stillCurrent, video](const HistoryImagePreview& preview) {
            if (!stillCurrent()) {
                return;
            }
            pendingRequest_.reset();
            const QSize size(preview.pixelWidth, preview.pixelHeight);
            video ? configureVideoPreview(preview.image, size) : configureImagePreview(preview.image, size);
        };
        pendingRequest_ = video
            ? previews_.loadVideoFrame(url, pixelSize, HistoryImagePreviewLoadPriority::visible, completion)
            : previews_.load(url, pixelSize, HistoryImagePreviewLoadPriority::visible, completion);
        return;
    }
    }
}

void HistoryPanelTileView::cancelPendingPreviewLoad()
{
    // A finished preview is left as it is. Only a running load is dropped, and the state goes back
    // to idle so that it can be started again.
    if (loadState_ != PreviewLoadState::loading) {
        return;
    }
    // Covers a completion that is already on its way when the request is cancelled: its generation
    // no longer matches.
    ++loadGeneration_;
    if (pendingRequest_) {
        pendingRequest_->cancel();
        pendingRequest_.reset();
    }
    textLoadContext_.reset();
    loadState_ = PreviewLoadState::idle;
}

QString HistoryPanelTileView::datedCaption(const QString& text) const
{
    return HistoryImagePreview::withDate(text, entryDate(entry_));
}

void HistoryPanelTileView::setCaptionFromPreview(QSize pixelSize)
{
    caption_ = HistoryImagePreview::metadata(pixelSize.width(), pixelSize.height(), entryDate(entry_));
}

void HistoryPanelTileView::configureImagePreview(const QImage& image, QSize pixelSize)
{
    pendingRequest_.reset();
    loadState_ = PreviewLoadState::loaded;
    previewImage_ = image;
    // cachedScaledPreview() compares just the pixel size, so a new image that scales to the same
    // size would keep showing the old picture if this copy were not dropped.
    scaledPreview_ = {};
    setCaptionFromPreview(pixelSize);
    refresh();
}

void HistoryPanelTileView::configureVideoPreview(const QImage& image, QSize pixelSize)
{
    pendingRequest_.reset();
    loadState_ = PreviewLoadState::loaded;
    previewImage_ = image;
    scaledPreview_ = {};
    // A frame without usable dimensions keeps the dated caption set by configureForKind() instead
    // of showing a size of zero.
    if (pixelSize.width() >= 1 && pixelSize.height() >= 1) {
        setCaptionFromPreview(pixelSize);
    }
    refresh();
}

void HistoryPanelTileView::configureTextPreview(const QString& text)
{
    previewText_ = firstCharacters(text, textPreviewCharacters);
    setToolTip(plainToolTip(previewText_));
    previewImage_ = {};
    caption_ = datedCaption(Localizer::string(QStringLiteral("historyPanelFilterText")));
    pendingRequest_.reset();
    loadState_ = PreviewLoadState::loaded;
    refresh();
}

// Computes the tile's geometry from its width and presentation. For a width of 200 outside the
// dialog the preview is 176 by 88 at (12, 12), its right edge at 188 and its bottom at 100. The
// cloud badge starts at (7, 7) and the link bar at x = 35; the selection badge is at (175, 7), the
// favourite button below it at (175, 89), and the caption at y = 109. The badges overhang the
// preview's edges by 5 to 7.
HistoryPanelTileView::Frames HistoryPanelTileView::frames() const
{
    Frames f;
    const double w = width();
    f.preview = QRectF(12, 12, w - 24, presentation_ == HistoryPanelPresentation::dialog ? 98 : 88);
    const QRectF& p = f.preview;
    f.cloudBadge = QRectF(p.left() - 5, p.top() - 5, 24, 22);
    f.cloudActionBar = QRectF(f.cloudBadge.right() + 4, f.cloudBadge.top(), 52, 22);
    f.selectionBadge = QRectF(p.right() - 13, p.top() - 5, 18, 18);
    if (const auto badge = mediaBadge(entry_)) {
        f.mediaBadge = QRectF(p.left() - 5, p.bottom() - 11, mediaBadgeWidth(*badge), 18);
    }
    // Centred under the selection badge, so the two stay in one column if that badge is moved.
    f.favorite = QRectF(f.selectionBadge.center().x() - 9, p.bottom() - 11, 18, 18);
    f.meta = QRectF(12, p.bottom() + 9, w - 24, 18);
    return f;
}

void HistoryPanelTileView::refresh()
{
    using Mode = HistoryPanelCenteredTextView::LineBreakMode;
    // refresh() runs on each change of state, so a label's text is set just when it differs. An
    // empty text hides the label even if it was asked to be visible.
    const auto show = [](HistoryPanelCenteredTextView* label, const QString& text, bool visible) {
        if (label->stringValue() != text) {
            label->setStringValue(text);
        }
        label->setVisible(visible && !text.isEmpty());
    };
    // File entries have no text preview, so their label serves for the unavailable notice.
    if (entry_.kind.type == Type::files) {
        show(textPreviewLabel_, Localizer::string(QStringLiteral("historyPanelSourceUnavailable")),
            showsUnavailableNotice());
    } else {
        show(textPreviewLabel_, previewText_, entry_.kind.type == Type::text);
    }
    show(overlayLabel_, hint_, isHovered_);
    // Cutting in the middle keeps both the start of a file name and its extension readable; the
    // other captions lose their end.
    const Mode captionMode = entry_.kind.type == Type::files ? Mode::truncatingMiddle : Mode::truncatingTail;
    if (metaLabel_->lineBreakMode() != captionMode) {
        metaLabel_->setLineBreakMode(captionMode);
    }
    show(metaLabel_, caption_, true);
    // Black on the accent fill while pressed, matching what paintBadges() does for the link icon
    // next to it.
    const QColor markdownColor = mouseDownCloudAction_ == CloudAction::markdown ? Qt::black : Qt::white;
    if (markdownLabel_->textColor() != markdownColor) {
        markdownLabel_->setTextColor(markdownColor);
    }
    markdownLabel_->setVisible(isCloudActionBarShown());
    if (favoriteButton_->isFavorite() != isFavorite_) {
        favoriteButton_->setFavorite(isFavorite_);
    }
    favoriteButton_->setVisible(isFavoriteShown());
    // The card and the badges are painted from the state above and not by child labels, so both
    // layers have to be told to paint again.
    card_.invalidate();
    badgeLayer_->invalidate();
    update();
}

// The children's frames depend on width and presentation alone, which is why refresh() need not
// lay them out. The media badge's width does follow the entry, but that badge is painted and takes
// its frame at paint time.
void HistoryPanelTileView::resizeEvent(QResizeEvent* event)
{
    const Frames f = frames();
    const QRect preview = f.preview.toAlignedRect();
    textPreviewLabel_->setGeometry(preview);
    overlayLabel_->setGeometry(preview);
    metaLabel_->setGeometry(f.meta.toAlignedRect());
    // Covers the whole tile because the badges reach beyond the preview area.
    badgeLayer_->setGeometry(rect());
    markdownLabel_->setGeometry(cloudButtonFrame(f, CloudAction::markdown).toAlignedRect());
    favoriteButton_->setGeometry(f.favorite.toAlignedRect());
    QWidget::resizeEvent(event);
}

QColor HistoryPanelTileView::borderColor() const
{
    // Hover wins over selection, so a selected tile under the pointer shows the hover border.
    if (isHovered_) {
        return accent(0.8);
    }
    return selectionOrder_ ? accent(0.95) : white(0.08);
}

std::optional<HistoryPanelTileView::CloudAction> HistoryPanelTileView::cloudAction(QPointF point) const
{
    // A hidden bar has no hits, so a press there counts as one on the card.
    if (!isCloudActionBarShown()) {
        return std::nullopt;
    }
    for (const CloudAction action : { CloudAction::markdown, CloudAction::plainLink }) {
        if (cloudButtonFrame(frames(), action).contains(point)) {
            return action;
        }
    }
    return std::nullopt;
}

// Two buttons 24 wide with a gap of 4 fill the bar's 52: in a tile 200 wide they span x = 35 to 59
// and 63 to 87. A point in the gap belongs to neither.
QRectF HistoryPanelTileView::cloudButtonFrame(const Frames& f, CloudAction action)
{
    const QRectF& bar = f.cloudActionBar;
    return { bar.left() + (action == CloudAction::markdown ? 0 : 28), bar.top(), 24, 22 };
}

QString HistoryPanelTileView::cloudActionToolTip(CloudAction action)
{
    return Localizer::string(action == CloudAction::markdown ? QStringLiteral("historyPanelCopyMarkdownLink")
                                                             : QStringLiteral("historyPanelCopyPlainLink"));
}

bool HistoryPanelTileView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverLeave: {
        const std::optional<CloudAction> hovered = event->type() == QEvent::HoverMove
            ? cloudAction(static_cast<QHoverEvent*>(event)->position())
            : std::nullopt;
        // Hover moves arrive at each step of the pointer; a refresh is needed just when it enters
        // or leaves a button. The event still goes on to QWidget afterwards.
        if (hovered != hoveredCloudAction_) {
            hoveredCloudAction_ = hovered;
            refresh();
        }
        break;
    }
    case QEvent::ToolTip: {
        // The link bar is drawn on the card: its buttons' tips are the tile's.
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<CloudAction> action = cloudAction(help->pos())) {
            // Given the button's rectangle, Qt hides the tip once the pointer leaves it, so the
            // neighbouring button can show its own. Returning true keeps the tile's general tool
            // tip from appearing instead.
            QToolTip::showText(help->globalPos(), cloudActionToolTip(*action), this,
                cloudButtonFrame(frames(), *action).toAlignedRect());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void HistoryPanelTileView::enterEvent(QEnterEvent*)
{
    // With a callback set, the owner decides about hovering and has to call setHovered() itself;
    // the tile changes nothing on its own. The same holds for leaving.
    if (callbacks_.onHoverChanged) {
        callbacks_.onHoverChanged(*this, true);
    } else {
        setHovered(true);
    }
}

void HistoryPanelTileView::leaveEvent(QEvent*)
{
    if (callbacks_.onHoverChanged) {
        callbacks_.onHoverChanged(*this, false);
    } else {
        setHovered(false);
    }
}

// Does not repaint, so callers that need it call refresh(). Clearing didStartDrag_ also stops a
// drag whose files are still being resolved, as the completion in startDrag() tests it.
void HistoryPanelTileView::resetPointerState()
{
    mouseDownPoint_.reset();
    mouseDownHitSelectionBadge_ = false;
    mouseDownCloudAction_.reset();
    didStartDrag_ = false;
}

void HistoryPanelTileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepting the press keeps it from passing to the parent and makes this tile the receiver of
    // the moves and the release that follow.
    event->accept();
    const QPointF point = event->position();
    const Frames f = frames();
    // A file resolution left over from an earlier press must not start a drag during this one.
    ++fileDragGeneration_;
    mouseDownPoint_ = point;
    // The margin of 7 on each side turns the badge of 18 by 18 into a target of 32 by 32. The
    // release applies the same margin.
    mouseDownHitSelectionBadge_ = isSelectionBadgeShown() && f.selectionBadge.adjusted(-7, -7, 7, 7).contains(point);
    mouseDownCloudAction_ = cloudAction(point);
    didStartDrag_ = false;
    didDismissForCurrentDrag_ = false;
    refresh();
}

void HistoryPanelTileView::mouseMoveEvent(QMouseEvent* event)
{
    // Presses on the selection badge or a link button do not turn into drags, and a drag that has
    // begun is not started a second time.
    if (didStartDrag_ || !mouseDownPoint_ || mouseDownHitSelectionBadge_ || mouseDownCloudAction_
        || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    // Measured as a straight line from the press: 3 across and 4 down count as 5. A distance equal
    // to the threshold is still a click.
    if (QLineF(*mouseDownPoint_, event->position()).length() <= dragThreshold) {
        return;
    }
    // Set before the call, because a file resolution finishing later takes this flag as the sign
    // that the drag is still wanted.
    didStartDrag_ = true;
    startDrag();
}

void HistoryPanelTileView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !mouseDownPoint_) {
        return;
    }
    // A press that became a drag must not end as a click as well.
    if (didStartDrag_) {
        resetPointerState();
        return;
    }
    const QPointF point = event->position();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const std::optional<CloudAction> pressedAction = mouseDownCloudAction_;
    const bool onBadge = mouseDownHitSelectionBadge_ && isSelectionBadgeShown()
        && frames().selectionBadge.adjusted(-7, -7, 7, 7).contains(point);
    // The record is copied above and cleared before the callbacks run, so one that reconfigures
    // the tile finds no half-finished press.
    resetPointerState();
    refresh();
    if (pressedAction) {
        // The release has to be on the button that was pressed. Elsewhere the press is dropped and
        // does not count as a click on the card.
        if (cloudAction(point) == pressedAction && callbacks_.onCloudAction) {
            callbacks_.onCloudAction(*this, *pressedAction);
        }
        return;
    }
    if (onBadge) {
        if (callbacks_.onSelectionToggle) {
            callbacks_.onSelectionToggle(*this, modifiers);
        }
        return;
    }
    if (callbacks_.onPrimaryClick) {
        callbacks_.onPrimaryClick(*this, modifiers);
    }
}

void HistoryPanelTileView::startDrag()
{
    // The provider can supply several entries, for example a selection; without one just this
    // tile's entry is dragged. Entries that cannot be dragged are removed, and if none is left no
    // drag starts.
    std::vector<HistoryEntry> entries
        = callbacks_.dragEntriesProvider ? callbacks_.dragEntriesProvider(*this) : std::vector<HistoryEntry> { entry_ };
    std::erase_if(entries, [](const HistoryEntry& entry) { return !supportsDrag(entry); });
    if (entries.empty()) {
        return;
    }
    const bool hasFileList = std::any_of(
        entries.begin(), entries.end(), [](const HistoryEntry& entry) { return entry.kind.type == Type::files; });
    // Images and videos have a file of their own, so their URLs can go out at once. As soon as one
    // file list is among the entries, its sources have to be resolved first.
    if (!hasFileList) {
        QList<QUrl> urls;
        for (const HistoryEntry& entry : entries) {
            urls.append(entry.fileURL);
        }
        beginFileDrag(urls, previewImage_);
        return;
    }
    QPointer<HistoryPanelTileView> self(this);
    const quint64 loadGeneration = loadGeneration_;
    const quint64 dragGeneration = fileDragGeneration_;
    HistoryFileReferences::resolveTransfer(
        entries, this, [self, loadGeneration, dragGeneration](std::optional<QList<QUrl>> urls) {
            // The answer may come later. It is dropped if the tile is gone, shows another entry or
            // was pressed again, if the window is hidden, or if the pointer state was reset by a
            // release.
            if (!self || self->loadGeneration_ != loadGeneration || self->fileDragGeneration_ != dragGeneration
                || !self->window()->isVisible() || !self->didStartDrag_) {
                return;
            }
            self->refreshFileAvailability();
            if (!urls) {
                if (self->callbacks_.toast) {
                    self->callbacks_.toast(Localizer::string(QStringLiteral("historyPanelSourceUnavailableHint")));
                }
                return;
            }
            // The button may have been let go while the files were being resolved; a drag begun
            // then would have no release to end it.
            if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
                self->beginFileDrag(*urls, self->previewImage_);
            }
        });
}

void HistoryPanelTileView::beginFileDrag(const QList<QUrl>& urls, const QImage& base)
{
    // History files leave only as file URIs, never as text or paths.
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    QImage image = base;
    // The number counts URLs, not entries, so a single entry with three files also gets the
    // stacked picture, marked 3.
    if (urls.size() >= 2) {
        image = multiDragImage(base.isNull()
                ? QImage()
                : base.scaled(frames().preview.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation),
            static_cast<int>(urls.size()));
    } else if (!image.isNull()) {
        image = image.scaled(frames().preview.size().toSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // The drag belongs to the application.
    auto* drag = new QDrag(QCoreApplication::instance());
    // The drag takes ownership of the MIME data, which is deleted with it.
    drag->setMimeData(mime);
    if (!image.isNull()) {
        drag->setPixmap(QPixmap::fromImage(image));
        drag->setHotSpot(QPoint(image.width() / 2, image.height() / 2));
    }
    QPointer<HistoryPanelTileView> self(this);
    // Noticing the drag leave the panel: X has no callback for the source's
    // pointer position, so it is polled.
    auto* poll = new QTimer(drag);
    // The timer is a child of the drag and stops when that is deleted. The flag limits the
    // dismissal to one per drag; the next press clears it.
    QObject::connect(poll, &QTimer::timeout, drag, [self] {
        if (!self || self->didDismissForCurrentDrag_ || !self->window()) {
            return;
        }
        if (!WindowFrame::onScreen(*self->window()).contains(QCursor::pos())) {
            self->didDismissForCurrentDrag_ = true;
            // Dismissing may close the panel, so it waits until this timer handler has returned,
            // and the tile is tested again by then.
            QTimer::singleShot(0, self, [self] {
                if (self && self->callbacks_.onRequestDismiss) {
                    self->callbacks_.onRequestDismiss();
                }
            });
        }
    });
    poll->start(30);
    // Run from the event loop, not inside this tile's handlers: the panel may
    // close and destroy the tile while the drag runs.
    QTimer::singleShot(0, drag, [drag, self] {
        // The button may have been released before the event loop got here. The drag is then not
        // run, but still deleted below along with its timer.
        if (QGuiApplication::mouseButtons() & Qt::LeftButton) {
            drag->exec(Qt::CopyAction, Qt::CopyAction);
        }
        drag->deleteLater();
        // The drag loop takes the release for itself, so the press record is cleared here. The
        // tile may have been destroyed meanwhile.
        if (self) {
            self->resetPointerState();
        }
    });
}

// Painted on a layer of its own above the card, so previewAlpha() does not dim the badges.
void HistoryPanelTileView::paintBadges(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const Frames f = frames();
    if (const auto badge = mediaBadge(entry_)) {
        painter.setPen(QPen(badge->isFileReference ? QColor(80, 110, 140) : black(0.18), 1));
        painter.setBrush(badge->isFileReference ? QColor(37, 61, 86) : accent(0.92));
        const double radius = badge->isFileReference ? 5 : 6;
        painter.drawRoundedRect(f.mediaBadge, radius, radius);
        const QColor text = badge->isFileReference ? QColor(170, 214, 255) : QColor(Qt::black);
        if (badge->isFileReference) {
            HistoryPanelSymbol::draw(painter, QStringLiteral("doc"),
                QRectF(f.mediaBadge.left() + 7, f.mediaBadge.center().y() - 5.5, 11, 11), text);
        }
        painter.setPen(text);
        // The icon's place runs from 7 to 18, which leaves a gap of 4 before the text at 22. A
        // change here must be repeated in mediaBadgeWidth().
        const double leading = badge->isFileReference ? 22 : 7;
        ChromeText::drawLine(painter, f.mediaBadge.adjusted(leading, 0, -7, 0), badge->label,
            ChromeText::monospacedDigitFont(10, badge->isFileReference ? QFont::DemiBold : QFont::Bold),
            badge->isFileReference ? Qt::AlignLeft : Qt::AlignHCenter, Qt::ElideRight);
    }
    if (entry_.cloudURL) {
        painter.setPen(Qt::white);
        // The variation selector after the cloud asks for its colour emoji form instead of a plain
        // text glyph.
        ChromeText::drawLine(painter, f.cloudBadge, QStringLiteral("\u2601\uFE0F"), ChromeText::emojiFont(15),
            Qt::AlignHCenter, Qt::ElideNone);
    }
    if (isCloudActionBarShown()) {
        for (const CloudAction action : { CloudAction::markdown, CloudAction::plainLink }) {
            const QRectF rect = cloudButtonFrame(f, action);
            // Pressed wins over hovered, as the pointer is normally over the button it presses.
            const bool pressed = mouseDownCloudAction_ == action;
            painter.setPen(Qt::NoPen);
            painter.setBrush(pressed ? accent(0.92) : white(hoveredCloudAction_ == action ? 0.2 : 0.1));
            painter.drawRoundedRect(rect, 7, 7);
            // The Markdown button's caption is its label.
            if (action == CloudAction::plainLink) {
                HistoryPanelSymbol::draw(painter, QStringLiteral("link"),
                    QRectF(rect.center().x() - 7, rect.center().y() - 7, 14, 14),
                    pressed ? QColor(Qt::black) : QColor(Qt::white));
            }
        }
    }
    if (isSelectionBadgeShown()) {
        const QRectF badge = f.selectionBadge;
        painter.setPen(QPen(white(selectionOrder_ ? 0.78 : 0.76), 1.25));
        painter.setBrush(selectionOrder_ ? accent(0.96) : black(0.34));
        painter.drawEllipse(badge.adjusted(0.6, 0.6, -0.6, -0.6));
        // Without an order the badge stays an empty ring, the sign that the tile can be selected.
        if (selectionOrder_) {
            painter.setPen(Qt::white);
            ChromeText::drawLine(painter, badge.translated(0, 0.5), QString::number(*selectionOrder_),
                ChromeText::monospacedDigitFont(9, QFont::Bold), Qt::AlignHCenter, Qt::ElideNone);
        }
    }
}

// Fits the image into the area in logical units and shrinks it if needed, but does not enlarge it.
// An 800 by 600 image in 176 by 88 becomes about 117.3 by 88, which is 235 by 176 pixels on a
// display with ratio 2. previewImage_ must not be null; paintCard() tests that first.
const QPixmap& HistoryPanelTileView::cachedScaledPreview(QSizeF area) const
{
    const double dpr = devicePixelRatioF();
    QSizeF size = QSizeF(previewImage_.size()) / previewImage_.devicePixelRatio();
    if (size.width() > area.width() || size.height() > area.height()) {
        size.scale(area, Qt::KeepAspectRatio);
    }
    const QSize pixels = (size * dpr).toSize();
    // The copy is made again when the area or the display's pixel ratio changes the target size. A
    // new image of equal size is not noticed here, so the places that set previewImage_ clear the
    // copy.
    if (scaledPreview_.isNull() || scaledPreview_.size() != pixels) {
        scaledPreview_
            = QPixmap::fromImage(previewImage_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaledPreview_.setDevicePixelRatio(dpr);
    }
    return scaledPreview_;
}

void HistoryPanelTileView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // paintCard() runs through card_, so a change to anything it reads has to be followed by
    // card_.invalidate(), as refresh() does.
    card_.draw(*this, painter, [this](QPainter& cardPainter) { paintCard(cardPainter); });
}

void HistoryPanelTileView::paintCard(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(borderColor(), borderWidth()));
    painter.setBrush(white(isHovered_ ? 0.11 : 0.075));
    // Together with the 0.5 above, the rectangle is inset by half the border width, so the stroke
    // stays inside the widget: a border of 2 gives 0.5 + 0.5 = 1.
    painter.drawRoundedRect(card.adjusted(borderWidth() / 2 - 0.5, borderWidth() / 2 - 0.5, 0.5 - borderWidth() / 2,
                                0.5 - borderWidth() / 2),
        cornerRadius, cornerRadius);

    const Frames f = frames();
    QPainterPath previewClip;
    previewClip.addRoundedRect(f.preview, 5, 5);
    // The rounded clip and the opacity are meant for the preview alone; restore() at the end takes
    // both back.
    painter.save();
    painter.setClipPath(previewClip);
    painter.setOpacity(previewAlpha());
    switch (entry_.kind.type) {
    case Type::color:
        painter.fillRect(f.preview, colorFromHex(entry_.kind.hex).value_or(QColor(Qt::black)));
        break;
    case Type::text:
        painter.fillRect(f.preview, white(0.055));
        break;
    case Type::image:
    case Type::video:
    case Type::files:
        // The placeholder stands in until a load delivers an image, and stays if it delivers none.
        if (previewImage_.isNull()) {
            const bool video = entry_.kind.type == Type::video;
            painter.fillRect(f.preview, video ? black(0.34) : white(0.045));
            const double side = video ? 34 : 28;
            const QRectF symbol(f.preview.center().x() - side / 2, f.preview.center().y() - side / 2, side, side);
            const QString name = entry_.kind.type == Type::files ? QStringLiteral("doc")
                : video                                          ? QStringLiteral("play.rectangle.fill")
                                                                 : QStringLiteral("photo");
            HistoryPanelSymbol::draw(painter, name, symbol, video ? white(0.86) : white(0.18));
        } else {
            const QPixmap& scaled = cachedScaledPreview(f.preview.size());
            // The pixmap's size is in device pixels; dividing by its ratio gives the logical size
            // needed to centre it. Smaller images leave a margin around them.
            const QSizeF size = QSizeF(scaled.size()) / scaled.devicePixelRatio();
            painter.drawPixmap(
                QPointF(f.preview.center().x() - size.width() / 2, f.preview.center().y() - size.height() / 2), scaled);
        }
        break;
    }
    painter.restore();
}
