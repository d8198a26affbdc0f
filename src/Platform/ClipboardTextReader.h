#pragma once

#include <QString>

#include <memory>

// Reads the start of the clipboard's text from the program that owns the
// clipboard, never more than asked: a long text is not fetched whole, and
// what the owner still sends is taken and dropped in the background.
class ClipboardTextReader {
public:
    struct Result {
        enum class Status {
            read,
            // The owner offers no text this reader takes; another way may.
            notOffered,
            // The owner did not answer in time, or the transfer broke.
            failed,
        };
        Status status = Status::failed;
        // Whole characters only.
        QString text;
        // False when the owner had more than was read.
        bool isComplete = true;
    };

    virtual ~ClipboardTextReader() = default;
    // At most about maxBytes of the owner's data.
    virtual Result read(qsizetype maxBytes) = 0;
};

namespace ClipboardTextReaderFactory {
// The reader of the display's clipboard; nullptr without a display.
std::unique_ptr<ClipboardTextReader> make();
} // namespace ClipboardTextReaderFactory
