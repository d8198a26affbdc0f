/*
 * Pins the fixed vocabulary of the uploaders: provider names and keys, error texts, object keys,
 * public addresses and provider hosts. Most tests call pure helpers with literal input and compare
 * exact strings, so a changed character in a key or host shows up here. One test drives the S3
 * uploader itself, but with input that is refused before the call returns, so no server is needed.
 */
#include "UploadLoopback.h"

#include "Upload/AWSV4Signer.h"
#include "Upload/AliyunPath.h"
#include "Upload/ProviderConfig.h"
#include "Upload/ProviderHosts.h"
#include "Upload/QiniuPath.h"
#include "Upload/S3Common.h"
#include "Upload/UploadError.h"
#include "Upload/UploadProviderKind.h"
#include "Utilities/Localizer.h"

#include <gtest/gtest.h>

namespace {

// Expected texts are looked up by key, so the tests don't depend on the wording of a translation.
QString text(const char* key)
{
    return Localizer::string(QString::fromLatin1(key));
}

} // namespace

// The order of the cases and of the required keys counts, since both are compared as sequences.
TEST(UploadProviderKind, RawValuesAreExactAndOrdered)
{
    const std::vector<UploadProviderKind> expected { UploadProviderKind::tencent, UploadProviderKind::qiniu,
        UploadProviderKind::aliyun, UploadProviderKind::s3, UploadProviderKind::r2, UploadProviderKind::custom };
    EXPECT_EQ(allCases<UploadProviderKind>(), expected);
    EXPECT_EQ(fromRawValue<UploadProviderKind>(u"qiniu"), UploadProviderKind::qiniu);
    // Lookup neither trims nor folds case, so a stored value must match to the letter.
    for (const char* raw : { "Qiniu", " qiniu", "qiniu ", "S3", "" }) {
        EXPECT_FALSE(fromRawValue<UploadProviderKind>(QString::fromLatin1(raw))) << raw;
    }
    EXPECT_EQ(UploadProviderKinds::displayName(UploadProviderKind::s3), QStringLiteral("Amazon S3"));
    EXPECT_EQ(UploadProviderKinds::displayName(UploadProviderKind::r2), QStringLiteral("Cloudflare R2"));
    EXPECT_EQ(UploadProviderKinds::displayName(UploadProviderKind::tencent), text("providerTencentCOS"));
    EXPECT_EQ(UploadProviderKinds::requiredKeys(UploadProviderKind::r2),
        QStringList({ "accessKeyId", "secretAccessKey", "accountId", "bucket" }));
    EXPECT_EQ(UploadProviderKinds::secretKeys(UploadProviderKind::custom), QStringList({ "headers" }));
}

// A missing key, an empty value and a value of blanks, tabs or newlines all give no value, so
// callers need one check for the three. Otherwise the trimmed text comes back: "  shots \n" gives
// "shots".
TEST(ProviderConfig, NonEmptyTrimsAndTreatsBlanksAsAbsent)
{
    const ProviderConfig config { UploadProviderKind::s3,
        { { "bucket", "  shots \n" }, { "region", " \t\n " }, { "path", "" } } };
    EXPECT_EQ(config.nonEmpty(QStringLiteral("bucket")), QStringLiteral("shots"));
    EXPECT_FALSE(config.nonEmpty(QStringLiteral("region")));
    EXPECT_FALSE(config.nonEmpty(QStringLiteral("path")));
    EXPECT_FALSE(config.nonEmpty(QStringLiteral("endpoint")));
}

TEST(UploadError, DescriptionsJoinPrefixAndDetailWithOneBlank)
{
    EXPECT_EQ(UploadError::invalidConfig(QStringLiteral("bad endpoint")).description(),
        text("uploadErrInvalidConfigPrefix") + QStringLiteral(" bad endpoint"));
    // The joining blank stays even when the detail is empty, so this text ends in a blank.
    EXPECT_EQ(UploadError::network(QString()).description(), text("uploadErrNetworkPrefix") + u' ');
    EXPECT_EQ(UploadError::unexpectedResponse(QStringLiteral("x")).description(),
        text("uploadErrUnexpectedResponsePrefix") + QStringLiteral(" x"));
    EXPECT_EQ(UploadError::missingConfig().description(), text("uploadErrMissingConfig"));
    const QString server = UploadError::server(403, QStringLiteral("<Error/>")).description();
    // The status fills the placeholder in the prefix, and the answer's text follows after one
    // blank.
    EXPECT_EQ(server, text("uploadErrServerPrefix").arg(403) + QStringLiteral(" <Error/>"));
    EXPECT_TRUE(server.contains(QStringLiteral("403")));
}

TEST(UploadError, AnswerTextIsPlainAndCappedAndNonUtf8BecomesTheStatus)
{
    // The byte 0xff never occurs in UTF-8, so the whole body is dropped for "HTTP 500", including
    // its readable part. The length is given as 7: two bad bytes, a blank and four letters.
    EXPECT_EQ(UploadError::fromResponse(500, QByteArray("\xff\xfe oops", 7)).detail(), QStringLiteral("HTTP 500"));
    EXPECT_EQ(
        UploadError::fromResponse(403, "<Error>denied</Error>").detail(), QStringLiteral("<Error>denied</Error>"));
    // An empty body is valid text, so the detail stays empty instead of falling back to the
    // status.
    EXPECT_EQ(UploadError::fromResponse(404, "").detail(), QString());
    // The escape character is removed while the line break survives, so an answer of several lines
    // keeps its shape.
    const QString controls = UploadError::fromResponse(400, "a\x1b[2Jb\nc").detail();
    EXPECT_FALSE(controls.contains(QChar(0x1b)));
    EXPECT_TRUE(controls.contains(u'\n'));
    const UploadError long_ = UploadError::fromResponse(502, QByteArray(100000, 'x'));
    // A body of 100000 characters is cut to the limit plus one more character, so the limit is not
    // the longest possible detail.
    EXPECT_EQ(long_.detail().size(), UploadError::maxDetailLength + 1);
    EXPECT_EQ(long_.statusCode(), 502);
}

TEST(UploadKeys, PrefixRuleAndSegmentEncoding)
{
    // Slashes at both ends go, and a prefix that is not empty gets exactly one at its end; nothing
    // but slashes counts as no prefix. Doubled slashes inside stay, as "a//b" becomes "a//b/". The
    // three helpers must agree on this.
    const std::vector<std::pair<std::optional<QString>, QString>> prefixes {
        { std::nullopt, "" },
        { "", "" },
        { "/", "" },
        { "///", "" },
        { "shots", "shots/" },
        { "/shots/2024/", "shots/2024/" },
        { "a//b", "a//b/" },
    };
    for (const auto& [input, expected] : prefixes) {
        EXPECT_EQ(S3Common::normalizePrefix(input), expected) << input.value_or("(none)").toStdString();
        EXPECT_EQ(AliyunPath::normalizePath(input), expected);
        EXPECT_EQ(QiniuPath::normalize(input), expected);
    }
    // Encoding works on UTF-8 bytes, so ü becomes two escapes, C3 and BC. Slashes separate
    // segments and stay as they are, while a plus sign must be escaped.
    EXPECT_EQ(AWSV4Signer::encodePath(QStringLiteral("a b/ü+=.png")), QStringLiteral("a%20b/%C3%BC%2B%3D.png"));
    EXPECT_EQ(AWSV4Signer::encodePath(QStringLiteral("Az09-_.~")), QStringLiteral("Az09-_.~"));
    EXPECT_EQ(AWSV4Signer::encodePath(QStringLiteral("/x//y/")), QStringLiteral("/x//y/"));
    // Left bare, the question mark or the hash would end the path, and the percent sign would
    // start an escape.
    EXPECT_EQ(AWSV4Signer::encodePath(QStringLiteral("a?b#c%d")), QStringLiteral("a%3Fb%23c%25d"));

    const ProviderConfig config { UploadProviderKind::s3, { { "path", " /shots/ " } } };
    // The path is trimmed first and then loses its slashes: " /shots/ " becomes "shots/", which
    // goes before the file name.
    EXPECT_EQ(S3Common::objectKey(config, QStringLiteral("a.png")), QStringLiteral("shots/a.png"));
    // A control character gives no key at all rather than a cleaned one; 0x7f counts as one too.
    EXPECT_FALSE(S3Common::objectKey(config, QStringLiteral("a\nb.png")));
    EXPECT_FALSE(S3Common::objectKey(config, QStringLiteral("a\x7f.png")));
    // Each ".." removes the segment before it and is dropped when none is left. In
    // "a/b/../../c/./d.png" the two remove b and a, and the single dot vanishes, leaving
    // "c/d.png". Empty segments, "..." and "..png" are ordinary names and stay.
    const std::vector<std::pair<QString, QString>> dotted {
        { "a/./b.png", "a/b.png" },
        { "a/../b.png", "b.png" },
        { "../../b.png", "b.png" },
        { "a/b/../../c/./d.png", "c/d.png" },
        { "a//b/.../..png", "a//b/.../..png" },
    };
    for (const auto& [key, resolved] : dotted) {
        EXPECT_EQ(S3Common::removeDotSegments(key), resolved) << str(key);
    }
}

// File name and configured path end up in the same key, yet the error must say which one the user
// has to correct.
TEST(UploadObjectKey, AControlCharacterIsBlamedOnTheFileNameOrThePath)
{
    const UploaderProtocol& s3 = UploadProviderKinds::uploaderType(UploadProviderKind::s3);
    ProviderConfig config { UploadProviderKind::s3,
        { { "accessKeyId", "k" }, { "secretAccessKey", "s" }, { "bucket", "shots" }, { "region", "us-east-1" } } };
    UploadRun badName;
    badName.start(s3, UploadBody::fromData("x"), QStringLiteral("a\nb.png"), config);
    ASSERT_TRUE(badName.completedBeforeReturn);
    EXPECT_EQ(badName.error()->kind(), UploadError::Kind::badFileName);
    EXPECT_FALSE(
        badName.error()->description().contains(Localizer::string(QStringLiteral("uploadErrInvalidConfigPrefix"))));
    EXPECT_FALSE(badName.error()->description().isEmpty());

    // The file name is now clean, so only the path can be at fault.
    config.fields.insert(QStringLiteral("path"), QStringLiteral("2024\x01x"));
    UploadRun badPath;
    badPath.start(s3, UploadBody::fromData("x"), QStringLiteral("a.png"), config);
    ASSERT_TRUE(badPath.completedBeforeReturn);
    EXPECT_EQ(badPath.error()->kind(), UploadError::Kind::invalidConfig);
    EXPECT_EQ(badPath.error()->detail(), QStringLiteral("bad path"));
}

TEST(UploadAddresses, SchemesPortsAndCustomBases)
{
    // Blanks, the scheme and all slashes at the end go, but the port stays; the next case shows
    // that a path after the host stays too.
    EXPECT_EQ(
        S3Common::stripScheme(QStringLiteral("  https://minio.local:9000//  ")), QStringLiteral("minio.local:9000"));
    EXPECT_EQ(S3Common::stripScheme(QStringLiteral("http://host/base")), QStringLiteral("host/base"));
    // A base without a scheme gets https, while an explicit http, as in the next case, is kept.
    EXPECT_EQ(
        S3Common::customURL(QStringLiteral("cdn.example.com//"), QStringLiteral("k.png"))->toString(QUrl::FullyEncoded),
        QStringLiteral("https://cdn.example.com/k.png"));
    EXPECT_EQ(S3Common::customURL(QStringLiteral("http://cdn.example.com"), QStringLiteral("k.png"))
                  ->toString(QUrl::FullyEncoded),
        QStringLiteral("http://cdn.example.com/k.png"));
    EXPECT_EQ(AliyunPath::normalizeArea(QStringLiteral(" https://oss-cn-hangzhou.aliyuncs.com/ ")),
        QStringLiteral("oss-cn-hangzhou.aliyuncs.com"));
    // A bare area name gets the domain added; a value that already carries it is not extended
    // again.
    EXPECT_EQ(
        AliyunPath::normalizeArea(QStringLiteral("oss-cn-hangzhou")), QStringLiteral("oss-cn-hangzhou.aliyuncs.com"));
    EXPECT_EQ(AliyunPath::normalizeArea(QStringLiteral("oss-accelerate.aliyuncs.com")),
        QStringLiteral("oss-accelerate.aliyuncs.com"));
    EXPECT_EQ(QiniuPath::publicURL(QStringLiteral("http://img.example.com/"), QStringLiteral("a b.png"))
                  ->toString(QUrl::FullyEncoded),
        QStringLiteral("http://img.example.com/a%20b.png"));
    EXPECT_EQ(
        QiniuPath::publicURL(QStringLiteral("img.example.com"), QStringLiteral("k"))->toString(QUrl::FullyEncoded),
        QStringLiteral("https://img.example.com/k"));
    // Only one slash is removed from the end here, so the second remains beside the joining one.
    // S3Common::customURL above removes both.
    EXPECT_EQ(QiniuPath::publicURL(QStringLiteral("https://img.example.com//"), QStringLiteral("k"))
                  ->toString(QUrl::FullyEncoded),
        QStringLiteral("https://img.example.com//k"));
}

TEST(ProviderHosts, PublishedFormsAndLabelChecks)
{
    struct Case {
        QString actual;
        QString expected;
    };
    // Regions starting with "cn-" use the amazonaws.com.cn domain. Qiniu regions are matched
    // without regard to case, "Z1" giving z1, and can be given by alias; an empty or unknown
    // region falls back to the general upload host.
    const std::vector<Case> hosts {
        { ProviderHosts::s3VirtualHost("shots", "eu-west-1"), "shots.s3.eu-west-1.amazonaws.com" },
        { ProviderHosts::s3VirtualHost("shots", "cn-north-1"), "shots.s3.cn-north-1.amazonaws.com.cn" },
        { ProviderHosts::r2AccountHost("0123abcd"), "0123abcd.r2.cloudflarestorage.com" },
        { ProviderHosts::cosHost("shots-1250000000", "ap-guangzhou"),
            "shots-1250000000.cos.ap-guangzhou.myqcloud.com" },
        { QiniuPath::uploadHost(""), "https://upload.qiniup.com" },
        { QiniuPath::uploadHost("Z1"), "https://upload-z1.qiniup.com" },
        { QiniuPath::uploadHost("huabei"), "https://upload-z1.qiniup.com" },
        { QiniuPath::uploadHost("huanan"), "https://upload-z2.qiniup.com" },
        { QiniuPath::uploadHost("beimei"), "https://upload-na0.qiniup.com" },
        { QiniuPath::uploadHost("dongnanya"), "https://upload-as0.qiniup.com" },
        { QiniuPath::uploadHost("huadong-2"), "https://upload-cn-east-2.qiniup.com" },
        { QiniuPath::uploadHost("mars-1"), "https://upload.qiniup.com" },
    };
    for (const Case& c : hosts) {
        EXPECT_EQ(c.actual, c.expected);
    }
    for (const char* good : { "shots", "a", "eu-west-1", "0123abcd" }) {
        EXPECT_TRUE(ProviderHosts::isHostLabel(QString::fromLatin1(good))) << good;
    }
    // A label becomes part of a host name, so characters that would end or split the host, such as
    // a slash, hash, at sign or colon, are refused, as are dots and a hyphen at either end.
    for (const char* bad : { "", "-a", "a-", "a.b", "a/b", "a b", "evil.com#", "a@b", "a:1" }) {
        EXPECT_FALSE(ProviderHosts::isHostLabel(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_TRUE(ProviderHosts::isHostName(QStringLiteral("oss-cn-hangzhou.aliyuncs.com")));
    // The familiar ending is not enough: the slash would make evil.com the host and the rest a
    // path.
    EXPECT_FALSE(ProviderHosts::isHostName(QStringLiteral("evil.com/x.aliyuncs.com")));
    EXPECT_FALSE(ProviderHosts::isHostName(QStringLiteral("a..b")));
}
