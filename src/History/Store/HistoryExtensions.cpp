/*
 * Sorts history files into groups by extension; of lower-cases its result to match the sets.
 */
#include "History/Store/HistoryExtensions.h"

namespace HistoryExtensions {

const QSet<QString>& media()
{
    static const QSet<QString> set { QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("mp4"),
        QStringLiteral("color") };
    return set;
}

const QSet<QString>& text()
{
    static const QSet<QString> set { QStringLiteral("txt"), QStringLiteral("fileref") };
    return set;
}

const QSet<QString>& history()
{
    // Built from the two other sets, so an extension added to either belongs here too.
    static const QSet<QString> set = media() + text();
    return set;
}

const QSet<QString>& recording()
{
    static const QSet<QString> set { QStringLiteral("gif"), QStringLiteral("mp4") };
    return set;
}

QString of(const QString& name)
{
    // Only the last dot counts: "a.tar.PNG" gives "png", and "name." gives an empty string.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

} // namespace HistoryExtensions
