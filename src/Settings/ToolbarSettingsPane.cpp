/*
 * Lets the user arrange toolbar items in three grids and record shortcuts for them. A change in a
 * grid is collected into workingLayout_, which goes to the preview and the stored defaults; a
 * reset runs the other way, from the layout into the grids. A recording lives in recordingAction_
 * and keyMonitor_: the monitor passes keys to handleRecordingKey, which stores a binding, cancels
 * or raises an alert. One recording runs at a time, and refreshShortcutPresentation redraws its
 * state, also when a shortcut notification arrives.
 */
#include "Settings/ToolbarSettingsPane.h"

#include "Editor/Toolbar/EditorDefaults.h"
#include "Editor/Toolbar/EditorShortcutRegistry.h"
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"
#include "Platform/KeyMapping.h"
#include "Settings/EditorShortcutActionButton.h"
#include "Settings/RecordingKeyMonitor.h"
#include "Settings/SettingsStyle.h"
#include "Settings/ToolbarItemTile.h"
#include "Settings/ToolbarLayoutPreviewView.h"
#include "Settings/ToolbarSlotGridView.h"
#include "Trigger/HotkeyManager.h"
#include "Utilities/Defaults.h"
#include "Utilities/NotificationNames.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString shortcutBadge(ToolbarItemID item)
{
    // moveSelection takes no shortcut here: the grid callbacks below skip it as well.
    if (item == ToolbarItemID::moveSelection) {
        return localized("toolbarSettingsShortcutUnavailable");
    }
    const auto display
        = EditorShortcutRegistry::displayString(EditorShortcutAction::toolbar(item), HotkeyManagerShortcutNames());
    return display ? *display : localized("toolbarSettingsShortcutUnavailable");
}

// These two keep their customised state in flags of their own rather than in the editor overrides,
// and their menu offers no way to clear the shortcut.
bool isHotkeyAction(const EditorShortcutAction& action)
{
    return action.isToolbar(ToolbarItemID::save) || action.isToolbar(ToolbarItemID::confirm);
}

QPushButton* largeButton(QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setFont(SettingsStyle::font(13, QFont::Normal));
    button->setMinimumHeight(28);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

ToolbarSettingsPane::ToolbarSettingsPane(HotkeyManager* hotkeys, QWidget* parent)
    : SettingsPane(parent)
    , hotkeys_(hotkeys)
    , workingLayout_(Defaults::toolbarLayout().normalized())
{
    stack()->setSpacing(14);
    preview_ = new ToolbarLayoutPreviewView(this);
    preview_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    addCard({ 14, 14, 14, 14 }, 0)->addWidget(preview_);

    QVBoxLayout* card = addCard({ 16, 16, 16, 16 }, 0);
    primary_ = addSection(card, "toolbarSettingsPrimaryTitle", "toolbarSettingsPrimaryHint", 16);
    side_ = addSection(card, "toolbarSettingsSideTitle", "toolbarSettingsSideHint", 16);
    hidden_ = addSection(card, "toolbarSettingsHiddenTitle", "toolbarSettingsHiddenHint", 14);
    card->addWidget(hintLabel("toolbarSettingsFootnote"));
    card->addSpacing(8);
    shortcutHint_ = SettingsStyle::label(QString(), 11, QFont::Normal, SettingsStyle::white(0.45), this);
    shortcutHint_->setWordWrap(true);
    card->addWidget(shortcutHint_);
    card->addSpacing(16);
    card->addWidget(texts().text(SettingsStyle::label(QString(), 13, QFont::DemiBold, SettingsStyle::white(0.92), this),
        QStringLiteral("toolbarSettingsAdditionalShortcuts")));
    card->addSpacing(8);
    auto* extras = new QHBoxLayout;
    extras->setSpacing(8);
    selectButton_ = new EditorShortcutActionButton(EditorShortcutAction::select(), this);
    shapeFillButton_ = new EditorShortcutActionButton(EditorShortcutAction::shapeFill(), this);
    // Both buttons share the grids' recording and menu paths, and the equal stretch splits the row
    // between them.
    for (EditorShortcutActionButton* button : { selectButton_, shapeFillButton_ }) {
        button->onActivate = [this](const EditorShortcutAction& action) { beginShortcutRecording(action); };
        button->onContextMenu = [this](const EditorShortcutAction& action, QWidget* from, QPoint at) {
            showShortcutContextMenu(action, from, at);
        };
        extras->addWidget(button, 1);
    }
    card->addLayout(extras);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    footer->addStretch(1);
    shortcutReset_ = largeButton(this);
    texts().text(shortcutReset_, QStringLiteral("toolbarSettingsShortcutResetAll"));
    reset_ = largeButton(this);
    texts().text(reset_, QStringLiteral("toolbarSettingsReset"));
    footer->addWidget(shortcutReset_);
    footer->addWidget(reset_);
    stack()->addLayout(footer);
    connect(reset_, &QPushButton::clicked, this, [this] { resetLayout(); });
    connect(shortcutReset_, &QPushButton::clicked, this, [this] { resetShortcuts(); });

    // The first refresh touches the grids, both extra buttons and the hint, so it comes after they
    // are all built. The observers follow last for the same reason.
    syncFromWorkingLayout();
    refreshShortcutPresentation();
    shortcutsObserver_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::editorShortcutsDidChange, [this] { refreshShortcutPresentation(); });
    hotkeyObserver_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::hotkeyDidChange, [this] { refreshShortcutPresentation(); });
}

ToolbarSettingsPane::~ToolbarSettingsPane()
{
    // The observers go first because ending a recording posts hotkeyDidChange, which would
    // otherwise call back into the pane during its destruction. The child widgets that the ending
    // refreshes still exist, as Qt deletes children in the base destructor.
    hotkeyObserver_.reset();
    shortcutsObserver_.reset();
    endShortcutRecordingIfActive();
}

QLabel* ToolbarSettingsPane::hintLabel(const char* key)
{
    QLabel* label = SettingsStyle::label(QString(), 11, QFont::Normal, SettingsStyle::white(0.45), this);
    label->setWordWrap(true);
    return texts().text(label, QLatin1String(key));
}

ToolbarSlotGridView* ToolbarSettingsPane::addSection(
    QVBoxLayout* card, const char* titleKey, const char* hintKey, int spacingAfter)
{
    card->addWidget(texts().text(SettingsStyle::label(QString(), 13, QFont::DemiBold, SettingsStyle::white(0.92), this),
        QLatin1String(titleKey)));
    card->addSpacing(2);
    card->addWidget(hintLabel(hintKey));
    card->addSpacing(10);
    auto* grid = new ToolbarSlotGridView(this);
    // Reads the members when called, not now: while the first grid is being built, the other two
    // pointers are not assigned yet.
    grid->gridProvider = [this] { return std::vector { primary_, side_, hidden_ }; };
    grid->onLayoutChanged = [this] { collectWorkingLayout(); };
    grid->badgeText = shortcutBadge;
    grid->hoverTipText = [](ToolbarItemID item) { return ToolbarItems::tooltip(item, HotkeyManagerShortcutNames()); };
    grid->onShortcutEdit = [this](ToolbarItemID item) {
        if (item != ToolbarItemID::moveSelection) {
            beginShortcutRecording(EditorShortcutAction::toolbar(item));
        }
    };
    grid->onShortcutContextMenu = [this](ToolbarItemID item, ToolbarItemTile* tile, QPoint at) {
        if (item != ToolbarItemID::moveSelection) {
            showShortcutContextMenu(EditorShortcutAction::toolbar(item), tile, at);
        }
    };
    card->addWidget(grid);
    card->addSpacing(spacingAfter);
    return grid;
}

void ToolbarSettingsPane::syncFromWorkingLayout()
{
    primary_->setItems(workingLayout_.primary);
    side_->setItems(workingLayout_.side);
    hidden_->setItems(workingLayout_.hidden);
    preview_->setToolbarLayout(workingLayout_);
}

void ToolbarSettingsPane::collectWorkingLayout()
{
    // All three grids are read on any change, since a drag can take an item from one and put it in
    // another.
    workingLayout_ = ToolbarLayout { primary_->items(), side_->items(), hidden_->items() }.normalized();
    preview_->setToolbarLayout(workingLayout_);
    storeLayout();
}

void ToolbarSettingsPane::storeLayout()
{
    Defaults::setToolbarLayout(workingLayout_);
}

void ToolbarSettingsPane::resetLayout()
{
    workingLayout_ = ToolbarLayout::defaultLayout();
    syncFromWorkingLayout();
    storeLayout();
}

void ToolbarSettingsPane::resetShortcuts()
{
    // A recording left running could write its next key over the defaults just restored.
    endShortcutRecordingIfActive();
    EditorShortcutRegistry::restoreAllDefaults();
    refreshShortcutPresentation();
}

void ToolbarSettingsPane::beginShortcutRecording(const EditorShortcutAction& action)
{
    // Starting the action that is already being recorded stops it, so a second activation works as
    // a cancel. An empty optional equals no action, so this does not match when nothing is being
    // recorded.
    if (recordingAction_ == action) {
        finishShortcutRecording();
        return;
    }
    // The old recording must end before the new one begins: finishing calls setRecording(false),
    // which would otherwise switch off the new one.
    endShortcutRecordingIfActive();
    recordingAction_ = action;
    if (hotkeys_) {
        hotkeys_->beginRecording();
    } else {
        NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    }
    refreshShortcutPresentation();
    // Installed last, so that the first key it reports already finds recordingAction_ set.
    keyMonitor_
        = std::make_unique<RecordingKeyMonitor>([this](const QKeyEvent& event) { return handleRecordingKey(event); });
}

void ToolbarSettingsPane::endShortcutRecordingIfActive()
{
    if (recordingAction_ || keyMonitor_) {
        finishShortcutRecording();
    }
}

void ToolbarSettingsPane::finishShortcutRecording()
{
    // When a key ends the recording, this destroys the monitor whose callback is still on the
    // stack. Code that runs after it in handleRecordingKey must therefore use the pane and its own
    // locals, not the monitor. The action is cleared before the notification below, so observers
    // that refresh see no recording.
    keyMonitor_.reset();
    recordingAction_.reset();
    if (hotkeys_) {
        hotkeys_->setRecording(false);
    }
    NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    refreshShortcutPresentation();
}

// Returns true when the key is consumed and false when it should go on as usual, which happens
// just when no recording is active.
bool ToolbarSettingsPane::handleRecordingKey(const QKeyEvent& event)
{
    if (!recordingAction_) {
        return false;
    }
    // A modifier pressed alone is not yet a shortcut; it is swallowed and the recording waits for
    // the main key.
    if (RecordingKeyMonitor::isModifierKey(event.key())) {
        return true;
    }
    const std::optional<quint32> keyCode = KeyMapping::keyCode(event);
    const quint32 modifiers = KeyMapping::carbonModifiers(event.modifiers());
    if (!keyCode) {
        // A key the stored form cannot name: swallowed, the recording goes on.
        return true;
    }
    // Just a bare Escape cancels. With a modifier it goes on to validation like other keys.
    if (*keyCode == KeyMapping::kVK_Escape && modifiers == 0) {
        finishShortcutRecording();
        return true;
    }
    const EditorShortcutBinding binding { *keyCode, modifiers };
    // A copy, because finishShortcutRecording empties recordingAction_.
    const EditorShortcutAction action = *recordingAction_;
    // A rejected binding is not stored and the recording ends; the alert opens after that, when
    // the monitor no longer takes its keys.
    if (const auto message = EditorShortcutRegistry::validationMessage(binding, action, HotkeyManagerShortcutNames())) {
        finishShortcutRecording();
        presentShortcutAlert(*message);
        return true;
    }
    // Stored before finishing, so the refresh at the end already shows the new shortcut.
    EditorShortcutRegistry::setBinding(binding, action);
    finishShortcutRecording();
    return true;
}

void ToolbarSettingsPane::refreshShortcutPresentation()
{
    // Stays empty for the two extra actions and when nothing is recorded. Passing it to each grid
    // then also clears an earlier tile's outline.
    std::optional<ToolbarItemID> recordingItem;
    if (recordingAction_ && recordingAction_->kind == EditorShortcutAction::Kind::toolbar) {
        recordingItem = recordingAction_->item;
    }
    for (ToolbarSlotGridView* grid : { primary_, side_, hidden_ }) {
        grid->setShortcutRecordingItem(recordingItem);
    }
    selectButton_->setRecordingShortcut(recordingAction_ == EditorShortcutAction::select());
    shapeFillButton_->setRecordingShortcut(recordingAction_ == EditorShortcutAction::shapeFill());
    selectButton_->refreshTitle();
    shapeFillButton_->refreshTitle();
    shortcutHint_->setText(recordingAction_ ? localized("toolbarSettingsShortcutRecording")
                                                  .arg(EditorShortcutActionButton::actionName(*recordingAction_))
                                            : localized("toolbarSettingsShortcutHint"));
}

void ToolbarSettingsPane::presentShortcutAlert(const QString& message)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, localized("shortcutConflictTitle"),
        localized("shortcutConflictTitle"), QMessageBox::NoButton, window());
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(message);
    alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    // The alert frees itself when closed, and open() returns at once, so alert_ is kept as a
    // pointer that may turn null later.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    SettingsStyle::applyTo(alert);
    alert_ = alert;
    alert->open();
}

QMessageBox* ToolbarSettingsPane::shortcutAlert() const
{
    // A closed alert can linger until Qt's deferred deletion runs, so being visible is tested as
    // well as being alive.
    return alert_ && alert_->isVisible() ? alert_.data() : nullptr;
}

QMenu* ToolbarSettingsPane::showShortcutContextMenu(
    const EditorShortcutAction& action, QWidget* from, QPoint globalPosition)
{
    endShortcutRecordingIfActive();
    auto* menu = new QMenu(from);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup returns at once and the choice arrives later, so the callbacks check that the pane
    // still exists and hold their own copy of the action.
    QPointer<ToolbarSettingsPane> self(this);
    menu->addAction(localized("toolbarSettingsShortcutRecord"), this, [self, action] {
        if (self) {
            self->beginShortcutRecording(action);
        }
    });
    // Clearing is offered when there is a binding to clear, and not for save and confirm.
    if (EditorShortcutRegistry::binding(action) && !isHotkeyAction(action)) {
        menu->addAction(localized("toolbarSettingsShortcutClear"), this, [self, action] {
            if (self) {
                self->clearShortcut(action);
            }
        });
    }
    bool customised = false;
    if (action.isToolbar(ToolbarItemID::save)) {
        customised = Defaults::hasCustomFileSaveHotkey();
    } else if (action.isToolbar(ToolbarItemID::confirm)) {
        customised = Defaults::hasCustomClipboardHotkey();
    } else {
        // An override counts as customised even when it holds no binding, so a cleared shortcut
        // can still be restored.
        customised = Defaults::editorShortcutConfiguration().overrides.contains(action.storageKey());
    }
    if (customised) {
        menu->addAction(localized("toolbarSettingsShortcutRestore"), this,
            [action] { EditorShortcutRegistry::restoreDefault(action); });
    }
    SettingsStyle::applyTo(menu);
    menu->popup(globalPosition);
    // The menu is still open here and deletes itself on closing, so the pointer must not be kept
    // beyond that.
    return menu;
}

void ToolbarSettingsPane::clearShortcut(const EditorShortcutAction& action)
{
    EditorShortcutConfiguration configuration = Defaults::editorShortcutConfiguration();
    // An override without a value means "no shortcut", unlike a missing entry, which leaves the
    // default in force.
    configuration.overrides.insert(action.storageKey(), std::nullopt);
    Defaults::setEditorShortcutConfiguration(configuration);
    // The pane's own observer reacts to this as well, so no direct refresh is needed here.
    NotificationCenter::defaultCenter().post(NotificationNames::editorShortcutsDidChange);
}

void ToolbarSettingsPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    // The hint is put together from the current recording state, so it is written again in the new
    // language, as are the two button titles.
    refreshShortcutPresentation();
}
