#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Utilities/PointImage.h"

#include <vector>

// Draws editor annotations onto a copy of an image held at its pixel size.
namespace AgentAnnotationRenderer {

// Spotlights share one dimming layer drawn over everything else.
PointImage render(const PointImage& baseImage, const std::vector<AnnotationPtr>& annotations);

} // namespace AgentAnnotationRenderer
