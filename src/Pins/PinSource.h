#pragma once

// Where a pin's content came from; a pin from the editor, the overlay or the
// history has none.
enum class PinSource {
    finder, // the image files on the clipboard, which stand for the file manager's selection
    clipboard,
    clipboardText,
};
