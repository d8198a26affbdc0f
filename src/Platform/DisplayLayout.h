#pragma once

#include "Platform/ScreenCaptureBackend.h"

#include <QRect>

#include <optional>
#include <vector>

// The displays of an X screen in root pixels and in points, mapped as Qt maps
// them: a display keeps its top-left corner in pixels and divides its size by
// its scale; a point inside it lies at corner + (pixel - corner) / scale.
// Points are relative to the primary display's top-left corner.
class DisplayLayout {
public:
    struct NativeDisplay {
        quint32 displayID = 0;
        QRect rootFrame;
        QString name;
        bool isPrimary = false;
        double scale = 1;
    };

    DisplayLayout() = default;
    // The primary display comes first, the others keep their order.
    explicit DisplayLayout(std::vector<NativeDisplay> displays);

    const std::vector<CaptureDisplay>& displays() const { return displays_; }
    const NativeDisplay* native(quint32 displayID) const;

    // The display whose root frame holds the centre of the rectangle, else
    // the one it overlaps most, else the primary.
    const NativeDisplay* displayFor(const QRect& rootRect) const;
    QRectF pointsFromRoot(const QRect& rootRect) const;
    QPointF pointsFromRoot(QPoint rootPoint) const;
    // A rectangle in points relative to a display's top-left corner, in root pixels.
    QRectF rootFromDisplayPoints(const NativeDisplay& display, const QRectF& local) const;

private:
    std::vector<NativeDisplay> native_;
    std::vector<CaptureDisplay> displays_;
    QPoint primaryOrigin_;
};
