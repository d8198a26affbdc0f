#pragma once

#include "Platform/Pasteboard.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace ClipboardTextSource {

// The clipboard's plain text, untrimmed, unless it is only white space.
std::optional<QString> currentText(const Pasteboard& pasteboard = Pasteboard::general());

// What reading the start of the clipboard's text gave.
struct TextRead {
    enum class Status {
        text,
        // No text on offer, or only white space.
        noText,
        // The program that copied did not send the text in time.
        unreadable,
    };
    Status status = Status::unreadable;
    // For text: at most the characters asked for, whole characters only.
    Pasteboard::TextPrefix prefix;
    // The text stopped coming before it ended or reached the bound.
    bool arrivedLate = false;
};

// How long the program that copied the text has to send it.
inline constexpr int readTimeoutMs = 3000;

// Reads at most the first maxCharacters of the clipboard's text, never
// waiting for the program that copied it: the handler gets what came within
// readTimeoutMs (at once when the text is at hand, see Pasteboard::read).
void readTextPrefix(const Pasteboard& pasteboard, qsizetype maxCharacters, QObject* context,
    std::function<void(const TextRead&)> handler);
// What a read of at most maxCharacters gave.
TextRead textRead(const PasteboardSnapshot& snapshot, qsizetype maxCharacters);

} // namespace ClipboardTextSource
