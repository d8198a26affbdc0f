/*
 * Turns mouse drags over recognised text into a selection and its text. A press stores where the
 * drag began and what lay there; it and the moves and release after it go through updateSelection,
 * which recomputes the whole selection from that start to the current point, rebuilds the text and
 * reports it. If any line has words the view works by word, otherwise by whole line, and the two
 * paths mirror each other. Word refs, line indices and text are separate fields that have to be
 * changed together. Hit testing uses y-up view points, so mouse positions are converted first.
 */
#include "Translation/Panel/OCRLineSelectionOverlayView.h"

#include "Platform/Pasteboard.h"
#include "Translation/TextMeasures.h"
#include "UI/YUpGeometry.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <map>

using namespace YUpGeometry;

namespace {

const QString kOpening = QStringLiteral("([{<\u201C\u2018\"");
// The straight double quote is in both sets, so a word gets no space on either side of one.
const QString kClosing = QStringLiteral(".,;:!?)]}>\uFF0C\u3002\uFF01\uFF1F\u3001\uFF1B\uFF1A\u201D\u2019\"");

QRectF grown(const QRectF& rect, double dx, double dy)
{
    return rect.adjusted(-dx, -dy, dx, dy);
}

QRectF wordHitRect(const QRectF& display)
{
    return grown(display, 2, 2);
}

QRectF lineHitRect(const QRectF& display)
{
    return grown(display, 4, 3);
}

// Zero inside the rectangle or on its edge, otherwise the straight-line distance to the nearest
// edge or corner: 3 to the left and 4 below gives 5.
double distance(QPointF point, const QRectF& rect)
{
    double dx = 0;
    double dy = 0;
    if (point.x() < minX(rect)) {
        dx = minX(rect) - point.x();
    } else if (point.x() > maxX(rect)) {
        dx = point.x() - maxX(rect);
    }
    if (point.y() < minY(rect)) {
        dy = minY(rect) - point.y();
    } else if (point.y() > maxY(rect)) {
        dy = point.y() - maxY(rect);
    }
    return std::hypot(dx, dy);
}

// Sorts the corners, so a drag up or to the left also gives a non-negative width and height, which
// overlaps relies on.
QRectF dragRect(QPointF from, QPointF to)
{
    return QRectF(std::min(from.x(), to.x()), std::min(from.y(), to.y()), std::abs(to.x() - from.x()),
        std::abs(to.y() - from.y()));
}

// QRectF::intersects treats an empty rectangle as nothing; a marquee of a
// click is a point grown on every side, never empty, but stay explicit.
bool overlaps(const QRectF& a, const QRectF& b)
{
    // Strict comparisons: rectangles that only share an edge do not overlap.
    return minX(a) < maxX(b) && minX(b) < maxX(a) && minY(a) < maxY(b) && minY(b) < maxY(a);
}

QString trimmed(const QString& text)
{
    return text.trimmed();
}

} // namespace

OCRLineSelectionOverlayView::OCRLineSelectionOverlayView(QSizeF imageSize, QWidget* parent)
    : QWidget(parent)
    , imageSize_(imageSize)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(false);
}

// Model

bool OCRLineSelectionOverlayView::isWordMode() const
{
    // One line with words is enough to put the whole view in word mode; lines without words then
    // have no refs and cannot be selected by a drag.
    return std::any_of(lines_.begin(), lines_.end(), [](const auto& line) { return !line.tokens.isEmpty(); });
}

bool OCRLineSelectionOverlayView::isValidLine(int index) const
{
    return index >= 0 && index < lines_.size();
}

bool OCRLineSelectionOverlayView::isValid(const TokenRef& ref) const
{
    return isValidLine(ref.lineIndex) && ref.tokenIndex >= 0 && ref.tokenIndex < lines_[ref.lineIndex].tokens.size();
}

// Reading order: line by line, word by word. Hit tests, ranges and ties all depend on this order.
QList<OCRLineSelectionOverlayView::TokenRef> OCRLineSelectionOverlayView::orderedTokenRefs() const
{
    QList<TokenRef> refs;
    for (int l = 0; l < lines_.size(); ++l) {
        for (int t = 0; t < lines_[l].tokens.size(); ++t) {
            refs.append({ l, t });
        }
    }
    return refs;
}

QList<OCRLineSelectionOverlayView::TokenRef> OCRLineSelectionOverlayView::orderedSelectedTokenRefs() const
{
    // A set ordered by (line, word) is reading order already.
    return QList<TokenRef>(selectedTokenRefs_.begin(), selectedTokenRefs_.end());
}

QList<int> OCRLineSelectionOverlayView::selectedLineIndices() const
{
    return QList<int>(selectedLineIndices_.begin(), selectedLineIndices_.end());
}

// Repaints only when the set differs, so moving within one word costs no repaint.
void OCRLineSelectionOverlayView::setSelectedTokenRefs(std::set<TokenRef> refs)
{
    if (refs != selectedTokenRefs_) {
        selectedTokenRefs_ = std::move(refs);
        update();
    }
}

void OCRLineSelectionOverlayView::setLines(const QList<RecognizedTextLine>& lines)
{
    // Read before the pruning below: a word selection whose words all vanish would afterwards look
    // like a selection of whole lines.
    const bool lineMode = !selectedLineIndices_.empty() && selectedTokenRefs_.empty();
    lines_ = lines;
    // paintEvent compares the cached layer only by size and pixel ratio, so new lines would go
    // unnoticed if it were kept.
    baseLayer_ = QImage();
    std::set<TokenRef> kept;
    for (const TokenRef& ref : selectedTokenRefs_) {
        if (isValid(ref)) {
            kept.insert(ref);
        }
    }
    setSelectedTokenRefs(std::move(kept));
    std::erase_if(selectedLineIndices_, [this](int index) { return !isValidLine(index); });
    // A selection of whole lines keeps its text from the lines that survive;
    // rebuilding it from words alone would leave nothing to copy.
    if (lineMode && !isWordMode()) {
        selectedText_ = selectedLinesText(selectedLineIndices());
    } else {
        selectedText_ = selectedText(orderedSelectedTokenRefs());
    }
    update();
}

// Also forgets the drag start, so moves of a drag in progress do nothing until the next press. The
// callback is not told.
void OCRLineSelectionOverlayView::clearSelection()
{
    selectedTokenRefs_.clear();
    selectedLineIndices_.clear();
    selectedText_.clear();
    selectionStartPoint_.reset();
    selectionStartTokenRef_.reset();
    selectionStartLineIndex_.reset();
    update();
}

// Fills the same three fields as a drag and reports with false, as no drag has ended. With no
// lines it returns before the report and leaves the selection alone.
bool OCRLineSelectionOverlayView::selectAllText()
{
    if (isWordMode()) {
        const QList<TokenRef> all = orderedTokenRefs();
        setSelectedTokenRefs(std::set<TokenRef>(all.begin(), all.end()));
        selectedLineIndices_.clear();
        for (const TokenRef& ref : all) {
            selectedLineIndices_.insert(ref.lineIndex);
        }
        selectedText_ = selectedText(all);
    } else {
        if (lines_.isEmpty()) {
            return false;
        }
        selectedTokenRefs_.clear();
        selectedLineIndices_.clear();
        for (int i = 0; i < lines_.size(); ++i) {
            selectedLineIndices_.insert(i);
        }
        selectedText_ = selectedLinesText(selectedLineIndices());
    }
    if (onSelectText) {
        onSelectText(selectedText_, selectedLineIndices(), false);
    }
    update();
    return !trimmed(selectedText_).isEmpty();
}

bool OCRLineSelectionOverlayView::copySelectedTextToClipboard()
{
    const QString text = trimmed(selectedText_);
    if (text.isEmpty()) {
        return false;
    }
    return Pasteboard::general().write({ { PasteboardType::plainText, text.toUtf8() } });
}

// Text

QString OCRLineSelectionOverlayView::joinedWords(const QStringList& words)
{
    // Decides on a space at each seam from the character on either side: "Hello" and "world" get
    // one, "Hello" and "," do not. Empty words are passed over and add no second space.
    QString line;
    for (const QString& word : words) {
        if (word.isEmpty()) {
            continue;
        }
        if (line.isEmpty()) {
            line = word;
            continue;
        }
        const QString last = TextMeasures::lastCharacter(line);
        const QString first = TextMeasures::firstCharacter(word);
        // The size tests matter: contains() is true for an empty string, and a character may take
        // more than one UTF-16 unit.
        const bool noSpace = TextMeasures::isCJKLike(last) || TextMeasures::isCJKLike(first)
            || (last.size() == 1 && kOpening.contains(last)) || (first.size() == 1 && kClosing.contains(first));
        if (!noSpace) {
            line += QLatin1Char(' ');
        }
        line += word;
    }
    return line;
}

QString OCRLineSelectionOverlayView::selectedText(const QList<TokenRef>& refs) const
{
    std::map<int, QList<TokenRef>> byLine;
    for (const TokenRef& ref : refs) {
        byLine[ref.lineIndex].append(ref);
    }
    QStringList lineStrings;
    for (auto& [lineIndex, lineRefs] : byLine) {
        if (!isValidLine(lineIndex)) {
            continue;
        }
        std::stable_sort(lineRefs.begin(), lineRefs.end(),
            [](const TokenRef& a, const TokenRef& b) { return a.tokenIndex < b.tokenIndex; });
        QStringList words;
        for (const TokenRef& ref : lineRefs) {
            if (isValid(ref)) {
                words.append(lines_[ref.lineIndex].tokens[ref.tokenIndex].text);
            }
        }
        const QString line = joinedWords(words);
        if (!line.isEmpty()) {
            lineStrings.append(line);
        }
    }
    return lineStrings.join(QLatin1Char('\n'));
}

// Takes the lines in the order given, so callers pass ascending indices. Unlike in selectedText,
// an empty line still adds its newline.
QString OCRLineSelectionOverlayView::selectedLinesText(const QList<int>& indices) const
{
    QStringList texts;
    for (const int index : indices) {
        if (isValidLine(index)) {
            texts.append(lines_[index].text);
        }
    }
    return texts.join(QLatin1Char('\n'));
}

// Geometry

QRectF OCRLineSelectionOverlayView::fittedImageRect() const
{
    const QRectF bounds(0, 0, width(), height());
    if (imageSize_.width() <= 0 || imageSize_.height() <= 0 || bounds.width() <= 0 || bounds.height() <= 0) {
        return bounds;
    }
    // The smaller ratio fits the whole image: 200 x 100 in a 300 x 300 view scales by 1.5 to 300 x
    // 150, centred with 75 above and below.
    const double scale = std::min(bounds.width() / imageSize_.width(), bounds.height() / imageSize_.height());
    const double w = imageSize_.width() * scale;
    const double h = imageSize_.height() * scale;
    return QRectF(midX(bounds) - w * 0.5, midY(bounds) - h * 0.5, w, h);
}

// Scales a box given in fractions of the image: x 0.5 and width 0.25 in an image rectangle
// starting at 10 and 200 wide give x 110 and width 50.
QRectF OCRLineSelectionOverlayView::displayRect(const QRectF& b, const QRectF& r) const
{
    return QRectF(
        minX(r) + minX(b) * r.width(), minY(r) + minY(b) * r.height(), b.width() * r.width(), b.height() * r.height());
}

QRectF OCRLineSelectionOverlayView::tokenDisplayRect(const TokenRef& ref, const QRectF& imageRect) const
{
    if (!isValid(ref)) {
        return {};
    }
    return displayRect(lines_[ref.lineIndex].tokens[ref.tokenIndex].boundingBox, imageRect);
}

// Unlike tokenDisplayRect it does not check the index; callers must pass a valid one.
QRectF OCRLineSelectionOverlayView::lineDisplayRect(int index, const QRectF& imageRect) const
{
    return displayRect(lines_[index].boundingBox, imageRect);
}

// Searches from the last word back, so where hit areas overlap the later word wins.
std::optional<OCRLineSelectionOverlayView::TokenRef> OCRLineSelectionOverlayView::tokenRef(
    QPointF point, const QRectF& imageRect) const
{
    const QList<TokenRef> refs = orderedTokenRefs();
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        if (wordHitRect(tokenDisplayRect(*it, imageRect)).contains(point)) {
            return *it;
        }
    }
    return std::nullopt;
}

std::optional<int> OCRLineSelectionOverlayView::lineIndex(QPointF point, const QRectF& imageRect) const
{
    for (int i = int(lines_.size()) - 1; i >= 0; --i) {
        if (lineHitRect(lineDisplayRect(i, imageRect)).contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

// Empty only when there are no words. The strict comparison below keeps the earlier word on a tie.
std::optional<OCRLineSelectionOverlayView::TokenRef> OCRLineSelectionOverlayView::nearestTokenRef(
    QPointF point, const QRectF& imageRect) const
{
    const QList<TokenRef> refs = orderedTokenRefs();
    if (refs.isEmpty()) {
        return std::nullopt;
    }
    TokenRef best = refs.first();
    double bestDistance = distance(point, wordHitRect(tokenDisplayRect(best, imageRect)));
    for (qsizetype i = 1; i < refs.size(); ++i) {
        const double d = distance(point, wordHitRect(tokenDisplayRect(refs[i], imageRect)));
        if (d < bestDistance) {
            best = refs[i];
            bestDistance = d;
        }
    }
    return best;
}

std::optional<int> OCRLineSelectionOverlayView::nearestLineIndex(QPointF point, const QRectF& imageRect) const
{
    if (lines_.isEmpty()) {
        return std::nullopt;
    }
    int best = 0;
    double bestDistance = distance(point, lineHitRect(lineDisplayRect(0, imageRect)));
    for (int i = 1; i < lines_.size(); ++i) {
        const double d = distance(point, lineHitRect(lineDisplayRect(i, imageRect)));
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Both ends are included and either may come first: positions 5 and 2 give mid(2, 4), words 2 to
// 5. An unknown end gives an empty list.
QList<OCRLineSelectionOverlayView::TokenRef> OCRLineSelectionOverlayView::contiguousTokenRefs(
    const TokenRef& from, const TokenRef& to) const
{
    const QList<TokenRef> refs = orderedTokenRefs();
    const qsizetype a = refs.indexOf(from);
    const qsizetype b = refs.indexOf(to);
    if (a < 0 || b < 0) {
        return {};
    }
    return refs.mid(std::min(a, b), std::abs(b - a) + 1);
}

QList<int> OCRLineSelectionOverlayView::contiguousIndices(int from, int to) const
{
    if (!isValidLine(from) || !isValidLine(to)) {
        return {};
    }
    QList<int> indices;
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
        indices.append(i);
    }
    return indices;
}

// A drag that began on a word selects the run in reading order up to the word under the pointer,
// or the nearest one. A drag that began beside the words selects just those its rectangle touches,
// which need not be neighbours.
QList<OCRLineSelectionOverlayView::TokenRef> OCRLineSelectionOverlayView::selectionTokenRefs(
    QPointF from, QPointF to, std::optional<TokenRef> start) const
{
    const QRectF imageRect = fittedImageRect();
    if (!start) {
        // The margin gives a plain click an area of 8 by 8; with the 2 of the hit area, words
        // closer than 6 on each axis are caught.
        const QRectF marquee = grown(dragRect(from, to), 4, 4);
        QList<TokenRef> hit;
        for (const TokenRef& ref : orderedTokenRefs()) {
            if (overlaps(wordHitRect(tokenDisplayRect(ref, imageRect)), marquee)) {
                hit.append(ref);
            }
        }
        return hit;
    }
    std::optional<TokenRef> target = tokenRef(to, imageRect);
    if (!target) {
        target = nearestTokenRef(to, imageRect);
    }
    if (!target) {
        return { *start };
    }
    return contiguousTokenRefs(*start, *target);
}

QList<int> OCRLineSelectionOverlayView::selectionIndices(QPointF from, QPointF to, std::optional<int> start) const
{
    const QRectF imageRect = fittedImageRect();
    if (!start) {
        const QRectF marquee = grown(dragRect(from, to), 5, 5);
        std::optional<int> low;
        std::optional<int> high;
        for (int i = 0; i < lines_.size(); ++i) {
            if (overlaps(lineHitRect(lineDisplayRect(i, imageRect)), marquee)) {
                low = low.value_or(i);
                high = i;
            }
        }
        return low ? contiguousIndices(*low, *high) : QList<int>();
    }
    std::optional<int> target = lineIndex(to, imageRect);
    if (!target) {
        target = nearestLineIndex(to, imageRect);
    }
    if (!target) {
        return { *start };
    }
    return contiguousIndices(*start, *target);
}

void OCRLineSelectionOverlayView::updateSelection(QPointF point, bool isFinal)
{
    if (!selectionStartPoint_) {
        return;
    }
    if (isWordMode()) {
        const QList<TokenRef> refs = selectionTokenRefs(*selectionStartPoint_, point, selectionStartTokenRef_);
        setSelectedTokenRefs(std::set<TokenRef>(refs.begin(), refs.end()));
        selectedLineIndices_.clear();
        for (const TokenRef& ref : refs) {
            selectedLineIndices_.insert(ref.lineIndex);
        }
        selectedText_ = selectedText(refs);
    } else {
        const QList<int> indices = selectionIndices(*selectionStartPoint_, point, selectionStartLineIndex_);
        selectedTokenRefs_.clear();
        std::set<int> lineSet(indices.begin(), indices.end());
        if (lineSet != selectedLineIndices_) {
            selectedLineIndices_ = std::move(lineSet);
            update();
        }
        selectedText_ = selectedLinesText(indices);
    }
    // Called on each update, even if the selection is the same, so the release is reported as
    // final when nothing has changed since the last move.
    if (onSelectText) {
        onSelectText(selectedText_, selectedLineIndices(), isFinal);
    }
}

// Mouse

QPointF OCRLineSelectionOverlayView::viewPoint(const QMouseEvent* event) const
{
    return widgetToView(event->position(), height());
}

void OCRLineSelectionOverlayView::mousePressEvent(QMouseEvent* event)
{
    if (!showsLineBoxes_ || lines_.isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF point = viewPoint(event);
    const QRectF imageRect = fittedImageRect();
    // Has to be set before updateSelection, which does nothing without it. The press itself
    // already selects, so a click on a word takes that word.
    selectionStartPoint_ = point;
    selectionStartTokenRef_ = tokenRef(point, imageRect);
    selectionStartLineIndex_ = selectionStartTokenRef_ ? std::nullopt : lineIndex(point, imageRect);
    updateSelection(point, false);
}

void OCRLineSelectionOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (selectionStartPoint_) {
        updateSelection(viewPoint(event), false);
    }
}

void OCRLineSelectionOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (selectionStartPoint_) {
        // The final update still needs the stored start, so the resets come after it.
        updateSelection(viewPoint(event), true);
        selectionStartPoint_.reset();
    }
    selectionStartTokenRef_.reset();
    selectionStartLineIndex_.reset();
}
