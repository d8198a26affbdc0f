#include "Platform/FileNameBytes.h"

#include <gtest/gtest.h>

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
