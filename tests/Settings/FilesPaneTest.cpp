/*
 * Drives the files pane and the filename rule card through their widgets and compares what they
 * show with what Defaults holds. Where a case needs stored folders, it writes them before building
 * the pane. The card works in both directions: a preset fills the templates, and an edit to a
 * template changes the stored value, the preview and the preset shown in the menu. Token buttons
 * insert into whichever field last had the caret, so the order of focus, caret and click matters
 * in that case.
 */
#include "Settings/FilenameRuleCard.h"
#include "Settings/FilesPane.h"
#include "Settings/PasteableTextField.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FilesPaneTest : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, so a pane or card local to the body is
    // gone before this scope ends.
    TestSupport::ScopedDefaults defaults_;
};

// Finds a token button by its localized title. Returns nullptr when no title matches, so check the
// result before clicking.
QPushButton* variableButton(FilenameRuleCard& card, const char* titleKey)
{
    for (QPushButton* button : card.variableButtons()) {
        if (button->text() == Localizer::string(QLatin1String(titleKey))) {
            return button;
        }
    }
    return nullptr;
}

// Sends one key event per character, so the card sees each intermediate text as it would with a
// user typing. toLatin1 turns a character outside Latin-1 into 0, so pass Latin-1 text only.
void typeInto(PasteableTextField* field, const QString& text)
{
    for (const QChar c : text) {
        QTest::keyClick(field, c.toLatin1());
    }
}

} // namespace

TEST_F(FilesPaneTest, FoldersShowTheHomeFolderAsATilde)
{
    Defaults::setScreenshotSaveDirectory(QDir::homePath() + QStringLiteral("/Pictures/shots"));
    // The home folder with nothing after it is the edge case: the label shrinks to a bare tilde
    // without a slash.
    Defaults::setRecordingSaveDirectory(QDir::homePath());
    FilesPane pane(nullptr);
    EXPECT_EQ(pane.screenshotPathLabel()->text(), QStringLiteral("~/Pictures/shots"));
    EXPECT_EQ(pane.screenshotPathLabel()->toolTip(), QDir::homePath() + QStringLiteral("/Pictures/shots"));
    EXPECT_EQ(pane.recordingPathLabel()->text(), QStringLiteral("~"));
}

TEST_F(FilesPaneTest, TheFolderChooserStartsAtTheNearestFolderThatExists)
{
    QTemporaryDir temp;
    const QString existing = temp.path();
    EXPECT_EQ(FilesPane::directoryForPanel(existing), existing);
    // Just one missing level is climbed. For "/gone" the parent exists and is returned; for
    // "/gone/deeper" the parent is missing as well, so the answer is the parent of the default
    // screenshot folder.
    EXPECT_EQ(FilesPane::directoryForPanel(existing + QStringLiteral("/gone")), existing);
    EXPECT_EQ(FilesPane::directoryForPanel(existing + QStringLiteral("/gone/deeper")),
        QFileInfo(Defaults::defaultScreenshotSaveDirectory()).path());
}

TEST_F(FilesPaneTest, AQualityChangeRetitlesOnlyItsOwnRow)
{
    FilesPane pane(nullptr);
    const QString originalHint = Localizer::string(QStringLiteral("screenshotQualityOriginalHint"));
    QComboBox* clipboard = pane.qualityPopup(2);
    clipboard->setCurrentIndex(1);
    // Emitted by hand because setCurrentIndex does not send activated, which QComboBox keeps for a
    // choice made by the user.
    Q_EMIT clipboard->activated(1);
    EXPECT_EQ(Defaults::screenshotQuality(Defaults::screenshotClipboardQualityKey), ScreenshotImageQuality::compressed);
    EXPECT_EQ(pane.qualityHint(2)->text(), Localizer::string(QStringLiteral("screenshotQualityCompressedHint")));
    EXPECT_EQ(pane.qualityPopup(2)->toolTip(), pane.qualityHint(2)->text());
    // A handler that retitled the other rows from the clipboard setting would show the compressed
    // hint here.
    EXPECT_EQ(pane.qualityHint(0)->text(), originalHint);
    EXPECT_EQ(pane.qualityHint(1)->text(), originalHint);
}

TEST_F(FilesPaneTest, PresetsFillBothTemplatesAndTheMenuFollowsTheFields)
{
    FilenameRuleCard card;
    // preset is what gets picked and shown is what the menu displays afterwards. They differ for
    // restore: it writes the date and time templates, which the menu then recognises as shortName.
    struct Case {
        FilenameRuleCard::Preset preset;
        QString image;
        QString recording;
        FilenameRuleCard::Preset shown;
    };
    const Case cases[] = {
        { FilenameRuleCard::Preset::compact, QStringLiteral("c-{date}-{time}"), QStringLiteral("r-{date}-{time}"),
            FilenameRuleCard::Preset::compact },
        { FilenameRuleCard::Preset::counter, QStringLiteral("vistel-{date}-{daily:3}"),
            QStringLiteral("vistel-rec-{date}-{daily:3}"), FilenameRuleCard::Preset::counter },
        { FilenameRuleCard::Preset::restore, QStringLiteral("vistel-{date}-{time}"),
            QStringLiteral("vistel-rec-{date}-{time}"), FilenameRuleCard::Preset::shortName },
    };
    for (const Case& c : cases) {
        card.selectPreset(int(c.preset));
        EXPECT_EQ(Defaults::imageFilenameTemplate(), c.image);
        EXPECT_EQ(Defaults::recordingFilenameTemplate(), c.recording);
        EXPECT_EQ(card.imageField()->text(), c.image);
        EXPECT_EQ(card.presetPopup()->currentIndex(), int(c.shown));
    }
    // The last pass of the loop left the shortName templates in place. One extra character makes
    // the image text match no preset, and deleting it makes the templates match again.
    card.imageField()->setFocus();
    card.imageField()->end(false);
    typeInto(card.imageField(), QStringLiteral("x"));
    EXPECT_EQ(card.presetPopup()->currentIndex(), int(FilenameRuleCard::Preset::custom));
    QTest::keyClick(card.imageField(), Qt::Key_Backspace);
    EXPECT_EQ(card.presetPopup()->currentIndex(), int(FilenameRuleCard::Preset::shortName));
}

TEST_F(FilesPaneTest, TypedExtensionsAreNotDoubledAndABlankTemplateStoresTheDefault)
{
    FilenameRuleCard card;
    // With everything selected, the first typed character replaces the default template instead of
    // being added to it.
    card.imageField()->selectAll();
    typeInto(card.imageField(), QStringLiteral("shot.png"));
    EXPECT_EQ(Defaults::imageFilenameTemplate(), QStringLiteral("shot.png"));
    EXPECT_TRUE(card.imagePreview()->text().contains(QStringLiteral("shot.png")));
    // The typed name already ends in the extension that the preview would add.
    EXPECT_FALSE(card.imagePreview()->text().contains(QStringLiteral(".png.png")));

    card.imageField()->selectAll();
    QTest::keyClick(card.imageField(), Qt::Key_Delete);
    EXPECT_EQ(card.imageField()->text(), QString()) << "the field keeps what the user typed";
    EXPECT_EQ(Defaults::imageFilenameTemplate(), QStringLiteral("vistel-{date}-{time}"));
    // Reads the raw key as well, so the default must really be written and not merely supplied by
    // the getter when the entry is blank.
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("imageFilenameTemplate")),
        QStringLiteral("vistel-{date}-{time}"));
    // The preview follows the emptied field, not the stored default: it shows a bare name without
    // date or time.
    EXPECT_TRUE(card.imagePreview()->text().contains(QStringLiteral("vistel.png")));
}

TEST_F(FilesPaneTest, TokensGoToTheCaretOrTheLastRememberedPlace)
{
    FilenameRuleCard card;
    QPushButton* random = variableButton(card, "filenameRuleVariableRandom");
    ASSERT_NE(random, nullptr);
    // If a click moved the focus to the button, the field would lose its caret before the token is
    // inserted.
    EXPECT_EQ(random->focusPolicy(), Qt::NoFocus);

    // Nothing focused yet: the end of the image field.
    random->click();
    EXPECT_EQ(card.imageField()->text(), QStringLiteral("vistel-{date}-{time}{rand:4}"));

    // The caret in the middle of the recording field.
    card.show();
    QApplication::setActiveWindow(&card);
    // Focus only reaches a field in an active window, so the steps below have to wait for the
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&card));
    QTest::mouseClick(card.recordingField(), Qt::LeftButton);
    card.recordingField()->setFocus();
    // Position 6 is right behind "vistel". The inserted {rand:4} is 8 characters long, so the
    // caret is expected at 6 + 8 = 14.
    card.recordingField()->setCursorPosition(6);
    random->click();
    EXPECT_EQ(card.recordingField()->text(), QStringLiteral("vistel{rand:4}-rec-{date}-{time}"));
    EXPECT_EQ(card.recordingField()->cursorPosition(), 14);
    EXPECT_EQ(Defaults::recordingFilenameTemplate(), card.recordingField()->text());

    // Focus elsewhere: the remembered place of the last field.
    card.recordingField()->clearFocus();
    // No field has the focus now, so the token goes to the remembered position 14 of the recording
    // field, not to the end of the image field as with the first click.
    variableButton(card, "filenameRuleVariableDate")->click();
    EXPECT_EQ(card.recordingField()->text(), QStringLiteral("vistel{rand:4}{date}-rec-{date}-{time}"));
}
