#pragma once

// The round action buttons of a single selection.
enum class SelectionAction { deleteAnnotation, editText, numberUp, numberDown, zoomIn, zoomOut };
