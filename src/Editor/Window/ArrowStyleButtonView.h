#pragma once

#include "Editor/Window/StyleOptionView.h"
#include "Utilities/ArrowStyle.h"

// One arrow style of the arrow bar, drawn as a small right-pointing arrow.
class ArrowStyleButtonView : public StyleOptionView {
    Q_OBJECT
public:
    ArrowStyleButtonView(const QRect& frame, ArrowStyle style, bool isSelected, QWidget* parent = nullptr);

    ArrowStyle style() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ArrowStyle style_;
};
