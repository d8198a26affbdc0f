/*
 * Checks that known secrets in a text give way to the mask and that credentials are picked out of
 * header values. The blanking cases sit in one table whose loop prints the case's name on a
 * failure. Expected strings are built from mask(), so the tests hold whatever text the mask has.
 */
#include "Utilities/SecretText.h"

#include <gtest/gtest.h>

namespace {

struct BlankCase {
    const char* name;
    QString text;
    QStringList secrets;
    QString expected;
};

TEST(SecretText, BlanksEveryKnownSecretAndLeavesTheRest)
{
    const QString m = SecretText::mask();
    const std::vector<BlankCase> cases {
        { "every occurrence", "key abcd1234, again abcd1234.", { "abcd1234" }, "key " + m + ", again " + m + "." },
        { "percent-encoded form too", "q=a%2Fb%3D%3D9 raw=a/b==9", { "a/b==9" }, "q=" + m + " raw=" + m },
        // The longer secret holds the shorter one and goes whole.
        { "longest first", "Bearer tok-123456", { "tok-123456", "Bearer tok-123456" }, m },
        { "too short to look for", "a cat and a dog", { "cat", "", "  " }, "a cat and a dog" },
        { "trimmed before the search", "id=abcdef", { "  abcdef\n" }, "id=" + m },
        { "nothing known", "plain", {}, "plain" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SecretText::blanked(c.text, c.secrets), c.expected) << c.name;
    }
}

TEST(SecretText, HeaderCredentialsAreTheValueAndItsCredentialButNotPublicHeaders)
{
    // The value is trimmed, then listed whole and again without its scheme word, in that order.
    EXPECT_EQ(SecretText::credentialsIn(QStringLiteral(" Bearer abc.def ")),
        (QStringList { QStringLiteral("Bearer abc.def"), QStringLiteral("abc.def") }));
    // With no scheme word the value is listed once, not twice.
    EXPECT_EQ(SecretText::credentialsIn(QStringLiteral("k-7f3a9c")), QStringList { QStringLiteral("k-7f3a9c") });

    const QList<std::pair<QByteArray, QByteArray>> headers { { "Content-Type", "application/json" },
        { "X-Api-Key", "k-7f3a9c" }, { "authorization", "Bearer abc.def" }, { "Host", "api.example" } };
    // Results follow the order of the headers, and the lower-case "authorization" counts as well.
    EXPECT_EQ(SecretText::credentialsIn(headers),
        (QStringList { QStringLiteral("k-7f3a9c"), QStringLiteral("Bearer abc.def"), QStringLiteral("abc.def") }));
}

} // namespace
