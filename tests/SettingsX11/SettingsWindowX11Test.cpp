/*
 * Checks the settings window's size in its two modes, and that each tab shows the current language
 * uncut in English, French and Russian. The expected texts come from the bundled JSON tables:
 * their keys are collected once and looked up per language into sets. The shown texts come from
 * walking the live widgets, which also measures whether each fits. The language test compares the
 * two, then looks for widgets that stick out of their parents.
 */
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Settings/SettingsWindowController.h"
#include "Settings/SettingsStyle.h"
#include "Settings/TabButton.h"
#include "Settings/ToolbarPreviewScrollView.h"
#include "Utilities/DefaultsLanguage.h"
#include "Utilities/Localizer.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The controller is built from the fakes' services, so it has to stay declared after them; it is
// then also destroyed first.
class SettingsWindowX11Test : public ::testing::Test {
protected:
    TestSupport::ScopedDefaults defaults_;
    TestSupport::SettingsTestServices fakes_;
    SettingsWindowController controller_ { fakes_.services() };
};

// Every key of the text tables (English has them all).
QStringList allTextKeys()
{
    QStringList keys;
    const QDir folder(QStringLiteral(":/i18n/") + textTableFolder(AppLanguage::en));
    for (const QString& name : folder.entryList({ QStringLiteral("*.json") })) {
        // A file that does not open or parse adds no keys, so the caller has to check that enough
        // came back.
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            keys += QJsonDocument::fromJson(file.readAll()).object().keys();
        }
    }
    return keys;
}

// What the language shows for each key: its own text, else the English one.
QSet<QString> textsOf(AppLanguage language, const QStringList& keys)
{
    QSet<QString> texts;
    for (const QString& key : keys) {
        const QString own = Localizer::lookup(language, key);
        // With the fallback, an English text standing in for a missing translation counts as the
        // language's own and is not reported as left over.
        texts.insert(own == Localizer::missingMarker() ? Localizer::lookup(AppLanguage::en, key) : own);
    }
    return texts;
}

struct ShownText {
    QString where;
    QString text;
    bool whole;
};

QString describe(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u' ' + widget->objectName();
}

// The width a button gives its text: what its style leaves inside the frame
// and margins, less the icon.
int textRoom(QAbstractButton& button)
{
    // A 16 px icon takes 20 px from the room, and a button without one loses nothing.
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    QStyle* style = button.style();
    if (auto* push = qobject_cast<QPushButton*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        // The style works out the contents from the option alone, so flatness has to be passed on
        // for it to be taken into account.
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, push).width() - icon;
    }
    if (auto* box = qobject_cast<QCheckBox*>(&button)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width() - icon;
    }
    return button.contentsRect().width() - 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button)
        - icon;
}

// Rich text is left out because its text() holds markup, which would be measured and compared as
// if it were shown.
bool isPlain(const QLabel& label)
{
    return label.textFormat() == Qt::PlainText
        || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
}

// The texts the widgets under the root show, and whether each has the room
// to show whole.
std::vector<ShownText> shownTexts(QWidget& root)
{
    std::vector<ShownText> shown;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    // findChildren leaves out the root itself, yet the test passes single tab buttons and a label
    // as roots, so it is added by hand.
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisibleTo(&root) && widget != &root) {
            continue;
        }
        const QFontMetrics metrics = widget->fontMetrics();
        const QRect room = widget->contentsRect();
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty() && isPlain(*label)) {
            const int margin = 2 * label->margin() + label->indent();
            // A wrapped label is cut when its lines need more height than it has at its present
            // width. Any other is measured in a rectangle too large to limit it, which gives the
            // width of its widest line. With margin 2 and indent 6, a 200 px contents width leaves
            // 190 for that line.
            const bool whole = label->wordWrap()
                ? label->heightForWidth(label->width()) <= label->height()
                : metrics.boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()), label->text()).width()
                    <= room.width() - margin;
            shown.push_back({ describe(label), label->text(), whole });
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty()) {
            // A mnemonic's ampersand is not drawn as a character, so it must not add to the width
            // or spoil the comparison with the tables.
            const QString text = QString(button->text()).remove(u'&');
            shown.push_back({ describe(button), text, metrics.horizontalAdvance(text) <= textRoom(*button) });
        } else if (auto* box = qobject_cast<QComboBox*>(widget); box && !box->currentText().isEmpty()) {
            // Judged by the width the box asks for, since that also covers its frame and arrow.
            shown.push_back({ describe(box), box->currentText(), box->sizeHint().width() <= box->width() });
        } else if (auto* tab = qobject_cast<TabButton*>(widget)) {
            // The title sits right of the 28 pt icon chip, 12 pt from either side.
            const QFontMetrics title(SettingsStyle::font(14, QFont::DemiBold));
            // The 64 is the 28 chip plus three gaps of 12: before the chip, between chip and
            // title, and after the title. A tab 200 wide leaves 136 for its title.
            shown.push_back(
                { describe(tab), tab->title(), title.horizontalAdvance(tab->title()) <= tab->width() - 64 });
        }
    }
    return shown;
}

// Visible widgets that reach outside their parent, where the parent clips
// them: a layout squeezed below what its content needs. What scrolls inside
// a scroll area's viewport or a toolbar preview strip is meant to.
std::vector<QString> clipped(QWidget& root)
{
    std::vector<QString> found;
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        QWidget* parent = widget->parentWidget();
        // A window's geometry is in screen coordinates, so it cannot be compared with its parent's
        // rectangle.
        if (!widget->isVisibleTo(&root) || widget->isWindow() || widget->geometry().isEmpty()
            || qobject_cast<QAbstractScrollArea*>(parent->parentWidget())
            || dynamic_cast<ToolbarPreviewScrollView*>(parent)) {
            continue;
        }
        // geometry() is in the parent's coordinates, as rect() is: a child at x 250 and 60 wide
        // reaches 310 and is reported in a parent 300 wide. The root's own place in its parent is
        // not checked.
        if (!parent->rect().contains(widget->geometry())) {
            found.push_back(describe(widget) + QStringLiteral(" reaches outside ") + describe(parent));
        }
    }
    return found;
}

} // namespace

TEST_F(SettingsWindowX11Test, TheStartupDialogIsTallerWithItsTopEdgeWhereItWas)
{
    SettingsWindow& window = *controller_.window();
    controller_.showAsStartupDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(760, 600));
    // Going from 600 to 560 high has to take all 40 from the bottom; a window kept centred would
    // move its top edge by 20.
    const int top = window.geometry().top();
    controller_.showAsSettings(false);
    // The size is polled because the change may not be complete when the call returns; the top
    // edge is compared only after that.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return window.size() == QSize(760, 560); }));
    EXPECT_EQ(window.geometry().top(), top);
    controller_.showAsStartupDialog();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return window.size() == QSize(760, 600); }));
}

// The window is built in English and the language changed under it, as a
// user does: every tab then shows texts of the new language only (none left
// from the one before), each with room to show whole, inside its container.
TEST_F(SettingsWindowX11Test, EveryTabInThreeLanguagesShowsThatLanguageWhole)
{
    SettingsWindow& window = *controller_.window();
    controller_.showAsSettings(false);
    ASSERT_TRUE(TestSupport::waitUntilShown(window));
    const QStringList keys = allTextKeys();
    // Without keys the set of all texts would be empty, and the check for leftovers could never
    // fail.
    ASSERT_GT(keys.size(), 100);
    const AppLanguage languages[] = { AppLanguage::en, AppLanguage::fr, AppLanguage::ru };
    // The union of the three languages tells a leftover from text that is in no table, such as a
    // number or a name, which is ignored. A word that two languages share belongs to both and
    // passes in either.
    QSet<QString> everyText;
    for (const AppLanguage language : languages) {
        everyText += textsOf(language, keys);
    }
    SettingsView& view = *controller_.settingsView();
    for (const AppLanguage language : languages) {
        Defaults::setLanguage(language);
        const QSet<QString> ownTexts = textsOf(language, keys);
        for (const SettingsTab tab : SettingsTabs::all) {
            SCOPED_TRACE(QStringLiteral("%1, tab %2").arg(rawValue(language)).arg(int(tab)).toStdString());
            view.selectTab(tab);
            // Lets pending layout work run, so the widgets are measured at the sizes the new texts
            // give them.
            QCoreApplication::processEvents();
            QWidget* pane = view.paneView(tab);
            ASSERT_TRUE(pane);
            std::vector<ShownText> shown = shownTexts(*pane);
            // The tab buttons and the detail title are added separately from the pane, so a title
            // left in the old language is caught too.
            for (TabButton* button : view.tabButtons()) {
                const auto more = shownTexts(*button);
                shown.insert(shown.end(), more.begin(), more.end());
            }
            const auto title = shownTexts(*view.detailTitleLabel());
            shown.insert(shown.end(), title.begin(), title.end());
            // Guards against a walk that finds nothing, which would pass the checks in the loop
            // below. With n tabs, their titles and the detail title give n + 1 matches, just over
            // the limit.
            int ownLanguage = 0;
            for (const ShownText& text : shown) {
                ownLanguage += ownTexts.contains(text.text) ? 1 : 0;
                EXPECT_FALSE(everyText.contains(text.text) && !ownTexts.contains(text.text))
                    << text.where.toStdString() << " still shows \"" << text.text.toStdString() << '"';
                EXPECT_TRUE(text.whole) << text.where.toStdString() << " cuts \"" << text.text.toStdString() << '"';
            }
            // The tab titles and the detail title at least.
            EXPECT_GT(ownLanguage, int(SettingsTabs::all.size()));
            for (const QString& outside : clipped(*pane)) {
                ADD_FAILURE() << outside.toStdString();
            }
        }
    }
    // Reached after failed EXPECTs as well, but not when an ASSERT in the loop has ended the test.
    Defaults::setLanguage(AppLanguage::en);
}
