#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Utilities/ImageRotation.h"

#include <vector>

// One undo step: the whole annotation list with the next badge number, the
// rotation and the spotlight level. Annotations are shared, never copied.
struct EditorSnapshot {
    std::vector<AnnotationPtr> annotations;
    int numberCounter = 1;
    ImageRotation imageRotation = ImageRotation::none;
    double spotlightBackgroundBrightness = 48;
};
