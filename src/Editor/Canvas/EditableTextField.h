#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QRectF>

#include <functional>
#include <optional>

// The borderless multi-line field in which a text annotation is typed or
// re-edited in place. Its frame is kept in canvas points (y up); the canvas
// places it on screen. Return commits; Shift-, Alt- and Super-Return break
// the line; Escape cancels; the result is delivered exactly once.
class EditableTextField final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit EditableTextField(QWidget* parent = nullptr);
    ~EditableTextField() override;

    std::function<void(const QString&)> onCommit;
    std::function<void()> onCancel;
    std::function<void()> onChange;
    // Maps a frame in canvas points to the widget rectangle in the parent.
    std::function<QRect(const QRectF&)> placement;

    bool hasStroke = false;
    std::optional<QString> annotationFontName;
    double rotation = 0;

    QColor annotationColor() const { return annotationColor_; }
    void setAnnotationColor(const QColor& color);
    bool hasCallout() const { return hasCallout_; }
    // Keeps the text where it is: the bubble's margin grows or shrinks around it.
    void setHasCallout(bool value);
    std::optional<QPointF> calloutTip() const { return calloutTip_; }
    void setCalloutTip(std::optional<QPointF> tip);
    std::optional<QPointF> secondCalloutTip() const { return secondCalloutTip_; }
    void setSecondCalloutTip(std::optional<QPointF> tip);

    // The annotation font: its size in canvas points and family; shown at the
    // canvas's presentation scale.
    double annotationFontSize() const { return annotationFontSize_; }
    void setAnnotationFont(double fontSize, const std::optional<QString>& family, double displayScale);
    QFont annotationFont() const;

    QRectF canvasFrame() const { return canvasFrame_; }
    void setCanvasFrame(const QRectF& frame);
    // Refits the frame to the text; the top-left corner stays.
    void sizeToFitText(const QString& text);
    QString currentText() const { return toPlainText(); }

    bool didFinish() const { return didFinish_; }
    // The canvas ending the field: commit, or cancel.
    void commitFromCanvas();
    void cancelFromCanvas();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateAppearanceForCurrentMode();
    void applyPlacement();
    void finish(bool cancel);

    QColor annotationColor_;
    bool hasCallout_ = false;
    std::optional<QPointF> calloutTip_;
    std::optional<QPointF> secondCalloutTip_;
    double annotationFontSize_ = 20;
    double displayScale_ = 1;
    QRectF canvasFrame_;
    bool didFinish_ = false;
};
