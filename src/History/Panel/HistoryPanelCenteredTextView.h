#pragma once

#include "History/Panel/HistoryPanelTextLayoutCache.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

// The panel's light label: one plain text drawn vertically centred in its
// bounds minus the insets. Its layout is kept in the view and in a cache
// shared by all labels, so tiles showing the same captions measure once.
class HistoryPanelCenteredTextView final : public QWidget {
public:
    // The values are those of the stored cache keys.
    enum class LineBreakMode {
        wordWrapping = 0,
        charWrapping = 1,
        clipping = 2,
        truncatingHead = 3,
        truncatingTail = 4,
        truncatingMiddle = 5,
    };

    explicit HistoryPanelCenteredTextView(QWidget* parent = nullptr);

    const QString& stringValue() const { return stringValue_; }
    void setStringValue(const QString& text);
    const QFont& font() const { return font_; }
    void setFont(const QFont& font);
    const QColor& textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    double horizontalInset() const { return horizontalInset_; }
    void setHorizontalInset(double inset);
    double verticalInset() const { return verticalInset_; }
    void setVerticalInset(double inset);
    LineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(LineBreakMode mode);
    // A rounded fill behind the text, covering whatever lies below the label.
    const QColor& backgroundColor() const { return backgroundColor_; }
    void setBackground(const QColor& color, double cornerRadius);
    // Clicks pass through to the view below.
    bool ignoresHitTesting() const { return testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setIgnoresHitTesting(bool ignores) { setAttribute(Qt::WA_TransparentForMouseEvents, ignores); }

    // The layout for the current bounds: nothing for an empty text or for
    // bounds no larger than the insets.
    std::optional<CachedTextLayout> textLayout();
    QString textLayoutCacheKey(const QRectF& textBounds) const;
    bool hasCachedTextLayout() const { return cachedTextLayout_ && layoutSize_ == size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void invalidate();
    CachedTextLayout measure(const QRectF& textBounds) const;

    std::optional<CachedTextLayout> cachedTextLayout_;
    // A hidden widget is resized without an event: the layout remembers its size.
    QSize layoutSize_;
    QString stringValue_;
    QFont font_;
    QColor textColor_ = Qt::white;
    QColor backgroundColor_ = Qt::transparent;
    double backgroundCornerRadius_ = 0;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    double horizontalInset_ = 8;
    double verticalInset_ = 0;
    LineBreakMode lineBreakMode_ = LineBreakMode::truncatingTail;
};
