#pragma once

#include <QTextEdit>

// The text areas of the panel: plain text only (pasted or streamed markup is
// shown as written), the editing shortcuts handled by the view itself.
class PanelTextView : public QTextEdit {
    Q_OBJECT
public:
    explicit PanelTextView(QWidget* parent = nullptr);

    // Space between the edge and the text, on both axes.
    void setTextInset(double inset);
    double textInset() const;
    // A rounded card-coloured background with a hairline border, re-coloured
    // when the appearance changes; off: fully transparent.
    void setDrawsBackground(bool draws);
    // The colour of the text; an invalid colour is the label colour.
    void setTextColor(const QColor& color);
    // The height the whole text needs at the given width, insets included.
    double usedHeight(double width) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void applyAppearance();
    void applyColors();

    bool drawsBackground_ = false;
    bool applyingAppearance_ = false;
    QColor textColor_;
};

// The fixed-height text box of the panel's cards: scrolls inside itself,
// editable when asked, always selectable.
PanelTextView* makeTextScroll(bool editable, int heightPt);
