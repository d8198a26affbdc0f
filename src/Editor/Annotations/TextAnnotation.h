#pragma once

#include "Editor/Annotations/Annotation.h"

#include <QFont>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

// Typed text in a bold font: plain, with a contrasting outline around the
// glyphs, or on a filled speech bubble (a callout) whose one or two tails
// point at spots on the capture. `origin` is the bottom-left corner of the
// text block; the first line is the top line.
class TextAnnotation final : public AnnotationValue<TextAnnotation> {
public:
    // The edge of the bubble a tail leaves from; top is the edge at the larger y.
    enum class CalloutTailSide { top, right, bottom, left };

    // Where a tail meets the bubble. Walking the outline counter-clockwise,
    // firstEnd comes before secondEnd; direction runs from first to second.
    struct CalloutTailBase {
        QPointF midpoint;
        QPointF firstEnd;
        QPointF secondEnd;
        QPointF direction;
        double halfWidth = 0;
        CalloutTailSide side = CalloutTailSide::bottom;
    };

    TextAnnotation(QString text, QPointF origin, QColor color, double fontSize,
        std::optional<QString> fontName = std::nullopt, double rotation = 0);

    QString text;
    QPointF origin;
    QColor color;
    double fontSize;
    std::optional<QString> fontName; // absent or empty: the system font
    double angle; // radians about the centre of boundingRect()
    bool hasStroke = false;
    bool hasCallout = false;
    std::optional<QPointF> calloutTip;
    std::optional<QPointF> secondCalloutTip;

    // The bold font of a size and family (the in-place field uses the same rule).
    static QFont textFont(double fontSize, const std::optional<QString>& fontName);
    // Size of the in-place editing field for a text.
    static QSizeF editorSize(const QString& text, const QFont& font);
    // Outline colour for a text colour, also the text colour on a bubble.
    static QColor strokeColor(const QColor& color);
    // The text split at LF, CR and CR LF; never empty.
    static QStringList lines(const QString& text);
    static double lineHeight(const QFont& font);

    QFont font() const { return textFont(fontSize, fontName); }
    QRectF textBlockRect() const;
    // Union of the glyph boxes of the lines as drawn.
    QRectF textBounds() const;
    // The bubble's rectangle: the text block grown by 10 left and right and 4 at top and bottom.
    QRectF bodyRect() const;

    bool isActiveTip(const std::optional<QPointF>& tip) const;
    TextAnnotation translatedBodyPreservingCalloutTip(QPointF offset) const;
    TextAnnotation withFontName(const std::optional<QString>& fontName) const;
    QPainterPath calloutBackgroundPath(const QRectF& bodyRect) const;
    static QPointF calloutAnchorPoint(const std::optional<QPointF>& tip, const QRectF& rect);
    CalloutTailBase calloutTailBase(QPointF tip, const QRectF& body) const;
    static CalloutTailSide calloutTailSide(QPointF anchor, QPointF tip, const QRectF& rect);

    void draw(QPainter& painter, const QRectF& bounds) const override;
    bool containsPoint(QPointF point) const override;
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override;
    double rotation() const override { return angle; }
    bool supportsRotation() const override { return true; }

    AnnotationPtr withRotation(double rotation) const override;
    AnnotationPtr withColor(const QColor& color) const override;
    AnnotationPtr withFontSize(double fontSize) const override;

    bool operator==(const TextAnnotation&) const = default;

private:
    QPainterPath calloutBubblePath(QPointF tip, const QRectF& body) const;
    void appendCalloutTail(QPointF tip, const CalloutTailBase& base, QPainterPath& path) const;
    std::vector<QPointF> activeTips() const;
};
