#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Utilities/PointImage.h"

#include <vector>

// Draws editor annotations onto an image held at its pixel size.
namespace AgentAnnotationRenderer {

// Spotlights share one dimming layer drawn over everything else. Draws on the
// image's own pixels when the caller hands over its only reference; whatever
// else still reads them (a magnifier) keeps the original.
PointImage render(PointImage baseImage, const std::vector<AnnotationPtr>& annotations);

} // namespace AgentAnnotationRenderer
