#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Editor/Canvas/ResizeAnchor.h"

#include <QPointF>

// A handle of the selected annotation being dragged.
struct HandleDragState {
    enum class KindTag {
        resize,
        rotate,
        curve,
        tip,
        textCalloutTip,
        secondTextCalloutTip,
        magnifierSource,
        arrowStart,
        arrowEnd,
    };
    // The handle grabbed; the anchor counts only for resize.
    struct Kind {
        KindTag tag = KindTag::rotate;
        ResizeAnchor anchor = ResizeAnchor::topLeft;
        static Kind resize(ResizeAnchor anchor) { return Kind { KindTag::resize, anchor }; }
        static Kind of(KindTag tag) { return Kind { tag, ResizeAnchor::topLeft }; }
        bool operator==(const Kind& other) const
        {
            return tag == other.tag && (tag != KindTag::resize || anchor == other.anchor);
        }
    };

    Kind kind;
    int index = 0;
    AnnotationPtr original;
    QPointF startMouse;
    double startAngle = 0; // atan2 of startMouse around the centre of original's boundingRect
    double startRotation = 0;
};
