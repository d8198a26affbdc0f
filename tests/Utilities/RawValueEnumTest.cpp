/*
 * Checks that enum values convert to and from their exact text and are listed in a fixed order.
 */
#include "Utilities/ArrowStyle.h"
#include "Utilities/ShapeStrokeStyle.h"

#include <gtest/gtest.h>

TEST(RawValueEnum, ParsesOnlyTheExactRawValue)
{
    EXPECT_EQ(fromRawValue<ShapeStrokeStyle>(u"handDrawn"), ShapeStrokeStyle::handDrawn);
    EXPECT_EQ(fromRawValue<ArrowStyle>(u"dotTail"), ArrowStyle::dotTail);
    // Wrong case, an added hyphen, empty text and a mere part of a name all give no value.
    for (const char16_t* raw : { u"Tapered", u"hand-drawn", u"", u"arrow" }) {
        EXPECT_FALSE(fromRawValue<ArrowStyle>(raw).has_value());
        EXPECT_FALSE(fromRawValue<ShapeStrokeStyle>(raw).has_value());
    }
    EXPECT_EQ(rawValue(ArrowStyle::doubleEnded), QStringLiteral("doubleEnded"));
    const std::vector<ArrowStyle> expected { ArrowStyle::tapered, ArrowStyle::doubleEnded, ArrowStyle::line,
        ArrowStyle::dotTail };
    EXPECT_EQ(allCases<ArrowStyle>(), expected);
}
