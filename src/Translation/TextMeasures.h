#pragma once

#include <QString>

// Counts and cuts by user-perceived characters (grapheme clusters).
namespace TextMeasures {

qsizetype characterCount(const QString& text);
// The first count characters of the text.
QString leadingCharacters(const QString& text, qsizetype count);
// The character (one grapheme cluster) at the start or end of the text.
QString firstCharacter(const QString& text);
QString lastCharacter(const QString& text);
// Any scalar of the character is kana, a CJK ideograph or a Hangul syllable.
bool isCJKLike(QStringView character);

} // namespace TextMeasures
