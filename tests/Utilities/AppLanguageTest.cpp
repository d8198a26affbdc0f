/*
 * Checks how a language is picked from the system's preference list, how it maps to stored text
 * and names, and how the stored choice is read and changed. The fixture pairs a scoped defaults
 * database with a fixed preference list and counts change notifications, so each test can compare
 * the stored key, the language in effect and the posts.
 */
#include "Utilities/AppLanguage.h"
#include "Utilities/DefaultsLanguage.h"

#include "Platform/NotificationCenter.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct PreferenceCase {
    QStringList preferred;
    AppLanguage expected;
};

// googletest finds this overload by argument type and uses it to print a parameter as its language
// list.
void PrintTo(const PreferenceCase& c, std::ostream* os)
{
    *os << c.preferred.join(QLatin1Char(',')).toStdString();
}

class SystemDefaultTest : public ::testing::TestWithParam<PreferenceCase> { };

TEST_P(SystemDefaultTest, FirstPreferredLanguageOfOursWins)
{
    const PreferenceCase& c = GetParam();
    AppLanguages::ScopedPreferredLanguages preferred(c.preferred);
    EXPECT_EQ(AppLanguages::systemDefault(), c.expected) << c.preferred.join(QLatin1Char(',')).toStdString();
}

// Unsupported entries are skipped, so de-DE, ja-JP gives ja, and a list without a match, or an
// empty one, gives en. For Chinese, Hant or the regions TW, HK and MO select zhTW, while bare zh
// and zh-Hans-CN give zh. ZH-MO shows that case is ignored.
INSTANTIATE_TEST_SUITE_P(Preferences, SystemDefaultTest,
    ::testing::Values(PreferenceCase { { "de-DE", "ja-JP" }, AppLanguage::ja },
        PreferenceCase { { "zh-Hans-CN" }, AppLanguage::zh }, PreferenceCase { { "zh-HK" }, AppLanguage::zhTW },
        PreferenceCase { { "zh-Hant-TW" }, AppLanguage::zhTW }, PreferenceCase { { "ZH-MO" }, AppLanguage::zhTW },
        PreferenceCase { { "zh-TW" }, AppLanguage::zhTW }, PreferenceCase { { "zh" }, AppLanguage::zh },
        PreferenceCase { { "en-GB", "fr-FR" }, AppLanguage::en },
        PreferenceCase { { "pt-BR", "ko-KR" }, AppLanguage::ko }, PreferenceCase { { "ru" }, AppLanguage::ru },
        PreferenceCase { { "vi-VN" }, AppLanguage::vi }, PreferenceCase { { "de", "pt" }, AppLanguage::en },
        PreferenceCase { {}, AppLanguage::en }));

TEST(AppLanguageTest, RawValuesAreExactAndOrdered)
{
    EXPECT_EQ(rawValue(AppLanguage::zhTW), QStringLiteral("zh-Hant"));
    EXPECT_EQ(fromRawValue<AppLanguage>(u"zh-Hant"), AppLanguage::zhTW);
    // Raw values are matched with case, unlike the system tags above; the enumerator's own name is
    // no raw value either.
    EXPECT_FALSE(fromRawValue<AppLanguage>(u"zh-hant").has_value());
    EXPECT_FALSE(fromRawValue<AppLanguage>(u"zhTW").has_value());
    EXPECT_FALSE(fromRawValue<AppLanguage>(u"de").has_value());
    EXPECT_EQ(allCases<AppLanguage>(),
        (std::vector { AppLanguage::zh, AppLanguage::zhTW, AppLanguage::en, AppLanguage::ja, AppLanguage::ko,
            AppLanguage::fr, AppLanguage::ru, AppLanguage::vi }));
    EXPECT_EQ(lprojName(AppLanguage::zh), QStringLiteral("zh-Hans"));
    EXPECT_EQ(lprojName(AppLanguage::zhTW), QStringLiteral("zh-Hant"));
    EXPECT_EQ(lprojName(AppLanguage::fr), QStringLiteral("fr"));
    EXPECT_EQ(displayName(AppLanguage::zhTW), QStringLiteral("繁體中文"));
    EXPECT_EQ(displayName(AppLanguage::vi), QStringLiteral("Tiếng Việt"));
}

class DefaultsLanguageTest : public ::testing::Test {
protected:
    int posts() const { return posts_; }

    TestSupport::ScopedDefaults defaults_;
    // With German unsupported, the system default in these tests is fr.
    AppLanguages::ScopedPreferredLanguages preferred_ { { "de-DE", "fr-FR" } };

private:
    int posts_ = 0;
    // Declared after posts_, so the counter is initialised before the callback can run and
    // outlives the token.
    std::unique_ptr<NotificationCenter::ObserverToken> token_
        = NotificationCenter::defaultCenter().addObserver(NotificationNames::languageDidChange, [this] { ++posts_; });
};

TEST_F(DefaultsLanguageTest, UnrecognisedStoredValueReadsAsSystemDefaultAndStays)
{
    defaults_.db().setString(QStringLiteral("appLanguage"), QStringLiteral("de"));
    // The stored "de" is unusable, so the read falls through to fr; the next check proves that the
    // read did not rewrite the key.
    EXPECT_EQ(Defaults::language(), AppLanguage::fr);
    EXPECT_EQ(defaults_.db().stringForKey(QStringLiteral("appLanguage")), QStringLiteral("de"));
    defaults_.db().remove(QStringLiteral("appLanguage"));
    EXPECT_EQ(Defaults::language(), AppLanguage::fr);
    defaults_.db().setString(QStringLiteral("appLanguage"), QStringLiteral("zh-Hant"));
    EXPECT_EQ(Defaults::language(), AppLanguage::zhTW);
}

TEST_F(DefaultsLanguageTest, SettingTheLanguageInEffectWritesButPostsNothing)
{
    Defaults::setLanguage(AppLanguage::fr); // only the system default so far
    EXPECT_EQ(defaults_.db().stringForKey(QStringLiteral("appLanguage")), QStringLiteral("fr"));
    EXPECT_EQ(posts(), 0);

    Defaults::setLanguage(AppLanguage::zhTW);
    EXPECT_EQ(defaults_.db().stringForKey(QStringLiteral("appLanguage")), QStringLiteral("zh-Hant"));
    EXPECT_EQ(posts(), 1);

    // Repeating the choice keeps the count at 1, because a post depends on the language in effect
    // changing.
    Defaults::setLanguage(AppLanguage::zhTW);
    EXPECT_EQ(posts(), 1);
}

} // namespace
