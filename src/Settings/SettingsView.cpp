/*
 * Assembles the settings content and keeps its parts in step with the selected tab, the startup
 * mode, the permission state and the interface language. The constructor builds the sidebar and
 * the empty detail panel, fills the latter with all panes, and only then selects a tab, since
 * selection touches all of them. selectTab() is the one place that changes the current tab: it
 * cleans up after the old one, shows the new pane and recomputes permission polling. The panes'
 * permission results flow back through a signal to the bottom button.
 */
#include "Settings/SettingsView.h"

#include "Settings/AboutPane.h"
#include "Settings/ActionButton.h"
#include "Settings/CapturePane.h"
#include "Settings/FilesPane.h"
#include "Settings/GeneralPane.h"
#include "Settings/GradientPanel.h"
#include "Settings/HistoryPane.h"
#include "Settings/OCRSettingsPane.h"
#include "Settings/LocalizedTexts.h"
#include "Settings/PermissionsPane.h"
#include "Settings/RecordingPane.h"
#include "Settings/SettingsStyle.h"
#include "Settings/ShortcutsPane.h"
#include "Settings/SidebarSeparatorView.h"
#include "Settings/TabButton.h"
#include "Settings/ToolbarSettingsPane.h"
#include "Settings/TranslationSettingsPane.h"
#include "Settings/UploadSettingsPane.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QString kPowerGlyph = QStringLiteral("\u238B");

// Scroll areas and what they hold draw nothing: the panels show through.
QScrollArea* makeScrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The held widget follows the viewport's width, so wrapping texts wrap to it; with the
    // horizontal bar off, wider content could not be scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 2px 1px 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 46); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    return scroll;
}

} // namespace

SettingsView::SettingsView(const SettingsServices& services, bool isStartup, QWidget* parent)
    : QWidget(parent)
    , services_(services)
    , isStartup_(isStartup)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    layout->addWidget(buildSidebar());
    layout->addWidget(buildDetail(), 1);
    // Needs paneContainer_ and paneLayout_ from buildDetail(), and must precede selectTab() and
    // refreshBottomAction(), which use the panes.
    buildPanes();
    selectTab(isStartup_ ? SettingsTab::permissions : SettingsTab::general);
    refreshBottomAction();
    // The callback captures this, so the token is a member and does not outlive the view.
    languageObserver_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::languageDidChange, [this] { updateLocalization(); });
}

SettingsView::~SettingsView()
{
    // The panes are still alive here: Qt deletes child widgets later, in the QWidget base
    // destructor.
    cancelShortcutRecordings();
}

void SettingsView::setStartup(bool startup)
{
    // Only polling follows at once; the bottom button keeps its text and state until
    // refreshBottomAction() runs.
    isStartup_ = startup;
    updatePermissionPolling();
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Updated before the polling call, which reads it; hideEvent() keeps the same order.
    shown_ = true;
    updatePermissionPolling();
}

void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    shown_ = false;
    updatePermissionPolling();
}

// The probes run while someone can see their answer: on the Permissions tab,
// and on every tab of the startup dialog, whose Launch button follows them.
void SettingsView::updatePermissionPolling()
{
    if (permissions_) {
        permissions_->setPolling(shown_ && (isStartup_ || selectedTab_ == SettingsTab::permissions));
    }
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.10f, 0.13f, 0.17f));
    gradient.setColorAt(0.5, QColor::fromRgbF(0.08f, 0.10f, 0.14f));
    gradient.setColorAt(1, QColor::fromRgbF(0.11f, 0.10f, 0.10f));
    painter.fillRect(rect(), gradient);
}

QWidget* SettingsView::buildSidebar()
{
    auto* panel = new GradientPanel(GradientPanel::sidebar(), this);
    panel->setFixedWidth(224);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 10);
    column->setSpacing(8);
    sidebarScroll_ = makeScrollArea(panel);
    sidebarScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* buttons = new QVBoxLayout(list);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    for (const SettingsTab tab : SettingsTabs::all) {
        // The separators split the list into groups of three, four and five tabs.
        if (tab == SettingsTab::capture || tab == SettingsTab::upload) {
            buttons->addWidget(new SidebarSeparatorView(9, list));
        }
        auto* button = new TabButton(tab, list);
        connect(button, &TabButton::activated, this, [this](SettingsTab clicked) { selectTab(clicked); });
        // Lets eventFilter() see the pointer enter and leave each tab; the list gets the same
        // filter below.
        button->installEventFilter(this);
        buttons->addWidget(button);
        tabButtons_.push_back(button);
    }
    buttons->addStretch(1);
    sidebarScroll_->setWidget(list);
    // Has to follow setWidget(), which turns the background fill on.
    list->setAutoFillBackground(false);
    list->installEventFilter(this);
    column->addWidget(sidebarScroll_, 1);
    column->addWidget(new SidebarSeparatorView(1, panel));
    launchButton_ = new ActionButton(panel);
    connect(launchButton_, &ActionButton::triggered, this, [this] { launchClicked(); });
    column->addWidget(launchButton_);
    // Scrolling moves the tabs under a still pointer, so the lit tab is worked out again.
    connect(sidebarScroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { refreshTabHover(); });
    return panel;
}

QWidget* SettingsView::buildDetail()
{
    auto* panel = new GradientPanel(GradientPanel::detail(), this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(10);
    detailTitle_ = SettingsStyle::label(QString(), 20, QFont::Bold, SettingsStyle::white(0.96), panel);
    // The title brings its own side margins because the column has none; 22 matches the side inset
    // of wrapPane().
    detailTitle_->setContentsMargins(22, 0, 22, 0);
    column->addWidget(detailTitle_);
    detailScroll_ = makeScrollArea(panel);
    detailScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    paneContainer_ = new QWidget;
    paneLayout_ = new QVBoxLayout(paneContainer_);
    paneLayout_->setContentsMargins(0, 0, 0, 0);
    paneLayout_->setSpacing(0);
    paneLayout_->setAlignment(Qt::AlignTop);
    detailScroll_->setWidget(paneContainer_);
    // After setWidget() for the same reason as in the sidebar.
    paneContainer_->setAutoFillBackground(false);
    column->addWidget(detailScroll_, 1);
    return panel;
}

// Files a pane under two views of it: paneViews_ maps the tab to the wrapper that is shown and
// hidden, while panes_ keeps the pane itself for refreshLocalization(). The wrapper starts hidden,
// and selectTab() reveals the chosen one.
void SettingsView::addPane(SettingsTab tab, SettingsPane* pane)
{
    QWidget* wrapped = SettingsStyle::wrapPane(pane);
    wrapped->setParent(paneContainer_);
    wrapped->hide();
    paneLayout_->addWidget(wrapped);
    paneViews_[tab] = wrapped;
    panes_.push_back(pane);
}

void SettingsView::buildPanes()
{
    general_ = new GeneralPane(services_.loginItem);
    // Forwards through the view's own callback, looked up at each toggle, so the owner can assign
    // onMenuBarToggle after construction or leave it empty.
    general_->onMenuBarToggle = [this](bool on) {
        if (onMenuBarToggle) {
            onMenuBarToggle(on);
        }
    };
    addPane(SettingsTab::general, general_);
    shortcuts_ = new ShortcutsPane(services_.hotkeys);
    addPane(SettingsTab::shortcuts, shortcuts_);
    toolbar_ = new ToolbarSettingsPane(services_.hotkeys);
    addPane(SettingsTab::toolbar, toolbar_);
    capture_ = new CapturePane;
    addPane(SettingsTab::capture, capture_);
    recording_ = new RecordingPane(services_.audioDevices, services_.openSoundSettings);
    addPane(SettingsTab::recording, recording_);
    history_ = new HistoryPane(services_);
    addPane(SettingsTab::history, history_);
    files_ = new FilesPane(services_.workspace);
    // Recording save formats are refreshed whenever the files pane reports its paths; recording_
    // already exists at this point.
    files_->onSavePathsRefreshed = [this] { recording_->refreshRecordingSaveFormatPopup(); };
    addPane(SettingsTab::files, files_);
    upload_ = new UploadSettingsPane;
    addPane(SettingsTab::upload, upload_);
    // This pane and the next have no field of their own and are reached through paneViews_ and
    // panes_.
    addPane(SettingsTab::translation, new TranslationSettingsPane);
    addPane(SettingsTab::ocr, new OCRSettingsPane(services_.openUrl));
    permissions_ = new PermissionsPane(services_);
    connect(permissions_, &PermissionsPane::statusRefreshed, this, [this] {
        // Outside startup the button is Quit and does not depend on permissions.
        if (isStartup_) {
            refreshBottomAction();
        }
    });
    addPane(SettingsTab::permissions, permissions_);
    about_ = new AboutPane(services_);
    addPane(SettingsTab::about, about_);
}

QWidget* SettingsView::paneView(SettingsTab tab) const
{
    const auto found = paneViews_.find(tab);
    return found == paneViews_.end() ? nullptr : found->second;
}

void SettingsView::selectTab(SettingsTab tab)
{
    // The focused widget loses focus while its pane is still the visible one. Focus elsewhere in
    // the window, outside this view, is left alone.
    if (QWidget* focused = window()->focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    // Both clean-ups compare the old tab with the new, so they must run before selectedTab_ is
    // assigned. Selecting the current tab again keeps the upload logs.
    if (selectedTab_ == SettingsTab::upload && tab != SettingsTab::upload) {
        upload_->clearLogs();
    }
    if (selectedTab_ == SettingsTab::toolbar && tab != SettingsTab::toolbar) {
        toolbar_->endShortcutRecordingIfActive();
    }
    selectedTab_ = tab;
    for (TabButton* button : tabButtons_) {
        button->setSelected(button->tab() == tab);
    }
    detailTitle_->setText(SettingsTabs::title(tab));
    if (tab == SettingsTab::recording) {
        // The microphone list is read again each time this tab is selected.
        recording_->refreshMicrophoneDevicePopup();
    }
    for (const auto& [paneTab, view] : paneViews_) {
        view->setVisible(paneTab == tab);
    }
    // The container takes the size of the pane now visible, and the scroll position left by the
    // previous pane is reset.
    paneContainer_->adjustSize();
    detailScroll_->verticalScrollBar()->setValue(0);
    // Reads selectedTab_, so it comes after the assignment.
    updatePermissionPolling();
}

void SettingsView::refreshBottomAction()
{
    if (isStartup_) {
        launchButton_->update(kPowerGlyph, localized("launchApp"), SettingsStyle::systemGreen());
        launchButton_->setEnabled(permissions_->bothGranted());
    } else {
        launchButton_->update(kPowerGlyph, localized("settingsQuit"), SettingsStyle::systemRed());
        // Undoes a disabled state that startup mode may have left behind.
        launchButton_->setEnabled(true);
    }
}

void SettingsView::launchClicked()
{
    if (!isStartup_) {
        confirmQuit();
        return;
    }
    // The grants are checked again at the click: if one is missing, the user is taken to the
    // Permissions tab and its status is refreshed instead of launching.
    if (!permissions_->bothGranted()) {
        selectTab(SettingsTab::permissions);
        permissions_->refreshPermissionStatus();
        return;
    }
    if (onLaunch) {
        onLaunch();
    }
}

void SettingsView::confirmQuit()
{
    // One confirmation at a time: further clicks do nothing while the box exists. The QPointer
    // turns null by itself when the box is deleted on closing.
    if (quitConfirmation_) {
        return;
    }
    auto* alert = new QMessageBox(QMessageBox::Warning, localized("quitConfirmTitle"), localized("quitConfirmMessage"),
        QMessageBox::NoButton, window());
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(localized("quitConfirmMessage"));
    // Replaces the text given to the constructor: the title becomes the main text and the message
    // moves to the informative text under it.
    alert->setText(localized("quitConfirmTitle"));
    QPushButton* quit = alert->addButton(localized("quitConfirmAction"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(localized("quitConfirmCancel"), QMessageBox::RejectRole);
    // Escape and Enter both lead to Cancel, so quitting takes a deliberate choice of the other
    // button.
    alert->setEscapeButton(cancel);
    alert->setDefaultButton(cancel);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    SettingsStyle::applyTo(alert);
    // With this as context, the connection ends if the view is destroyed first. Any outcome other
    // than the quit button leaves the application running.
    connect(alert, &QMessageBox::finished, this, [this, alert, quit] {
        if (alert->clickedButton() == quit && services_.terminate) {
            services_.terminate();
        }
    });
    quitConfirmation_ = alert;
    // Returns at once and makes the box window-modal; the answer arrives through finished().
    alert->open();
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends entering and leaving to the widget that was under the pointer
    // when it last moved: after the list scrolled under a still pointer, that
    // is not the tab now lit. Each crossing puts the light where the pointer is.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        refreshTabHover();
    }
    // The events are only observed, so the buttons and the list still receive them.
    return QWidget::eventFilter(watched, event);
}

void SettingsView::refreshTabHover()
{
    const QPoint cursor = QCursor::pos();
    // A window over this one (the capture overlay, say) has the pointer,
    // whatever tab lies under it.
    const bool overThisWindow = isVisible() && QApplication::topLevelAt(cursor) == window();
    for (TabButton* button : tabButtons_) {
        // Only the part not scrolled out of view counts, in the button's own coordinates. If the
        // top 10 pixels are scrolled away, a pointer at y = 5 does not light the tab.
        const QRect visible = button->visibleRegion().boundingRect();
        button->setHovered(overThisWindow && visible.contains(button->mapFromGlobal(cursor)));
    }
}

void SettingsView::cancelShortcutRecordings()
{
    // A pane pointer is null until buildPanes() has created it.
    if (shortcuts_) {
        shortcuts_->cancelShortcutRecordings();
    }
    if (toolbar_) {
        toolbar_->endShortcutRecordingIfActive();
    }
}

void SettingsView::closePermissionGuide()
{
    permissions_->closeGuide();
}

void SettingsView::updateLocalization()
{
    // Each pane re-reads its own texts; the view then renews the ones it set itself. The selected
    // tab stays as it is.
    for (SettingsPane* pane : panes_) {
        pane->refreshLocalization();
    }
    refreshBottomAction();
    for (TabButton* button : tabButtons_) {
        button->setTitle(SettingsTabs::title(button->tab()));
    }
    detailTitle_->setText(SettingsTabs::title(selectedTab_));
}
