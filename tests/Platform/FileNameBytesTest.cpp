#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names a file system takes that are awkward in a string or a link.
const std::vector<QByteArray> awkwardNames {
    "\xff.png",
    "a\x80.png", // a lone continuation byte
    "\xc0\xaf.png", // overlong "/"
    "caf\xc3\xa9 \xe6\x97\xa5.png", // valid UTF-8, not ASCII
    "two\nlines.png",
    "100% #1?&=.png",
};

} // namespace

TEST(FileNameBytes, EveryByteSequenceSurvivesTheRoundTrip)
{
    const std::vector<QByteArray> names {
        "plain.png",
        "caf\xc3\xa9.png", // valid UTF-8 stays readable
        "\xf0\x9f\x93\xb7.png", // outside the basic plane
        "caf\xe9.png", // Latin-1
        "\xff\xfe",
        "\xc3", // cut sequence
        "\xc0\xaf", // overlong "/"
        "\xed\xa0\x80", // an encoded surrogate
        "\xf4\x90\x80\x80", // beyond U+10FFFF
        QByteArray("a\x80\x80z"),
        "line\nbreak",
    };
    for (const QByteArray& name : names) {
        SCOPED_TRACE(name.toHex().toStdString());
        EXPECT_EQ(FileNameBytes::encode(FileNameBytes::decode(name)), name);
    }
    EXPECT_EQ(FileNameBytes::decode("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
    EXPECT_EQ(FileNameBytes::decode("caf\xe9"), QStringLiteral("caf") + QChar(0xDCE9));
    // A real character outside the basic plane is never mistaken for escapes.
    const QString emoji = QString::fromUtf8("\xf0\x9f\x93\xb7");
    EXPECT_EQ(FileNameBytes::encode(emoji), QByteArray("\xf0\x9f\x93\xb7"));
}

// The roads a name takes through a copied file list, a command line and the
// working folder: each gives back the name's exact bytes.
TEST(FileNameBytes, NamesSurviveFileLinksAndTheWorkingFolder)
{
    for (const QByteArray& name : awkwardNames) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QByteArray path = "/tmp/d\xfe/" + name;
        const QUrl link = FileNameBytes::fileUrl(FileNameBytes::decode(path));
        const QByteArray encoded = link.toEncoded();
        // ASCII only, each byte that needs it escaped as itself.
        EXPECT_TRUE(std::all_of(encoded.begin(), encoded.end(), [](char c) { return c > 0x20 && c < 0x7f; }))
            << encoded.constData();
        EXPECT_EQ(QByteArray::fromPercentEncoding(encoded), "file://" + path);
        EXPECT_EQ(FileNameBytes::encode(FileNameBytes::localPath(link)), path);
        // As another program writes it, and as Qt hands it on.
        const QUrl parsed = QUrl::fromEncoded(encoded, QUrl::StrictMode);
        EXPECT_EQ(FileNameBytes::encode(FileNameBytes::localPath(parsed)), path);
        EXPECT_EQ(FileNameBytes::encode(FileNameBytes::localPath(QUrl(QString::fromLatin1(encoded)))), path);
        // A link made in this process from the string keeps it too.
        EXPECT_EQ(
            FileNameBytes::encode(FileNameBytes::localPath(QUrl::fromLocalFile(FileNameBytes::decode(path)))), path);
    }
    EXPECT_EQ(FileNameBytes::encode(FileNameBytes::localPath(QUrl("file://host/a%FF"))), "//host/a\xff");
    EXPECT_TRUE(FileNameBytes::localPath(QUrl("https://example.org/a%FF.png")).isEmpty());

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QByteArray folder = QFile::encodeName(root.path()) + "/w\xfe\xc0\xaf";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString before = QDir::currentPath();
    ASSERT_EQ(::chdir(folder.constData()), 0);
    const QString current = FileNameBytes::currentFolder();
    const QString absolute = FileNameBytes::absolutePath(FileNameBytes::decode("./x\xff.png"));
    const QString alreadyAbsolute = FileNameBytes::absolutePath(FileNameBytes::decode("/a/../b\xff"));
    ASSERT_EQ(::chdir(QFile::encodeName(before).constData()), 0);
    // QTemporaryDir cannot remove a name that is no UTF-8.
    EXPECT_EQ(::rmdir(folder.constData()), 0);
    EXPECT_EQ(FileNameBytes::encode(current), folder);
    EXPECT_EQ(FileNameBytes::encode(absolute), folder + "/x\xff.png");
    EXPECT_EQ(FileNameBytes::encode(alreadyAbsolute), "/b\xff");
}
