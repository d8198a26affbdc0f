/*
 * Checks how a wallpaper path is taken from two kinds of desktop settings text, with literal
 * strings and no desktop running.
 */
#include "Platform/DesktopEnvironmentPicture.h"

#include <gtest/gtest.h>

TEST(DesktopEnvironmentPictureTest, ReadsTheFileOfGsettingsValues)
{
    // The quotes, the trailing newline and the file scheme go, and %20 becomes a space. A bare
    // absolute path, as below, is taken as it is.
    EXPECT_EQ(DesktopEnvironmentPicture::pathFromGsettingsValue(QStringLiteral("'file:///usr/share/a%20b.jpg'\n")),
        QStringLiteral("/usr/share/a b.jpg"));
    EXPECT_EQ(DesktopEnvironmentPicture::pathFromGsettingsValue(QStringLiteral("/home/u/pic.png")),
        QStringLiteral("/home/u/pic.png"));
    // Empty values, remote links and relative names give no path.
    for (const char* none : { "''", "", "'https://example.org/x.jpg'", "'relative.png'" }) {
        EXPECT_FALSE(DesktopEnvironmentPicture::pathFromGsettingsValue(QString::fromLatin1(none))) << none;
    }
}

TEST(DesktopEnvironmentPictureTest, ReadsTheImageOfThePlasmaWallpaperGroup)
{
    // The first group also has an Image key but is not a wallpaper group, so it must be passed
    // over. Of the two wallpaper groups, the first one wins.
    const QString config = QStringLiteral("[Containments][1][General]\nImage=file:///not/this.png\n"
                                          "[Containments][1][Wallpaper][org.kde.image][General]\n"
                                          "Image=file:///usr/share/wallpapers/Next/contents/images/1920x1080.png\n"
                                          "[Containments][2][Wallpaper][org.kde.image][General]\nImage=/second.png\n");
    EXPECT_EQ(DesktopEnvironmentPicture::pathFromPlasmaConfiguration(config),
        QStringLiteral("/usr/share/wallpapers/Next/contents/images/1920x1080.png"));
    EXPECT_FALSE(DesktopEnvironmentPicture::pathFromPlasmaConfiguration(QStringLiteral("[General]\nImage=/x.png\n")));
}
