/*
 * Builds one card for the cache switches and limits and one for how the history panel is shown,
 * and asks before a change that would delete entries. Defaults holds the settings: handlers write
 * there, and the update methods read them back into values, colours and enabled states. Both
 * limits run through the same code by way of Limit records, which join the setting's functions to
 * its widgets. The mode card depends on the cache switches, so storing a switch refreshes both
 * cards. Questions do not block, so the rest of a change runs in callbacks once the user has
 * answered.
 */
#include "Settings/HistoryPane.h"

#include "Settings/HistoryPanelModeOptionView.h"
#include "Settings/HistoryPanelModePreviewView.h"
#include "Settings/SettingsStyle.h"
#include "Settings/SettingsSwitch.h"
#include "Settings/SettingsTickSlider.h"
#include "Utilities/Defaults.h"
#include "Utilities/DisplayCapabilities.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

using Mode = Defaults::HistoryPanelDisplayMode;

HistoryPane::HistoryPane(const SettingsServices& services, QWidget* parent)
    : SettingsPane(parent)
    , services_(services)
{
    buildCacheCard();
    buildModeCard();
    // Notch support is asked for again whenever a screen comes or goes, so the notch option and
    // its trigger follow the screens while the pane is open.
    const auto screensChanged = [this] { updateHistoryPanelModeControlsEnabled(); };
    connect(qApp, &QGuiApplication::screenAdded, this, screensChanged);
    connect(qApp, &QGuiApplication::screenRemoved, this, screensChanged);
}

void HistoryPane::buildCacheCard()
{
    QVBoxLayout* card = addCard({ 14, 4, 14, 14 }, 10);
    historyCache_ = makeToggleRow("historyCacheToggleLabel", "historyCacheToggleHint", Defaults::historyCacheEnabled());
    card->addWidget(historyCache_.row);
    historyCacheTitle_ = rowTitle("historyCacheLabel");
    historyCacheValue_ = SettingsStyle::valueLabel(this);
    card->addLayout(makeValueRow(historyCacheTitle_, historyCacheValue_));
    historyCacheSlider_
        = new SettingsTickSlider({ 10, 200, 10, 20 }, Defaults::historyCacheLimit(), SettingsStyle::accentBlue(), this);
    card->addWidget(historyCacheSlider_);
    addDivider(card);
    clipboardTextCache_ = makeToggleRow(
        "clipboardTextCacheToggleLabel", "clipboardTextCacheToggleHint", Defaults::clipboardTextCacheEnabled());
    card->addWidget(clipboardTextCache_.row);
    clipboardTextTitle_ = rowTitle("clipboardTextHistoryLimitLabel");
    clipboardTextValue_ = SettingsStyle::valueLabel(this);
    card->addLayout(makeValueRow(clipboardTextTitle_, clipboardTextValue_));
    clipboardTextSlider_ = new SettingsTickSlider(
        { 50, 500, 50, 10 }, Defaults::clipboardTextHistoryLimit(), SettingsStyle::accentBlue(), this);
    card->addWidget(clipboardTextSlider_);

    // The records copy the widget pointers, so they are filled after the sliders and labels exist.
    // The lambdas capture nothing, which lets them convert to the plain function pointers that
    // Limit holds.
    captureLimit_ = { Defaults::historyCacheEnabled, Defaults::historyCacheLimit, Defaults::setHistoryCacheLimit,
        [](const HistoryCounts& c) { return c.captures; }, historyCacheSlider_, historyCacheValue_,
        historyCacheTitle_ };
    textLimit_ = { Defaults::clipboardTextCacheEnabled, Defaults::clipboardTextHistoryLimit,
        Defaults::setClipboardTextHistoryLimit, [](const HistoryCounts& c) { return c.clipboardTexts; },
        clipboardTextSlider_, clipboardTextValue_, clipboardTextTitle_ };
    showLimit(captureLimit_);
    showLimit(textLimit_);

    // The value follows the knob; the setting is written when it is let go.
    for (const Limit* limit : { &captureLimit_, &textLimit_ }) {
        // The lambdas keep a pointer to the Limit, which works because both records are members of
        // the pane and outlast this loop. Rounding makes a knob at 119.6 show as 120, the same
        // number limitCommitted would store.
        connect(limit->slider, &SettingsTickSlider::changed, this,
            [limit] { limit->value->setText(QString::number(int(std::round(limit->slider->value())))); });
        connect(limit->slider, &SettingsTickSlider::committed, this, [this, limit] { limitCommitted(*limit); });
    }
    connect(
        historyCache_.toggle, &QAbstractButton::toggled, this, [this](bool on) { cacheToggled(historyCache_, on); });
    connect(clipboardTextCache_.toggle, &QAbstractButton::toggled, this,
        [this](bool on) { cacheToggled(clipboardTextCache_, on); });
    updateHistoryCacheControlsEnabled();
}

void HistoryPane::buildModeCard()
{
    QVBoxLayout* card = addCard({ 16, 14, 16, 16 }, 14);
    modeTitle_ = rowTitle("historyPanelDisplayModeLabel");
    card->addWidget(modeTitle_);
    modeHint_ = hint("historyPanelDisplayModeHint");
    card->addWidget(modeHint_);
    preview_ = new HistoryPanelModePreviewView(Defaults::historyPanelDisplayMode(), this);
    card->addWidget(preview_);
    auto* options = new QHBoxLayout;
    options->setSpacing(12);
    dialogOption_ = new HistoryPanelModeOptionView(Mode::dialog, this);
    notchOption_ = new HistoryPanelModeOptionView(Mode::notch, this);
    texts().text(dialogOption_->titleLabel(), QStringLiteral("historyPanelDialogMode"));
    texts().text(dialogOption_->subtitleLabel(), QStringLiteral("historyPanelDialogModeHint"));
    texts().text(notchOption_->titleLabel(), QStringLiteral("historyPanelNotchMode"));
    texts().text(notchOption_->subtitleLabel(), QStringLiteral("historyPanelNotchModeHint"));
    options->addWidget(dialogOption_, 1);
    options->addWidget(notchOption_, 1);
    card->addLayout(options);
    for (HistoryPanelModeOptionView* option : { dialogOption_, notchOption_ }) {
        connect(option, &HistoryPanelModeOptionView::activated, this, [this, option] { optionClicked(option); });
    }
    triggerRow_ = new QWidget(this);
    auto* trigger = new QHBoxLayout(triggerRow_);
    trigger->setContentsMargins(0, 0, 0, 0);
    trigger->setSpacing(10);
    triggerLabel_ = rowTitle("historyNotchTriggerLabel");
    trigger->addWidget(triggerLabel_);
    trigger->addStretch(1);
    triggerPopup_ = makePopup(0);
    // setItemText changes only items that exist, so two empty ones are added first. Renaming them
    // in place also keeps the selection when the texts are set again. Index 0 is hover and 1 is
    // click, here, in the handler below and in updateHistoryPanelModeControlsEnabled.
    triggerPopup_->addItems({ QString(), QString() });
    texts().custom(triggerPopup_, [this] {
        triggerPopup_->setItemText(0, localized("historyNotchTriggerHover"));
        triggerPopup_->setItemText(1, localized("historyNotchTriggerClick"));
        triggerPopup_->setAccessibleName(localized("historyNotchTriggerLabel"));
    });
    trigger->addWidget(triggerPopup_);
    card->addWidget(triggerRow_);
    connect(triggerPopup_, &QComboBox::activated, this, [](int index) {
        if (index == 0 || index == 1) {
            Defaults::setHistoryNotchTriggerMode(
                index == 0 ? Defaults::HistoryNotchTriggerMode::hover : Defaults::HistoryNotchTriggerMode::click);
        }
    });
    // Comes last because it touches the preview, the options, the trigger row and the labels,
    // which must all exist by then.
    updateHistoryPanelModeControlsEnabled();
}

// Without the service the result is a default HistoryCounts, which looks like an empty history. A
// caller that must tell empty from unknown has to test the service itself, as cacheToggled does.
HistoryCounts HistoryPane::counts() const
{
    return services_.historyCounts ? services_.historyCounts() : HistoryCounts {};
}

// The QPointer turns null once the box is deleted. The visibility test covers the time between
// closing and that deletion, when the pointer is still set.
QMessageBox* HistoryPane::pendingConfirmation() const
{
    return confirmation_ && confirmation_->isVisible() ? confirmation_.data() : nullptr;
}

// Returns as soon as the box is open. The callbacks run later, from finished, so whatever they
// capture must outlive the caller.
void HistoryPane::confirm(
    const char* titleKey, const QString& message, std::function<void()> confirmed, std::function<void()> declined)
{
    // An earlier question that is still open is rejected first, which runs its declined callback.
    // Its control is back at the stored value before the new question appears.
    if (confirmation_) {
        confirmation_->reject();
    }
    auto* alert
        = new QMessageBox(QMessageBox::Warning, localized(titleKey), localized(titleKey), QMessageBox::NoButton, this);
    alert->setTextFormat(Qt::PlainText);
    alert->setInformativeText(message);
    QPushButton* remove = alert->addButton(localized("historyDeleteConfirm"), QMessageBox::DestructiveRole);
    QPushButton* keep = alert->addButton(localized("historyDeleteCancel"), QMessageBox::RejectRole);
    // Return and Escape both lead to the button that keeps the entries, unless the user moves the
    // focus.
    alert->setDefaultButton(keep);
    alert->setEscapeButton(keep);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    SettingsStyle::applyTo(alert);
    // Only a click on the remove button confirms. Escape, closing the box and the reject() above
    // all count as declined.
    connect(alert, &QMessageBox::finished, this, [alert, remove, confirmed, declined] {
        if (alert->clickedButton() == remove) {
            confirmed();
        } else {
            declined();
        }
    });
    confirmation_ = alert;
    alert->open();
}

// The switch has already flipped on screen when this runs, but the setting has not been written.
// It is stored at once or after a yes; a no turns the switch back on.
void HistoryPane::cacheToggled(const ToggleRow& row, bool on)
{
    // The rows are told apart by address, so callers must pass the member itself; a copy of
    // historyCache_ would be taken for the text cache.
    const bool captures = &row == &historyCache_;
    const auto store = [this, captures, on] {
        if (captures) {
            Defaults::setHistoryCacheEnabled(on);
        } else {
            Defaults::setClipboardTextCacheEnabled(on);
        }
        // Switching a cache off can leave the history unavailable, so the mode card is checked as
        // well as the limits.
        updateHistoryCacheControlsEnabled();
        updateHistoryPanelModeControlsEnabled();
    };
    const HistoryCounts now = counts();
    // Switching off with 12 entries asks, and with a counted 0 it stores at once. Without the
    // counting service the 0 means unknown, so it asks then too.
    const int kept = captures ? now.captures : now.clipboardTexts;
    // Switching a cache off deletes what it kept: ask when there is something.
    if (on || (services_.historyCounts && kept == 0)) {
        store();
        return;
    }
    SettingsSwitch* toggle = row.toggle;
    confirm(captures ? "historyCacheOffTitle" : "clipboardTextCacheOffTitle",
        localized(captures ? "historyCacheOffMessage" : "clipboardTextCacheOffMessage"), store, [toggle] {
            // Only switching off leads to a question, so the earlier state was on. Blocking
            // signals keeps this from emitting toggled and storing the setting again.
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(true);
        });
}

// Sets slider and label from the stored limit, which also undoes a knob position that was
// declined.
void HistoryPane::showLimit(const Limit& limit)
{
    limit.slider->setValue(limit.read(), false);
    limit.value->setText(QString::number(limit.read()));
}

void HistoryPane::limitCommitted(const Limit& limit)
{
    // The limit of a cache that is off is not changed: the knob goes back to the stored value.
    if (!limit.enabled()) {
        showLimit(limit);
        return;
    }
    const int wanted = int(std::round(limit.slider->value()));
    // The limit is captured by reference and may be used long after this call, so it must be one
    // of the pane's member records. The wanted number is a copy, so the one in the question is the
    // one written.
    const auto store = [this, &limit, wanted] {
        limit.write(wanted);
        showLimit(limit);
    };
    const int kept = limit.count(counts());
    // A question is needed only when the new limit is below both the stored limit and the number
    // of entries kept. With 100 stored and 60 kept, 80 is written at once, while 40 asks first,
    // naming 60 and then 40 in the message.
    if (wanted >= limit.read() || wanted >= kept) {
        store();
        return;
    }
    confirm("historyLimitLowerTitle", localized("historyLimitLowerMessage").arg(kept).arg(wanted), store,
        [this, &limit] { showLimit(limit); });
}

// Each limit follows its own cache switch, so one can be greyed out while the other stays in use.
void HistoryPane::updateHistoryCacheControlsEnabled()
{
    for (const Limit* limit : { &captureLimit_, &textLimit_ }) {
        const bool enabled = limit->enabled();
        limit->slider->setEnabled(enabled);
        SettingsStyle::setTextColor(limit->title, SettingsStyle::white(enabled ? 0.94 : 0.4));
        SettingsStyle::setTextColor(limit->value, SettingsStyle::white(enabled ? 0.88 : 0.4));
    }
}

// Favourite entries keep the history available when both caches are off. A missing favourites
// service counts as having none.
bool HistoryPane::historyAvailable() const
{
    if (Defaults::historyCacheEnabled() || Defaults::clipboardTextCacheEnabled()) {
        return true;
    }
    return services_.hasFavoriteHistoryEntries && services_.hasFavoriteHistoryEntries();
}

// Derives the state of the mode card from the settings and the displays without writing either. If
// notch is stored but not supported, the notch option stays selected but disabled, and the trigger
// row stays visible with its popup greyed out. The stored mode therefore applies again once a
// suitable display is back.
void HistoryPane::updateHistoryPanelModeControlsEnabled()
{
    const bool available = historyAvailable();
    const bool notchCapable = DisplayCapabilities::supportsHistoryPanelNotch();
    const Mode mode = Defaults::historyPanelDisplayMode();
    preview_->setMode(mode);
    preview_->setEffectEnabled(available);
    dialogOption_->setEnabled(available);
    notchOption_->setEnabled(available && notchCapable);
    dialogOption_->setSelected(mode == Mode::dialog);
    notchOption_->setSelected(mode == Mode::notch);
    const bool triggerEnabled = mode == Mode::notch && available && notchCapable;
    triggerPopup_->setEnabled(triggerEnabled);
    // Setting the index in code does not emit activated, so the trigger setting is not written
    // back.
    triggerPopup_->setCurrentIndex(
        Defaults::historyNotchTriggerMode() == Defaults::HistoryNotchTriggerMode::click ? 1 : 0);
    triggerRow_->setVisible(mode == Mode::notch);
    SettingsStyle::setTextColor(triggerLabel_, SettingsStyle::white(triggerEnabled ? 0.94 : 0.4));
    SettingsStyle::setTextColor(modeTitle_, SettingsStyle::white(available ? 0.94 : 0.4));
    SettingsStyle::setTextColor(modeHint_, SettingsStyle::white(available ? 0.58 : 0.35));
}

void HistoryPane::optionClicked(HistoryPanelModeOptionView* option)
{
    if (!historyAvailable()) {
        return;
    }
    if (option->mode() == Mode::dialog || DisplayCapabilities::supportsHistoryPanelNotch()) {
        Defaults::setHistoryPanelDisplayMode(option->mode());
    }
    // Runs even when the notch was refused, so the options show the stored mode and not the one
    // clicked.
    updateHistoryPanelModeControlsEnabled();
}

void HistoryPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    updateHistoryPanelModeControlsEnabled();
}
