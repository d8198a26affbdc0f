#pragma once

class QKeyEvent;

namespace ImageMergeDeleteKey {

// Backspace or Delete with no modifier other than Shift: removes the selected
// image in the canvas and the list.
bool matches(const QKeyEvent& event);

} // namespace ImageMergeDeleteKey
