#pragma once

#include <QRectF>
#include "Settings/PreviewView.h"

// A miniature window on a tinted backdrop with the drop shadow that window
// captures get, so the shadow size can be judged while it is dragged.
class ShadowPreviewView : public PreviewView {
public:
    struct Geometry {
        // The mock window in widget coordinates (y down).
        QRectF window;
        // How far the window is raised above centre, the shadow's blur radius
        // and its downward offset, in points.
        double lift = 0;
        double blurRadius = 0;
        double offset = 0;
        bool drawsShadow = false;
    };
    static Geometry geometry(QSizeF bounds, double shadowSize, bool effectEnabled);

    explicit ShadowPreviewView(QWidget* parent = nullptr);

    double shadowSize() const { return shadowSize_; }
    void setShadowSize(double size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double shadowSize_ = 22;
};
