#pragma once

#include "Translation/RecognizedText.h"

// Brings recognised boxes into reading order: top to bottom, the boxes of one
// visual row merged left to right into one line.
namespace ReadingOrder {

// joinsCJK: two CJK pieces closer than three quarters of a character join
// without a blank.
QList<RecognizedTextLine> readingOrderLines(const QList<RecognizedTextLine>& lines, bool joinsCJK);

} // namespace ReadingOrder
