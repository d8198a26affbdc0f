/*
 * Turns error text of unknown shape into something fit for a dialog. normalized cleans and caps
 * the whole text, and summary picks one line from it; the card calls them in that order and
 * compares the results to decide whether details are worth showing. Both cut by grapheme cluster,
 * so that a visible character is never split.
 */
#include "Settings/TranslationFailureText.h"

#include "Settings/LocalizedTexts.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

constexpr int kMaximumCharacters = 4000;
constexpr int kMaximumSummaryCharacters = 220;

bool isHorizontalSpace(QChar c)
{
    // Separator_Space also covers the no-break space; line breaks are not matched, so trimming
    // cannot join lines.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimmedHorizontally(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isHorizontalSpace(line[start])) {
        ++start;
    }
    while (end > start && isHorizontalSpace(line[end - 1])) {
        --end;
    }
    return line.mid(start, end - start);
}

// The first `count` characters as the user sees them (grapheme clusters).
QString leftClusters(const QString& text, int count)
{
    // Positions are in UTF-16 units while the count is in clusters: an "e" with a combining accent
    // is one cluster but two units. A text with fewer clusters than count comes back whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++clusters == count) {
            return text.left(finder.position());
        }
    }
    return text;
}

} // namespace

namespace TranslationFailureText {

QString normalized(const QString& text)
{
    QString result = text;
    // Pairs go first; replacing the lone CR before them would turn each CRLF into two line breaks.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QString cleaned;
    cleaned.reserve(result.size());
    // Walked by code point, since a character stored as a surrogate pair has its real category
    // only when seen whole.
    for (const char32_t scalar : result.toUcs4()) {
        const auto category = QChar::category(scalar);
        const bool control = category == QChar::Other_Control || category == QChar::Other_Format;
        if (control && scalar != U'\t' && scalar != U'\n') {
            cleaned += QLatin1Char(' ');
        } else {
            cleaned += QString::fromUcs4(&scalar, 1);
        }
    }
    QStringList lines = cleaned.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line = trimmedHorizontally(line);
    }
    // Also drops blank lines at both ends; those in the middle stay.
    const QString joined = lines.join(QLatin1Char('\n')).trimmed();
    if (joined.isEmpty()) {
        return localized("translationErrBadResponse");
    }
    return leftClusters(joined, kMaximumCharacters);
}

QString summary(const QString& text)
{
    // The fallback when no line has visible content; white space alone then collapses to an empty
    // summary.
    QString first = text;
    for (const QString& piece : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString trimmed = trimmedHorizontally(piece);
        if (!trimmed.isEmpty()) {
            first = trimmed;
            break;
        }
    }
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    first.replace(whiteSpace, QStringLiteral(" "));
    first = first.trimmed();
    const QString cut = leftClusters(first, kMaximumSummaryCharacters);
    // The cut may fall just behind a space, hence the second trim.
    return cut.size() < first.size() ? cut.trimmed() : first;
}

} // namespace TranslationFailureText
