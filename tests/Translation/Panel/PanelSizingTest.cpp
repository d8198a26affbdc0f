/*
 * Checks that the panel takes its height from its content and that its header keeps title and
 * language button apart. Each test presents a real panel with fake services, feeds translation
 * streams by hand and measures after the layout has come to rest. The order matters: wait for the
 * stream, push and finish the answer, wait for the card, then wait for a settled height. Only one
 * panel is current at a time, so a test dismisses its panel before it presents one for a new case.
 */
#include "Translation/Panel/OCRTranslatePanel.h"
#include "Translation/Panel/PanelTextView.h"
#include "Translation/Panel/TranslationResultView.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/panel/FakePanelServices.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Kind = TranslationProviderKind;

PointImage wideImage()
{
    QImage pixels(720, 300, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    return PointImage::fromPixels(pixels);
}

class PanelSizingTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the panel goes while the fakes still
    // exist. Deletion by deleteLater() is only a posted event, and sending it here keeps a
    // dismissed panel from reaching into the next test.
    void TearDown() override
    {
        if (OCRTranslatePanel::current()) {
            OCRTranslatePanel::current()->dismiss();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The panel's height once it has settled: what its content asks for,
    // within its limits.
    static void expectFitsItsContent(OCRTranslatePanel* panel)
    {
        // The expected height comes from the document's size hint plus the padding above and
        // below, never from the panel's own height, so the check does not prove itself.
        QScrollArea* scroll = panel->scrollArea();
        const int content = scroll->widget()->sizeHint().height();
        const int limit
            = std::min(panel->screen()->availableGeometry().height() - 40, OCRTranslatePanel::maximumHeight);
        if (content + 2 * OCRTranslatePanel::padding <= limit) {
            // Content that fits decides the height, except that a very short one is raised to
            // minimumHeight.
            EXPECT_EQ(
                panel->height(), std::max(content + 2 * OCRTranslatePanel::padding, OCRTranslatePanel::minimumHeight));
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        } else {
            EXPECT_EQ(panel->height(), limit);
        }
        // Whatever scrolls, the scroller stays beside the cards.
        const QWidget* document = scroll->widget();
        // Mapped into panel coordinates, because the document and the scroll bar have different
        // parents.
        const int documentRight = document->mapTo(panel, QPoint(document->width(), 0)).x();
        if (scroll->verticalScrollBar()->isVisible()) {
            EXPECT_GE(scroll->verticalScrollBar()->mapTo(panel, QPoint(0, 0)).x(), documentRight);
        }
        EXPECT_LE(documentRight, panel->width() - OCRTranslatePanel::padding);
    }

    // Waits for the frame the panel shows once every layout has settled.
    static bool settled(OCRTranslatePanel* panel)
    {
        // No height is -1, so the first look never counts as settled. Heights of 200, 260, 260
        // succeed at the third look, the first to repeat its predecessor.
        int last = -1;
        return TestSupport::waitUntil([&] {
            const int now = panel->height();
            const bool same = now == last;
            last = now;
            return same;
        });
    }

    void SetUp() override
    {
        fakes.result = OCRResult(QStringLiteral("Screenshots become text."), {}, OCRProviderKind::apple);
    }

    TestSupport::ScopedDefaults defaults;
    FakePanelServices fakes;
};

TEST_F(PanelSizingTest, ThePanelFollowsItsContentAfterEveryChange)
{
    // No usable provider: the hint is whole, nothing scrolls.
    QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentScreenshotTranslation(
        wideImage(), QRectF(0, 0, 360, 150), QGuiApplication::primaryScreen(), fakes.services());
    ASSERT_TRUE(panel);
    // The fakes start without provider kinds, so the panel has to show its hint in place of a
    // translation.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return panel->translationPlaceholderLabel()->text().contains(
            Localizer::string(QStringLiteral("ocrNoProviderTitle")));
    }));
    ASSERT_TRUE(settled(panel));
    expectFitsItsContent(panel);
    panel->dismiss();

    // A short answer, then a long one, in a panel at its narrowest.
    fakes.kinds = { Kind::openai };
    fakes.automaticTarget = TranslationLanguage::french;
    panel = OCRTranslatePanel::presentScreenshotTranslation(
        wideImage(), QRectF(0, 0, 360, 150), QGuiApplication::primaryScreen(), fakes.services());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fakes.streams.size() == 1; }));
    fakes.streams.back()->push(QStringLiteral("Un texte court."));
    fakes.streams.back()->finish();
    TranslationResultView* card = nullptr;
    // The card may not exist at the first looks, hence the null check before its button is asked.
    // An enabled copy button shows that there is an answer to measure.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        card = panel->translationResultView(Kind::openai);
        return card && card->copyButton()->isEnabled();
    }));
    ASSERT_TRUE(settled(panel));
    expectFitsItsContent(panel);
    // One line of text, measured at the width the card really has.
    const QFontMetrics metrics(card->textView()->font());
    // Two line heights plus the insets above and below would be two lines of text; anything less
    // means that the short answer did not wrap.
    EXPECT_LT(card->textHeight(), 2 * metrics.lineSpacing() + 2 * int(card->textView()->textInset()));

    panel->selectTargetLanguage(TranslationLanguage::german);
    // Waits for the second stream, since back() would otherwise still be the finished French one.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return fakes.streams.size() == 2; }));
    QString answer;
    // Forty sentences make the content taller than the limit, so the check of the final size takes
    // its other branch and the scroll bar must show.
    for (int i = 0; i < 40; ++i) {
        answer += QStringLiteral("Ein langer Text, der das Panel wachsen und dann rollen lässt. ");
    }
    fakes.streams.back()->push(answer);
    fakes.streams.back()->finish();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // Looked up again, so the test does not rely on the card of the first answer living on
        // after the change of language.
        card = panel->translationResultView(Kind::openai);
        return card && card->copyButton()->isEnabled();
    }));
    ASSERT_TRUE(settled(panel));
    expectFitsItsContent(panel);
    EXPECT_TRUE(panel->scrollArea()->verticalScrollBar()->isVisible());
}

TEST_F(PanelSizingTest, TheHeaderTitleStaysWholeBesideAWideLanguageButton)
{
    fakes.kinds = { Kind::openai };
    for (const auto target : { TranslationLanguage::english, TranslationLanguage::vietnamese,
             TranslationLanguage::indonesian, TranslationLanguage::portuguese }) {
        fakes.automaticTarget = target;
        QPointer<OCRTranslatePanel> panel = OCRTranslatePanel::presentScreenshotTranslation(
            wideImage(), QRectF(0, 0, 100, 150), QGuiApplication::primaryScreen(), fakes.services());
        ASSERT_TRUE(panel);
        // An anchor 100 wide is below the minimum, which gives the header the least room it can
        // have.
        ASSERT_EQ(panel->panelWidth(), OCRTranslatePanel::minimumWidth);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !fakes.streams.isEmpty(); }));
        ASSERT_TRUE(settled(panel));
        const QLabel* title = panel->translationTitleLabel();
        EXPECT_GE(title->width(), title->sizeHint().width());
        const QPushButton* button = panel->translationLanguageButton();
        EXPECT_GE(button->x(), title->geometry().right());
        // The button ends before the room kept for the pin button.
        EXPECT_LE(button->geometry().right(), button->parentWidget()->width() - OCRTranslatePanel::cardInset - 18);
        const QString full = panel->languageButtonTitle(target);
        // The button either shows the full title or, when that is shortened, offers it as its tool
        // tip.
        EXPECT_TRUE(button->text() == full || button->toolTip() == full) << button->text().toStdString();
        panel->dismiss();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The wait at the top of the loop asks for any stream at all; a leftover one would end it
        // before the next panel has started its own.
        fakes.streams.clear();
    }
}

} // namespace
