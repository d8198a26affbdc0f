/*
 * Lays out and paints six cards of shortcuts that scroll sideways as one document. The cards and
 * key capsules are painted, while the texts are child labels placed over them, so painting and
 * layoutRows both take their geometry from rowFrames and must apply the same scroll offset. reload
 * rebuilds the texts and labels together; scrolling and resizing clamp the offset before the
 * labels are moved.
 */
#include "History/Panel/HistoryPanelShortcutGuideView.h"

#include "History/Panel/HistoryPanelCenteredTextView.h"
#include "UI/AccentGreen.h"
#include "UI/ChromeText.h"
#include "UI/WheelScroll.h"
#include "Utilities/Localizer.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double cardGap = 12;
// The least width of the three columns together, without gaps and margins, so a card is never
// narrower than 300.
constexpr double cardsWidth = 900;

// Used both to measure a key in capsuleFrame and to show it in the label; with two different fonts
// the capsule would no longer fit its text.
QFont capsuleFont()
{
    QFont font = ChromeText::monospacedDigitFont(9.5, QFont::DemiBold);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont descriptionFont()
{
    return ChromeText::systemFont(10.5, QFont::Medium);
}

QColor accent(double alpha)
{
    QColor color = accentGreen();
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

} // namespace

HistoryPanelShortcutGuideView::HistoryPanelShortcutGuideView(HistoryPanelPresentation presentation, QWidget* parent)
    : QWidget(parent)
    , horizontalMargin_(presentation == HistoryPanelPresentation::dialog ? 0 : 12)
    , verticalMargin_(presentation == HistoryPanelPresentation::dialog ? 18 : 12)
{
    reload();
}

std::vector<std::vector<HistoryPanelShortcutGuideView::Item>> HistoryPanelShortcutGuideView::itemGroups()
{
    // Nothing is cached here, so a reload after a language change picks up the new texts.
    const auto text = [](const char* key) { return Localizer::string(QLatin1String(key)); };
    const QString click = text("historyPanelShortcutKeyClick");
    const QString drag = text("historyPanelShortcutKeyDrag");
    const QString space = text("historyPanelShortcutKeySpace");
    // Ctrl stands for the Command key; Shift keeps its symbol, as "Shift" twice
    // would not fit a capsule.
    return {
        { { QStringLiteral("Ctrl K"), text("historyPanelShortcutSearch") },
            { QStringLiteral("\u2190  \u2192"), text("historyPanelShortcutSwitchItem") },
            { QStringLiteral("\u21E7 \u2190  /  \u21E7 \u2192"), text("historyPanelShortcutSwitchFilter") },
            { QStringLiteral("Esc"), text("historyPanelShortcutCancel") } },
        { { QStringLiteral("Ctrl ") + click, text("historyPanelShortcutToggleSelection") },
            { QStringLiteral("\u21E7 ") + click, text("historyPanelShortcutRangeSelection") },
            { QStringLiteral("Ctrl A"), text("historyPanelShortcutSelectAll") } },
        { { click, text("historyPanelShortcutCopyItem") }, { drag, text("historyPanelShortcutDragItem") },
            { space, text("historyPanelShortcutOpenPreview") } },
        { { QStringLiteral("\u2190  \u2192"), text("historyPanelShortcutBrowsePreview") },
            { space + QStringLiteral(" / Esc"), text("historyPanelShortcutClosePreview") },
            { QStringLiteral("C"), text("historyPanelShortcutCopyPreview") } },
        { { QStringLiteral("E"), text("historyPanelShortcutEditImage") },
            { QStringLiteral("P"), text("historyPanelShortcutPinImage") },
            { QStringLiteral("U"), text("historyPanelShortcutUploadImage") } },
        { { QStringLiteral("T"), text("historyPanelShortcutTranslateText") },
            { QStringLiteral("Q"), text("historyPanelShortcutQRCode") },
            { QStringLiteral("Ctrl ?"), text("historyPanelShortcutToggleGuide") } },
    };
}

void HistoryPanelShortcutGuideView::reload()
{
    using Mode = HistoryPanelCenteredTextView::LineBreakMode;
    // The labels are children of this view, but Qt would delete them only along with it. They are
    // deleted by hand before the vector of raw pointers is cleared, or each reload would leave old
    // labels on screen.
    for (const auto& rows : rowLabels_) {
        for (const RowLabels& row : rows) {
            delete row.shortcut;
            delete row.description;
        }
    }
    rowLabels_.clear();
    groups_ = itemGroups();
    for (const auto& group : groups_) {
        // rowLabels_ keeps the same shape as groups_, one inner vector per group and one entry per
        // item, because layoutRows uses positions computed from groups_ to index the labels.
        std::vector<RowLabels>& rows = rowLabels_.emplace_back();
        for (const Item& item : group) {
            RowLabels row { new HistoryPanelCenteredTextView(this), new HistoryPanelCenteredTextView(this) };
            row.shortcut->setStringValue(item.shortcut);
            row.shortcut->setFont(capsuleFont());
            row.shortcut->setTextColor(accent(0.94));
            row.shortcut->setHorizontalInset(0);
            row.description->setStringValue(item.description);
            row.description->setFont(descriptionFont());
            row.description->setTextColor(QColor::fromRgbF(1, 1, 1, 0.78f));
            row.description->setAlignment(Qt::AlignLeft);
            row.description->setHorizontalInset(0);
            for (HistoryPanelCenteredTextView* label : { row.shortcut, row.description }) {
                label->setLineBreakMode(Mode::clipping);
                label->setIgnoresHitTesting(true);
                // Both labels carry the key and its action, so either one makes sense when read
                // out alone.
                label->setAccessibleName(item.shortcut + QLatin1Char(' ') + item.description);
                // A child created after its parent became visible stays hidden until it is shown,
                // which is the case when reload runs on an open guide.
                label->show();
            }
            rows.push_back(row);
        }
    }
    // The offset goes back to zero before layoutRows, which subtracts it from every label
    // position.
    offsetX_ = 0;
    layoutRows();
    update();
}

// Splits a card into equal slots, inset by 5 on each side, and puts the capsule at the left of
// each slot with the description in the rest. The index must be that of an existing group, as it
// is not checked.
std::vector<HistoryPanelShortcutGuideView::RowFrames> HistoryPanelShortcutGuideView::rowFrames(int index) const
{
    const QRectF card = cardFrame(index);
    const auto& items = groups_[static_cast<size_t>(index)];
    const auto n = static_cast<int>(items.size());
    // A card divides its height into at least three slots; two rows sit in the middle of three.
    const double slot = std::max((card.height() - 10) / std::max(n, 3), 1.0);
    // In a card 160 high a slot is 50. Two rows start at 30 and end at 130, leaving 30 above and
    // below; three rows start at 5, and four rows get slots of 37.5.
    const double top = 5 + (n == 2 ? slot / 2 : 0);
    std::vector<RowFrames> frames;
    for (int r = 0; r < n; ++r) {
        const QRectF row(card.left() + 5, card.top() + top + r * slot, std::max(card.width() - 10, 0.0), slot);
        // capsuleFrame answers relative to the row, so the result is moved to the row's origin.
        const QRectF capsule
            = capsuleFrame(items[static_cast<size_t>(r)].shortcut, row.size()).translated(row.topLeft());
        const QRectF description(
            capsule.right() + 7, row.top(), std::max(row.right() - capsule.right() - 7, 0.0), row.height());
        // In a very low card the minimum slot height can push rows past the bottom; the
        // intersection keeps descriptions inside the card.
        frames.push_back({ capsule, description.intersected(card) });
    }
    return frames;
}

void HistoryPanelShortcutGuideView::layoutRows()
{
    for (size_t i = 0; i < rowLabels_.size(); ++i) {
        const std::vector<RowFrames> frames = rowFrames(static_cast<int>(i));
        for (size_t r = 0; r < frames.size(); ++r) {
            // Child widgets are not moved by the painter's translation, so the offset is taken off
            // here: at offset 40, a capsule at x 17 goes to -23. toAlignedRect rounds outwards, so
            // the label is never smaller than its frame.
            rowLabels_[i][r].shortcut->setGeometry(frames[r].capsule.translated(-offsetX_, 0).toAlignedRect());
            rowLabels_[i][r].description->setGeometry(frames[r].description.translated(-offsetX_, 0).toAlignedRect());
        }
    }
}

void HistoryPanelShortcutGuideView::resizeEvent(QResizeEvent* event)
{
    // Widening the view lowers the largest offset. With margins of 12 the document is at least 948
    // wide, so a view of 800 scrolls up to 148 and one of 948 not at all; an old offset would
    // leave a blank strip at the right.
    offsetX_ = std::clamp(offsetX_, 0.0, std::max(0.0, documentWidth() - width()));
    layoutRows();
    QWidget::resizeEvent(event);
}

double HistoryPanelShortcutGuideView::documentWidth() const
{
    // Never less than the view's own width, so in a wide view the cards grow to fill it and there
    // is nothing to scroll.
    return std::max<double>(width(), cardsWidth + 2 * cardGap + 2 * horizontalMargin_);
}

void HistoryPanelShortcutGuideView::scrollToX(double x)
{
    offsetX_ = std::clamp(x, 0.0, std::max(0.0, documentWidth() - width()));
    layoutRows();
    update();
}

QRectF HistoryPanelShortcutGuideView::cardFrame(int index) const
{
    const double h = horizontalMargin_;
    const double v = verticalMargin_;
    // A document 948 wide with margins of 12 gives cards of 300 at x 12, 324 and 636. With a
    // height of 300 each card is 132 high, and index 4, second column of the second row, lands at
    // (324, 156).
    const double cardWidth = (documentWidth() - 2 * h - 2 * cardGap) / 3;
    const double cardHeight = std::max((height() - 2 * v - cardGap) / 2, 1.0);
    return { h + (index % 3) * (cardWidth + cardGap), v + (index / 3) * (cardHeight + cardGap), cardWidth, cardHeight };
}

QRectF HistoryPanelShortcutGuideView::capsuleFrame(const QString& shortcut, QSizeF rowSize)
{
    const double k = std::ceil(ChromeText::measure(shortcut, capsuleFont()).width());
    // Six points of padding on each side, held between 38 and 88: a text 20 wide gets 38, one of
    // 60 gets 72, one of 90 gets 88.
    const double width = std::min(std::max(k + 12, 38.0), 88.0);
    // A row 50 high gets a capsule of 18 at y 16; a low row keeps a point free above and below.
    const double height = std::min(std::max(rowSize.height() - 2, 1.0), 18.0);
    return { 0, rowSize.height() / 2 - height / 2, width, height };
}

void HistoryPanelShortcutGuideView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on everything is drawn in document coordinates, shifted by the same offset that
    // layoutRows takes off the labels.
    painter.translate(-offsetX_, 0);
    for (size_t i = 0; i < groups_.size(); ++i) {
        const QRectF card = cardFrame(static_cast<int>(i));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08f), 1));
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.065f));
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // The texts are the row labels above.
        painter.setPen(QPen(accent(0.38), 1));
        painter.setBrush(accent(0.14));
        for (const RowFrames& row : rowFrames(static_cast<int>(i))) {
            painter.drawRoundedRect(row.capsule, 5, 5);
        }
    }
}

void HistoryPanelShortcutGuideView::wheelEvent(QWheelEvent* event)
{
    scrollToX(offsetX_ + WheelScroll::stripDelta(event, 60));
    // Accepting the event keeps it from going on to the parent widget, which might scroll as well.
    event->accept();
}
