/*
 * Saves the X root window as a picture with ImageMagick's import tool, but does nothing at all
 * unless an environment variable names the folder for it.
 */
#include "support/x11/RootScreenshot.h"

#include "UI/X11/X11WindowHints.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace TestSupport {

void keepRootScreenshot(const QString& name, const QRect& area)
{
    const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        return;
    }
    // Everything asked of the server so far is on screen first.
    QCoreApplication::processEvents();
    X11WindowHints::syncWithServer();
    QStringList arguments { QStringLiteral("-window"), QStringLiteral("root") };
    if (!area.isEmpty()) {
        // An area 300 wide and 200 high at (10, 20) becomes "300x200+10+20".
        arguments << QStringLiteral("-crop")
                  << QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    }
    QProcess::execute(QStringLiteral("import"), arguments << QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace TestSupport
