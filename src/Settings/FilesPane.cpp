/*
 * Builds the settings cards for save folders, screenshot quality and file naming, and keeps their
 * controls in step with the stored settings. Defaults holds the state: the folder and quality
 * handlers write there first, and a refresh method then reads the values back into the labels and
 * popups. The two switches store their value directly and need no refresh. Choosing a folder is
 * asynchronous: the panel opens, control returns to the event loop, and a signal from the panel
 * stores the path later. The refresh methods use widgets made by the constructor, so each build
 * method calls its refresh last.
 */
#include "Settings/FilesPane.h"

#include "Platform/Workspace.h"
#include "Settings/FilenameRuleCard.h"
#include "Settings/SettingsStyle.h"
#include "Settings/SettingsSwitch.h"
#include "Utilities/Defaults.h"
#include "Utilities/SaveDestination.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every value other than compressed gets the original hint, so a further quality would need its
// own case here.
const char* qualityHintKey(ScreenshotImageQuality quality)
{
    return quality == ScreenshotImageQuality::compressed ? "screenshotQualityCompressedHint"
                                                         : "screenshotQualityOriginalHint";
}

} // namespace

FilesPane::FilesPane(std::shared_ptr<Workspace> workspace, QWidget* parent)
    : SettingsPane(parent)
    , workspace_(std::move(workspace))
{
    buildSavePathCard();
    buildScreenshotQualityCard();
    filenameRuleCard_ = new FilenameRuleCard(this);
    stack()->addWidget(filenameRuleCard_);
}

void FilesPane::buildSavePathCard()
{
    QVBoxLayout* card = addCard({ 14, 12, 14, 12 }, 10);
    QLabel* title = rowTitle("savePathTitle");
    texts().toolTip(title, QStringLiteral("savePathSubtitle"));
    card->addWidget(title);
    addDivider(card);
    screenshotPath_ = makeSavePathRow(card, "screenshotSavePathLabel", Folder::screenshots);
    addDivider(card);
    recordingPath_ = makeSavePathRow(card, "recordingSavePathLabel", Folder::recordings);
    addDivider(card);
    // Each entry joins the text keys to the value as stored now and to the setter that a later
    // flip calls, so one loop can build both rows.
    const struct {
        const char* title;
        const char* hint;
        bool on;
        void (*store)(bool);
    } toggles[] = {
        { "askSaveLocationLabel", "askSaveLocationHint", Defaults::askSaveLocation(), Defaults::setAskSaveLocation },
        { "autoRevealSavedFilesLabel", "autoRevealSavedFilesHint", Defaults::autoRevealSavedFiles(),
            Defaults::setAutoRevealSavedFiles },
    };
    for (const auto& toggle : toggles) {
        const ToggleRow row = makeToggleRow(toggle.title, toggle.hint, toggle.on);
        // The hint shows as a tool tip: the card stays compact.
        row.subtitle->hide();
        texts().toolTip(row.title, QLatin1String(toggle.hint));
        texts().toolTip(row.toggle, QLatin1String(toggle.hint));
        // The setter is copied into the lambda because the table is a local array, gone by the
        // time the user flips a switch. Connecting after the row has its initial state also means
        // that building the card writes nothing back.
        connect(row.toggle, &QAbstractButton::toggled, this, [store = toggle.store](bool on) { store(on); });
        card->addWidget(row.row);
        // The loop variable refers to the array element itself, so comparing addresses finds the
        // first row. With two entries this puts one divider between them and none after the last;
        // a third entry would need another test.
        if (&toggle == &toggles[0]) {
            addDivider(card);
        }
    }
    refreshSavePathControls();
}

// Builds one folder row and returns its widgets by value. The path label stays empty until
// refreshSavePathControls fills it. The handlers capture the folder kind instead of the row, since
// the row is a local that ends with this call.
FilesPane::SavePathRow FilesPane::makeSavePathRow(QVBoxLayout* card, const char* titleKey, Folder folder)
{
    SavePathRow row;
    // The folder goes under its title, so that a long path never widens the pane.
    auto* layout = new QHBoxLayout;
    layout->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(rowTitle(titleKey));
    row.value = SettingsStyle::label(QString(), 11, QFont::Normal, SettingsStyle::white(0.58), this);
    row.value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignored takes the label's own width out of the layout, so a long path is cut off at the
    // space available. The tool tip set in refreshSavePathControls still gives the whole path.
    row.value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(row.value);
    layout->addLayout(column, 1);
    row.choose = makeSmallButton();
    texts().text(row.choose, QStringLiteral("savePathChoose"));
    row.reveal = makeSmallButton();
    texts().text(row.reveal, QStringLiteral("savePathReveal"));
    layout->addWidget(row.choose, 0, Qt::AlignVCenter);
    layout->addWidget(row.reveal, 0, Qt::AlignVCenter);
    card->addLayout(layout);
    connect(row.choose, &QPushButton::clicked, this, [this, folder] { chooseSaveDirectory(folder); });
    // The folder is read at the click, so the one revealed is the current setting and not the one
    // stored when the row was built.
    connect(row.reveal, &QPushButton::clicked, this, [this, folder] {
        revealSaveDirectory(
            folder == Folder::screenshots ? Defaults::screenshotSaveDirectory() : Defaults::recordingSaveDirectory());
    });
    return row;
}

void FilesPane::refreshSavePathControls()
{
    const std::pair<QLabel*, QString> rows[] = {
        { screenshotPath_.value, Defaults::screenshotSaveDirectory() },
        { recordingPath_.value, Defaults::recordingSaveDirectory() },
    };
    for (const auto& [label, folder] : rows) {
        label->setText(SaveDestination::displayPath(folder));
        label->setToolTip(folder);
    }
    // The constructor already runs this method before a caller can set the callback, and calling
    // an empty std::function throws, hence the test.
    if (onSavePathsRefreshed) {
        onSavePathsRefreshed();
    }
}

// Looks only one level up. If /home/u/Shots/New is missing but /home/u/Shots exists, the chooser
// starts in /home/u/Shots. If both are missing, it gets the parent of the default screenshot
// folder, for recordings too, without a check that it exists.
QString FilesPane::directoryForPanel(const QString& folder)
{
    if (QFileInfo::exists(folder)) {
        return folder;
    }
    const QString parent = QFileInfo(folder).path();
    if (QFileInfo::exists(parent)) {
        return parent;
    }
    return QFileInfo(Defaults::defaultScreenshotSaveDirectory()).path();
}

// Looks the panel up by object name among the window's children, so the name must match the one
// set in chooseSaveDirectory. The result is null when there is no panel. As no pointer is stored,
// none can go stale when the panel deletes itself.
QFileDialog* FilesPane::folderPanel() const
{
    return window()->findChild<QFileDialog*>(QStringLiteral("saveFolderPanel"));
}

void FilesPane::chooseSaveDirectory(Folder folder)
{
    const bool screenshots = folder == Folder::screenshots;
    const QString current = screenshots ? Defaults::screenshotSaveDirectory() : Defaults::recordingSaveDirectory();
    auto* panel = new QFileDialog(window(),
        localized(screenshots ? "chooseScreenshotSavePathTitle" : "chooseRecordingSavePathTitle"),
        directoryForPanel(current));
    panel->setObjectName(QStringLiteral("saveFolderPanel"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setLabelText(QFileDialog::Accept, localized("savePathChoose"));
    // The panel belongs to the window, so without this each click would leave a closed panel
    // behind, which folderPanel could still find.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // Cancelling does not emit fileSelected, so the stored folder stays as it was. The pane is the
    // context object: if it goes before the panel does, the connection goes with it.
    connect(panel, &QFileDialog::fileSelected, this, [this, screenshots](const QString& chosen) {
        if (chosen.isEmpty()) {
            return;
        }
        if (screenshots) {
            Defaults::setScreenshotSaveDirectory(chosen);
        } else {
            Defaults::setRecordingSaveDirectory(chosen);
        }
        refreshSavePathControls();
    });
    panel->open();
}

void FilesPane::revealSaveDirectory(const QString& folder)
{
    // Shown even when it cannot be made: the file manager says why.
    QDir().mkpath(folder);
    // Without a workspace the folder is still created, but nothing opens it.
    if (workspace_) {
        workspace_->revealFile(folder);
    }
}

void FilesPane::buildScreenshotQualityCard()
{
    QVBoxLayout* card = addCard({ 14, 12, 14, 12 }, 10);
    QLabel* title = rowTitle("screenshotQualityTitle");
    texts().toolTip(title, QStringLiteral("screenshotQualitySubtitle"));
    card->addWidget(title);
    const std::pair<QString, const char*> rows[] = {
        { Defaults::screenshotUploadQualityKey, "screenshotQualityUploadLabel" },
        { Defaults::screenshotSaveQualityKey, "screenshotQualitySaveLabel" },
        { Defaults::screenshotClipboardQualityKey, "screenshotQualityClipboardLabel" },
    };
    // The count must match both the table above and quality_, which have three entries each and
    // share the index.
    for (int i = 0; i < 3; ++i) {
        addDivider(card);
        QualityRow& row = quality_[i];
        row.key = rows[i].first;
        auto* layout = new QHBoxLayout;
        layout->setSpacing(10);
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        column->addWidget(rowTitle(rows[i].second));
        row.hint = SettingsStyle::hintLabel(QString(), this);
        column->addWidget(row.hint);
        layout->addLayout(column, 1);
        row.popup = makePopup(140);
        layout->addWidget(row.popup, 0, Qt::AlignVCenter);
        card->addLayout(layout);
        // QComboBox emits activated for a choice by the user, not for changes made in code, so the
        // refill in refreshScreenshotQualityControls does not write settings. The index stays
        // valid later because quality_ is a member.
        connect(row.popup, &QComboBox::activated, this, [this, i] {
            const QualityRow& changed = quality_[i];
            // The item data is the raw value stored with the item. Text that maps to no quality
            // leaves the setting and the controls as they are.
            if (const auto quality = fromRawValue<ScreenshotImageQuality>(changed.popup->currentData().toString())) {
                Defaults::setScreenshotQuality(changed.key, *quality);
                refreshScreenshotQualityControls();
            }
        });
    }
    refreshScreenshotQualityControls();
}

// Refills each popup from scratch, which also renews its item texts after a language change. The
// selection is found by raw value, so it does not depend on the order of the items.
void FilesPane::refreshScreenshotQualityControls()
{
    for (QualityRow& row : quality_) {
        const ScreenshotImageQuality quality = Defaults::screenshotQuality(row.key);
        row.popup->clear();
        row.popup->addItem(localized("screenshotQualityOriginal"), rawValue(ScreenshotImageQuality::original));
        row.popup->addItem(localized("screenshotQualityCompressed"), rawValue(ScreenshotImageQuality::compressed));
        row.popup->setCurrentIndex(row.popup->findData(rawValue(quality)));
        row.hint->setText(localized(qualityHintKey(quality)));
        row.popup->setToolTip(row.hint->text());
    }
}

void FilesPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    // The popup items and quality hints are set from localized() directly, so they change language
    // only when these refreshes run again.
    refreshSavePathControls();
    refreshScreenshotQualityControls();
    filenameRuleCard_->refreshLocalization();
}
