/*
 * Builds file names by passing a template through three steps: renderBase fills in the tokens in
 * braces, stripMatchingExtension drops an extension the template already spells out, and
 * sanitizeBase turns the rest into a plain file name, to which fileName adds the extension. One
 * Rendering object carries the date, the size and the counter values through a call, so repeated
 * tokens agree. imageFileName and recordingFileName feed this path with the templates held in
 * Defaults. A call with consumeCounters set can advance stored counters, so a mere preview must
 * pass false.
 */
#include "Utilities/FilenameTemplate.h"

#include "Utilities/Defaults.h"

#include <QLocale>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cmath>

namespace FilenameTemplate {

namespace {

constexpr int kMaxBaseLength = 120;

QString formatted(const QDateTime& date, const QString& pattern)
{
    // Fixed digits and Gregorian fields in the system's time zone, whatever the user's locale.
    return QLocale::c().toString(date.toLocalTime(), pattern);
}

// The scope handed to Defaults::filenameSequenceValue, so images and recordings ask for separate
// sequences. It differs from the text of {type}, which says "screenshot" for an image.
QString scopeOf(OutputKind kind)
{
    return kind == OutputKind::image ? QStringLiteral("image") : QStringLiteral("recording");
}

// Splits at the first ':' the way an empty-dropping split with one split does:
// empty pieces neither count nor appear.
QStringList splitToken(const QString& token)
{
    QStringList parts;
    qsizetype start = 0;
    // "counter:3" gives "counter" and "3"; ":a:b:c" gives "a" and "b:c", since the loop stops once
    // one piece is stored and the rest is kept whole.
    for (qsizetype i = 0; i < token.size(); ++i) {
        if (token.at(i) != QLatin1Char(':')) {
            continue;
        }
        if (i > start) {
            parts.append(token.mid(start, i - start));
        }
        start = i + 1;
        if (parts.size() == 1) {
            break;
        }
    }
    if (start < token.size()) {
        parts.append(token.mid(start));
    }
    return parts;
}

// A decimal integer with an optional sign, clamped to 1...8; nothing otherwise.
std::optional<int> widthArgument(const QStringList& parts)
{
    if (parts.size() < 2) {
        return std::nullopt;
    }
    const QString& text = parts.at(1);
    qsizetype digitsFrom = (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) ? 1 : 0;
    if (text.size() == digitsFrom) {
        return std::nullopt;
    }
    // Checked by hand because toLongLong would also accept surrounding spaces; "3 " must count as
    // no width.
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) {
        return std::nullopt;
    }
    // "0" and "-5" become 1 and "12" becomes 8, whereas a number too big for 64 bits was refused
    // above and counts as no width.
    return static_cast<int>(std::clamp<qint64>(value, 1, 8));
}

QString padded(qint64 value, std::optional<int> width)
{
    QString digits = QString::number(value);
    const int w = width.value_or(0);
    // The width is a minimum: 42 at width 5 becomes "00042", while 12345 at width 3 keeps its five
    // digits.
    if (w >= 1 && digits.size() < w) {
        digits.prepend(QString(w - digits.size(), QLatin1Char('0')));
    }
    return digits;
}

QString randomHex(int count)
{
    QString pool;
    // One UUID yields 32 hex digits and {rand} asks for at most 8, so a single pass is enough
    // here; the loop serves larger counts.
    while (pool.size() < count) {
        pool += QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128)).toLower();
    }
    return pool.left(count);
}

QString pixelText(std::optional<QSizeF> size, bool width)
{
    if (!size) {
        return {};
    }
    const double value = width ? size->width() : size->height();
    // Converting an infinity or NaN to an integer is undefined, so such a size is treated like an
    // unknown one and leaves the token empty.
    if (!std::isfinite(value)) {
        return {};
    }
    return QString::number(static_cast<qint64>(std::round(value)));
}

// The state of one renderBase call. It is filled by position there, so the order of the fields
// matters, and it holds the context by reference, so the context must outlive it.
struct Rendering {
    OutputKind kind;
    const Context& context;
    bool consumeCounters;
    QString dayStamp;
    // Fetched at the first token that needs them and then kept, so "{counter}-{counter}" shows one
    // number twice and asks Defaults for it only once. A template without these tokens leaves the
    // counters alone.
    std::optional<qint64> counter;
    std::optional<qint64> daily;

    // Maps the text between two braces to its replacement. Names are case-sensitive, spaces around
    // them are ignored, and a width only affects counter, daily and rand.
    QString tokenValue(const QString& token)
    {
        const QStringList parts = splitToken(token);
        if (parts.isEmpty()) {
            return {};
        }
        const QString name = parts.first().trimmed();
        if (name.isEmpty()) {
            return {};
        }
        const std::optional<int> argument = widthArgument(parts);
        if (name == QLatin1String("date")) {
            return formatted(context.date, QStringLiteral("yyMMdd"));
        }
        if (name == QLatin1String("time")) {
            return formatted(context.date, QStringLiteral("HHmmss"));
        }
        static const QStringList datePatterns { u"yyyy"_qs, u"yy"_qs, u"MM"_qs, u"dd"_qs, u"HH"_qs, u"mm"_qs,
            u"ss"_qs };
        // These names double as Qt date patterns and go to the formatter unchanged, which is why
        // case counts: "MM" is the month, "mm" the minute.
        if (datePatterns.contains(name)) {
            return formatted(context.date, name);
        }
        if (name == QLatin1String("counter")) {
            if (!counter) {
                counter = Defaults::filenameSequenceValue(scopeOf(kind), std::nullopt, consumeCounters);
            }
            return padded(*counter, argument);
        }
        if (name == QLatin1String("daily")) {
            if (!daily) {
                daily = Defaults::filenameSequenceValue(scopeOf(kind), dayStamp, consumeCounters);
            }
            return padded(*daily, argument);
        }
        if (name == QLatin1String("rand")) {
            return randomHex(argument.value_or(4));
        }
        if (name == QLatin1String("width")) {
            return pixelText(context.imageSize, true);
        }
        if (name == QLatin1String("height")) {
            return pixelText(context.imageSize, false);
        }
        if (name == QLatin1String("type")) {
            return kind == OutputKind::image ? QStringLiteral("screenshot") : QStringLiteral("recording");
        }
        // An unknown name stands for itself without its braces or argument, so {foo:3} gives
        // "foo".
        return name;
    }
};

bool isUnsafe(char32_t c)
{
    static constexpr char16_t kUnsafe[] = u"/\\:?%*|\"<>#&{}[]";
    for (const char16_t u : kUnsafe) {
        // The array also holds the literal's terminating NUL, which is skipped here; a NUL
        // character is still caught below as a control character.
        if (u != 0 && c == u) {
            return true;
        }
    }
    const QChar::Category category = QChar::category(c);
    // Plain spaces are replaced too, and so are invisible format characters such as zero-width
    // joiners and direction marks.
    return QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isTrimmed(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(' ');
}

} // namespace

QString renderBase(OutputKind kind, const QString& templateText, const Context& context, bool consumeCounters)
{
    Rendering rendering { kind, context, consumeCounters, formatted(context.date, QStringLiteral("yyyyMMdd")), {}, {} };
    QString output;
    qsizetype i = 0;
    while (i < templateText.size()) {
        const QChar c = templateText.at(i);
        if (c != QLatin1Char('{')) {
            output.append(c);
            ++i;
            continue;
        }
        const qsizetype close = templateText.indexOf(QLatin1Char('}'), i + 1);
        // A brace that is never closed is ordinary text, to be dealt with by sanitizeBase.
        if (close < 0) {
            output.append(c);
            ++i;
            continue;
        }
        output.append(rendering.tokenValue(templateText.mid(i + 1, close - i - 1)));
        // Scanning resumes after the closing brace, so a replacement is never searched for tokens
        // itself.
        i = close + 1;
    }
    return output;
}

QString stripMatchingExtension(const QString& base, const QString& fileExtension)
{
    const QString extension = fileExtension.toLower();
    QStringList candidates;
    // The longest ending must come first: with ".png" ahead of it, "a.compressed.png" would be cut
    // to "a.compressed". Only the first match is removed, so "a.png.png" keeps one ".png".
    if (extension == QLatin1String("compressed.png")) {
        candidates = { u".compressed.png"_qs, u".png"_qs, u".jpg"_qs, u".jpeg"_qs };
    } else {
        candidates = { QLatin1Char('.') + extension };
    }
    for (const QString& candidate : std::as_const(candidates)) {
        if (base.endsWith(candidate, Qt::CaseInsensitive)) {
            return base.chopped(candidate.size());
        }
    }
    return base;
}

QString sanitizeBase(const QString& base, const QString& fallback)
{
    QString cleaned;
    cleaned.reserve(base.size());
    bool inRun = false;
    // Works on whole code points, so that a character stored as a surrogate pair is judged and
    // copied as one.
    const QList<uint> scalars = base.toUcs4();
    for (const uint scalar : scalars) {
        const char32_t c = scalar;
        if (isUnsafe(c)) {
            // In "a: b" the colon and the space form one run and give "a-b". A dash already in the
            // text ends a run, so "a -b" gives "a--b".
            if (!inRun) {
                cleaned.append(QLatin1Char('-'));
            }
            inRun = true;
            continue;
        }
        inRun = false;
        cleaned.append(QChar::fromUcs4(c));
    }

    qsizetype from = 0;
    qsizetype to = cleaned.size();
    while (from < to && isTrimmed(cleaned.at(from))) {
        ++from;
    }
    while (to > from && isTrimmed(cleaned.at(to - 1))) {
        --to;
    }
    cleaned = cleaned.mid(from, to - from);
    if (cleaned.isEmpty()) {
        return fallback;
    }

    // Cut after 120 user-perceived characters, never inside one.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, cleaned);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        if (++count == kMaxBaseLength) {
            // The position counts UTF-16 units, as left() does, while count counts graphemes; the
            // two differ for emoji and combining marks.
            return cleaned.left(graphemes.position());
        }
    }
    return cleaned;
}

QString fileName(OutputKind kind, const QString& templateText, const Context& context, const QString& fileExtension,
    bool consumeCounters)
{
    const QString rendered = renderBase(kind, templateText, context, consumeCounters);
    const QString fallback = kind == OutputKind::image ? QStringLiteral("vistel") : QStringLiteral("vistel-rec");
    // Stripping first avoids "shot.png.png" for the template "shot.png". A template of just ".png"
    // is left empty by it, and the fallback then gives "vistel.png".
    return sanitizeBase(stripMatchingExtension(rendered, fileExtension), fallback) + QLatin1Char('.') + fileExtension;
}

QString imageFileName(
    const QString& fileExtension, std::optional<QSizeF> imageSize, const QDateTime& date, bool consumeCounters)
{
    return fileName(OutputKind::image, Defaults::imageFilenameTemplate(), Context { date, imageSize }, fileExtension,
        consumeCounters);
}

QString recordingFileName(const QString& fileExtension, const QDateTime& date, bool consumeCounters)
{
    // A recording passes no size, so {width} and {height} come out empty in its name.
    return fileName(OutputKind::recording, Defaults::recordingFilenameTemplate(), Context { date, std::nullopt },
        fileExtension, consumeCounters);
}

} // namespace FilenameTemplate
