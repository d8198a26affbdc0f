/*
 * Qt's grapheme boundaries drive the counting and cutting here, so a cut does not split a
 * surrogate pair or a combining sequence. Counts are in graphemes, while the finder's positions
 * are UTF-16 indexes.
 */
#include "Translation/TextMeasures.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace TextMeasures {

qsizetype characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

// A count beyond the end returns the whole text; zero or less returns an empty one.
QString leadingCharacters(const QString& text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) {
            return text;
        }
        end = next;
    }
    return text.left(end);
}

QString firstCharacter(const QString& text)
{
    return leadingCharacters(text, 1);
}

QString lastCharacter(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    // In an empty text there is no previous boundary, so the result is -1 and an empty string is
    // returned.
    const qsizetype start = finder.toPreviousBoundary();
    return start < 0 ? QString() : text.mid(start);
}

bool isCJKLike(QStringView character)
{
    // Decoding to UCS-4 first lets surrogate pairs be tested as whole scalars.
    for (const char32_t scalar : character.toUcs4()) {
        if ((scalar >= 0x3040 && scalar <= 0x30FF) || (scalar >= 0x3400 && scalar <= 0x4DBF)
            || (scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0xAC00 && scalar <= 0xD7AF)
            || (scalar >= 0xF900 && scalar <= 0xFAFF)) {
            return true;
        }
    }
    return false;
}

} // namespace TextMeasures
