#pragma once

#include "Translation/RecognizedText.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>

// A transparent layer over an image whose text was recognised: it dims the
// image around the text, lets the user drag across the words (whole lines
// when the lines carry no words), assembles the selected text and copies it.
// Geometry is y-up inside (boxes are normalised with a bottom-left origin)
// and converted to Qt's coordinates only at paint and mouse time.
class OCRLineSelectionOverlayView : public QWidget {
    Q_OBJECT
public:
    // Selected text, selected line indices ascending, whether the drag ended.
    using OnSelectText = std::function<void(const QString&, const QList<int>&, bool)>;

    explicit OCRLineSelectionOverlayView(QSizeF imageSize, QWidget* parent = nullptr);

    bool showsLineBoxes() const { return showsLineBoxes_; }
    void setShowsLineBoxes(bool shows) { showsLineBoxes_ = shows; }
    const QList<RecognizedTextLine>& lines() const { return lines_; }
    // Prunes the selection to what still exists and rebuilds its text; no report.
    void setLines(const QList<RecognizedTextLine>& lines);
    OnSelectText onSelectText;

    void clearSelection();
    // Whether the selection holds more than blanks.
    bool selectAllText();
    // The selection without its outer blanks; false (clipboard untouched) when empty.
    bool copySelectedTextToClipboard();

    const QString& selectedText() const { return selectedText_; }
    QList<int> selectedLineIndices() const;

    // Where the image sits in the view (y-up view points).
    QRectF fittedImageRect() const;
    // The words of one line joined with spaces where the scripts want them.
    static QString joinedWords(const QStringList& words);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct TokenRef {
        int lineIndex = 0;
        int tokenIndex = 0;
        auto operator<=>(const TokenRef&) const = default;
    };
    enum class Grow { hit, plate };

    bool isWordMode() const;
    bool isValid(const TokenRef& ref) const;
    bool isValidLine(int index) const;
    QList<TokenRef> orderedTokenRefs() const;
    QList<TokenRef> orderedSelectedTokenRefs() const;

    QRectF displayRect(const QRectF& normalized, const QRectF& imageRect) const;
    QRectF tokenDisplayRect(const TokenRef& ref, const QRectF& imageRect) const;
    QRectF lineDisplayRect(int index, const QRectF& imageRect) const;
    std::optional<TokenRef> tokenRef(QPointF point, const QRectF& imageRect) const;
    std::optional<int> lineIndex(QPointF point, const QRectF& imageRect) const;
    std::optional<TokenRef> nearestTokenRef(QPointF point, const QRectF& imageRect) const;
    std::optional<int> nearestLineIndex(QPointF point, const QRectF& imageRect) const;
    QList<TokenRef> contiguousTokenRefs(const TokenRef& from, const TokenRef& to) const;
    QList<int> contiguousIndices(int from, int to) const;
    QList<TokenRef> selectionTokenRefs(QPointF from, QPointF to, std::optional<TokenRef> start) const;
    QList<int> selectionIndices(QPointF from, QPointF to, std::optional<int> start) const;
    void updateSelection(QPointF point, bool isFinal);
    QString selectedText(const QList<TokenRef>& refs) const;
    QString selectedLinesText(const QList<int>& indices) const;
    void setSelectedTokenRefs(std::set<TokenRef> refs);
    QPointF viewPoint(const QMouseEvent* event) const;

    // Painting.
    QList<QRectF> copyableRects(const QRectF& imageRect) const;
    QList<QRectF> selectedTextRects(const QRectF& imageRect) const;
    QRectF linePlateRect(int index, const QRectF& imageRect) const;
    // The dim with the plates cut out and the plates, at the view's size.
    QImage renderedBaseLayer(const QRectF& imageRect) const;

    QSizeF imageSize_;
    bool showsLineBoxes_ = false;
    QList<RecognizedTextLine> lines_;
    std::set<TokenRef> selectedTokenRefs_;
    std::set<int> selectedLineIndices_;
    QString selectedText_;
    std::optional<QPointF> selectionStartPoint_;
    std::optional<TokenRef> selectionStartTokenRef_;
    std::optional<int> selectionStartLineIndex_;
    // Null until painted, and again after the lines change.
    QImage baseLayer_;
};
