#pragma once

#include "Editor/Canvas/EditorSnapshot.h"
#include "Utilities/PointImage.h"

#include <QSizeF>

#include <optional>
#include <set>
#include <vector>

// The whole restorable content of a canvas, kept in memory when an edit is
// parked and as the baseline of a confirming double click.
struct EditCanvasRestorableState {
    std::vector<AnnotationPtr> annotations;
    int numberCounter = 1;
    std::set<int> selectedIndexes;
    std::optional<int> primarySelectedIndex;
    std::vector<EditorSnapshot> undoStack;
    std::vector<EditorSnapshot> redoStack;
    std::optional<PointImage> previewImage;
    ImageRotation imageRotation = ImageRotation::none;
    double spotlightBackgroundBrightness = 48;
    QSizeF canvasSize;
    double presentationScale = 1;
};
