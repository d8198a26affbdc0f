#pragma once

#include "Editor/Window/StyleOptionView.h"
#include "Utilities/ShapeStrokeStyle.h"

// Which outline the stroke-style buttons preview.
enum class ShapeStrokePreviewShape { rectangle, ellipse };

// One stroke style of the rectangle and ellipse bars.
class ShapeStrokeStyleButtonView : public StyleOptionView {
    Q_OBJECT
public:
    ShapeStrokeStyleButtonView(const QRect& frame, ShapeStrokeStyle style, ShapeStrokePreviewShape previewShape,
        bool isSelected, QWidget* parent = nullptr);

    ShapeStrokeStyle style() const { return style_; }
    ShapeStrokePreviewShape previewShape() const { return previewShape_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShapeStrokeStyle style_;
    ShapeStrokePreviewShape previewShape_;
};
