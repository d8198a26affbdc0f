/*
 * Turns the words after "agent capture" into checked options. The option parser hands over key and
 * value pairs, the value parsers convert them at once, and the selectors are collected separately
 * because their validity depends on which ones occur together. Only after all words are read are
 * --out required, the paths checked and the target resolved, in that order. Each rejected value
 * ends in a usage error, so a returned object has an output path and a resolved target.
 */
#include "Agent/AgentCaptureOptions.h"
#include "Agent/AgentExcerpt.h"

#include "Agent/AgentCLIError.h"
#include "Agent/AgentIO.h"
#include "Agent/AgentOptionParser.h"
#include "Agent/AgentUsage.h"

#include <QRegularExpression>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// A whole piece in POSIX notation: decimal or hexadecimal floating point.
std::optional<double> parseDouble(const QString& piece)
{
    const QByteArray bytes = piece.trimmed().toLatin1();
    // Latin-1 and UTF-8 bytes agree only for pure ASCII text, so this refuses any other character
    // before strtod_l sees it.
    if (bytes.isEmpty() || piece.trimmed().toLatin1() != piece.trimmed().toUtf8()) {
        return std::nullopt;
    }
    // A fixed "C" locale keeps the point as decimal separator whatever locale the user has set. It
    // is created once and kept for the life of the process.
    static const locale_t posix = ::newlocale(LC_NUMERIC_MASK, "C", nullptr);
    char* end = nullptr;
    const double value = ::strtod_l(bytes.constData(), &end, posix);
    // The number must use up the whole piece: "12px" stops at "p" and is refused.
    if (end != bytes.constData() + bytes.size()) {
        return std::nullopt;
    }
    // "inf", "nan" and an overflowing "1e999" still pass here; parseRect refuses them with
    // isfinite.
    return value;
}

// Digits with an optional sign; nothing else.
std::optional<qint64> parseSignedDecimal(const QString& value, bool allowMinus)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(value).hasMatch() || (!allowMinus && value.startsWith(QLatin1Char('-')))) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 parsed = value.toLongLong(&ok, 10);
    // The pattern sets no length limit, so digits beyond the 64-bit range are caught here.
    if (!ok) {
        return std::nullopt;
    }
    return parsed;
}

// Accepts 1 to 4294967295. The text is read as 64 bits first, so 4294967296 is compared with the
// limit and refused instead of wrapping to 0. "+7" gives 7, while "0" and "-0" are both read as
// zero and refused.
std::optional<quint32> parseNonZeroUInt32(const QString& value)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\+?[0-9]+|-0+)$"));
    if (!pattern.match(value).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const qulonglong parsed = (value.startsWith(QLatin1Char('-')) ? QStringLiteral("0") : value).toULongLong(&ok, 10);
    if (!ok || parsed == 0 || parsed > std::numeric_limits<quint32>::max()) {
        return std::nullopt;
    }
    return static_cast<quint32>(parsed);
}

} // namespace

QRectF AgentCaptureOptions::parseRect(const QString& value)
{
    // Empty parts are kept so that "1,,2,3,4" counts as five pieces and fails; dropping them would
    // turn it into a valid rectangle.
    const QStringList pieces = value.split(QLatin1Char(','), Qt::KeepEmptyParts);
    double numbers[4] = {};
    bool ok = pieces.size() == 4;
    for (int i = 0; ok && i < 4; ++i) {
        const auto number = parseDouble(pieces.at(i));
        ok = number && std::isfinite(*number);
        if (ok) {
            numbers[i] = *number;
        }
    }
    // The order is x, y, width, height: "-10,20,300,200" is valid, since only the width and height
    // must be above zero. Too few or too many pieces end here as well.
    if (!ok || numbers[2] <= 0 || numbers[3] <= 0) {
        throw AgentCLIError::usage(QStringLiteral("Invalid rect ") + AgentExcerpt::of(value));
    }
    return QRectF(numbers[0], numbers[1], numbers[2], numbers[3]);
}

quint32 AgentCaptureOptions::parseWindowID(const QString& value)
{
    if (const auto id = parseNonZeroUInt32(value)) {
        return *id;
    }
    throw AgentCLIError::usage(QStringLiteral("Invalid window id ") + AgentExcerpt::of(value));
}

quint32 AgentCaptureOptions::parseDisplayID(const QString& value)
{
    if (const auto id = parseNonZeroUInt32(value)) {
        return *id;
    }
    throw AgentCLIError::usage(QStringLiteral("Invalid display id ") + AgentExcerpt::of(value));
}

// Zero is a valid index, unlike the window and display IDs. "-1" is parsed and then refused by the
// sign test, while "-0" counts as 0.
qint64 AgentCaptureOptions::parseScreenIndex(const QString& value)
{
    const auto index = parseSignedDecimal(value, true);
    if (!index || *index < 0) {
        throw AgentCLIError::usage(QStringLiteral("Invalid screen index ") + AgentExcerpt::of(value));
    }
    return *index;
}

AgentCaptureOptions AgentCaptureOptions::parse(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        throw AgentCLIError::usage(QStringLiteral("Missing --out"));
    }
    std::optional<QString> targetName;
    std::optional<QString> out;
    std::optional<QString> meta;
    std::optional<QRectF> rect;
    std::optional<quint32> windowID;
    std::optional<qint64> screenIndex;
    std::optional<quint32> displayID;
    AgentCaptureOptions options;

    // Spellings in one entry share a key, so the callback below sees "out" for --out, --output and
    // -o. A new option needs both an entry here and a branch there.
    const AgentOptionParser parser(
        {
            { { QStringLiteral("--pretty") }, QStringLiteral("pretty"), true },
            { { QStringLiteral("--target"), QStringLiteral("-t") }, QStringLiteral("target") },
            { { QStringLiteral("--out"), QStringLiteral("--output"), QStringLiteral("-o") }, QStringLiteral("out") },
            { { QStringLiteral("--meta") }, QStringLiteral("meta") },
            { { QStringLiteral("--rect") }, QStringLiteral("rect") },
            { { QStringLiteral("--window-id") }, QStringLiteral("window-id") },
            { { QStringLiteral("--screen-index"), QStringLiteral("--screen") }, QStringLiteral("screen-index") },
            { { QStringLiteral("--display-id") }, QStringLiteral("display-id") },
        },
        AgentUsage::capture());
    // A bad selector value throws from inside this callback, and so is reported before a missing
    // --out.
    parser.parse(arguments, [&](const QString& key, const QString& value) {
        if (key == QLatin1String("pretty")) {
            options.pretty = true;
        } else if (key == QLatin1String("target")) {
            targetName = value;
        } else if (key == QLatin1String("out")) {
            out = value;
        } else if (key == QLatin1String("meta")) {
            meta = value;
        } else if (key == QLatin1String("rect")) {
            rect = parseRect(value);
        } else if (key == QLatin1String("window-id")) {
            windowID = parseWindowID(value);
        } else if (key == QLatin1String("screen-index")) {
            screenIndex = parseScreenIndex(value);
        } else if (key == QLatin1String("display-id")) {
            displayID = parseDisplayID(value);
        }
    });
    if (!out) {
        throw AgentCLIError::usage(QStringLiteral("Missing --out"));
    }
    QStringList outputs { *out };
    if (meta) {
        outputs << *meta;
    }
    // The paths are checked together and as typed, before either one is turned into a file URL.
    AgentIO::validatePaths({}, outputs);
    options.target = AgentCaptureTarget::resolve(targetName, rect, windowID, screenIndex, displayID);
    options.outputURL = AgentIO::fileURL(*out);
    if (meta) {
        options.metaURL = AgentIO::fileURL(*meta);
    }
    return options;
}
