/*
 * Tries GNOME, then Plasma, then Xfce, and stops at the first source that yields a usable file.
 * GNOME and Plasma values share one parser that only works on text, while a path printed for Xfce
 * is taken as it stands; usableFile then checks the file itself. Programs run synchronously, so a
 * call blocks its thread while they work.
 */
#include "Platform/DesktopEnvironmentPicture.h"

#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace DesktopEnvironmentPicture {

namespace {

// Bounds one wait, not the whole search: several programs may run in turn, and a program that has
// to be killed is waited for twice.
constexpr int processTimeoutMs = 2000;

// The standard output of a program (arguments passed as a list, never through
// a shell), or nothing when it is missing, fails or takes too long.
std::optional<QString> outputOf(const QString& program, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        return std::nullopt;
    }
    QProcess process;
    process.start(program, arguments);
    // False also when the program could not start. The wait after the kill lets the process end
    // before the QProcess is destroyed.
    if (!process.waitForFinished(processTimeoutMs)) {
        process.kill();
        process.waitForFinished(processTimeoutMs);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    // Trimming drops the newline that ends the output. A program that succeeds but prints nothing
    // gives an empty string, not nothing, so callers must cope with that.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

std::optional<QString> usableFile(const std::optional<QString>& path)
{
    if (!path || path->isEmpty()) {
        return std::nullopt;
    }
    const QFileInfo info(*path);
    if (!info.isFile() || !info.isReadable()) {
        return std::nullopt;
    }
    return info.absoluteFilePath();
}

std::optional<QString> gnomePath()
{
    // A key whose value parses but names a missing file does not end the search; the next key is
    // still tried.
    for (const char* key : { "picture-uri-dark", "picture-uri" }) {
        const auto value = outputOf(QStringLiteral("gsettings"),
            { QStringLiteral("get"), QStringLiteral("org.gnome.desktop.background"), QString::fromLatin1(key) });
        if (value) {
            if (auto path = usableFile(pathFromGsettingsValue(*value))) {
                return path;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> plasmaPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QFile file(QDir(config).filePath(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return std::nullopt;
    }
    // Reads at most 1 MiB (1 << 20 bytes), so a huge file cannot fill memory; a group beyond that
    // is not seen.
    return usableFile(pathFromPlasmaConfiguration(QString::fromUtf8(file.read(1 << 20))));
}

std::optional<QString> xfcePath()
{
    const auto properties = outputOf(QStringLiteral("xfconf-query"),
        { QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l") });
    if (!properties) {
        return std::nullopt;
    }
    for (const QString& property : properties->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The listing can hold several such properties; the first in its order with a usable file
        // wins.
        if (!property.endsWith(QStringLiteral("/last-image"))) {
            continue;
        }
        const auto value = outputOf(QStringLiteral("xfconf-query"),
            { QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"), property.trimmed() });
        if (auto path = usableFile(value)) {
            return path;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> pathFromGsettingsValue(const QString& value)
{
    QString text = value.trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) {
        text = text.mid(1, text.size() - 2);
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(text);
    if (url.isLocalFile()) {
        return FileNameBytes::localPath(url);
    }
    // A bare path has no scheme, so the URL test above does not accept it. Other schemes, such as
    // https, and relative paths end up as nothing.
    if (text.startsWith(QLatin1Char('/'))) {
        return text;
    }
    return std::nullopt;
}

std::optional<QString> pathFromPlasmaConfiguration(const QString& text)
{
    bool inWallpaperGroup = false;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header sets or clears the flag, so an Image= line counts only directly within a
            // group whose header contains [Wallpaper].
            inWallpaperGroup = line.contains(QStringLiteral("[Wallpaper]"));
            continue;
        }
        if (inWallpaperGroup && line.startsWith(QStringLiteral("Image="))) {
            // 6 is the length of "Image=". The first such line decides: when its value gives no
            // path, later groups are not tried.
            return pathFromGsettingsValue(line.mid(6));
        }
    }
    return std::nullopt;
}

std::optional<QString> configuredPath()
{
    if (auto path = gnomePath()) {
        return path;
    }
    if (auto path = plasmaPath()) {
        return path;
    }
    return xfcePath();
}

} // namespace DesktopEnvironmentPicture
