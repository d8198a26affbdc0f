/*
 * Puts texts that look like markup into a message box and checks that the informative label shows
 * each one character for character, as plain text without clickable links.
 */
#include "UI/AlertText.h"

#include <QLabel>
#include <QMessageBox>

#include <gtest/gtest.h>

TEST(AlertText, OutsideTextShowsAsItselfWithoutMarkupOrLinks)
{
    const QStringList texts {
        QStringLiteral("<b>502</b> Bad gateway"),
        QStringLiteral("<html><body><h1>Error</h1><a href=\"https://example.invalid/login\">Sign in</a></body></html>"),
        QStringLiteral("first line <br> & second\nthird line"),
        QStringLiteral("plain words only"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QMessageBox alert;
        AlertText::setPlainInformativeText(alert, text);
        // QMessageBox creates this label, under Qt's own internal object name, once an informative
        // text is set, so the lookup has to follow the call above.
        auto* label = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), text);
        EXPECT_FALSE(label->openExternalLinks());
        EXPECT_FALSE(label->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse));
        EXPECT_EQ(alert.informativeText(), text);
    }
}
