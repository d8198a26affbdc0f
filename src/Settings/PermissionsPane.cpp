/*
 * Shows three permission rows whose badges follow the answers of a PermissionMonitor. An answer
 * arrives through updated(), which runs showStatus() and then emits statusRefreshed(), so
 * listeners find the badges already up to date. Clicking one of the first two rows opens the guide
 * panel with the last known explanations and asks for a new probe; the microphone row calls a
 * service instead. The pane keeps no copy of the answer: state(), hasAnswer() and
 * microphoneGranted() read it from the monitor.
 */
#include "Settings/PermissionsPane.h"

#include "Platform/DisplaySession.h"
#include "Settings/HoverButton.h"
#include "Settings/PermissionGuidePanel.h"
#include "Settings/PermissionMonitor.h"
#include "Settings/SettingsStyle.h"
#include "Settings/StatusBadge.h"
#include "Utilities/Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PermissionsPane::PermissionsPane(const SettingsServices& services, QWidget* parent)
    : SettingsPane(parent)
    , services_(services)
    , monitor_(new PermissionMonitor(
          services.probePermissions, services.audioDevices, services.permissionRefreshInterval, this))
{
    // Under XWayland both hold only for X11 windows: the rows say so instead
    // of a plain "Granted".
    const bool xwayland = DisplaySession::current() == DisplaySession::Kind::xwayland;
    QVBoxLayout* card = addCard({ 0, 4, 0, 4 }, 0);
    accessibilityRow_ = makePermissionRow("accessibilityPermission",
        xwayland ? "accessibilityDescriptionXWayland" : "accessibilityDescription", &accessibilityBadge_);
    card->addWidget(accessibilityRow_);
    addDivider(card);
    screenRecordingRow_ = makePermissionRow("screenRecordingPermission",
        xwayland ? "screenRecordingDescriptionXWayland" : "screenRecordingDescription", &screenRecordingBadge_);
    if (xwayland) {
        // The badges are created inside makePermissionRow(), so their limitation can be set only
        // after both rows are made.
        accessibilityBadge_->setLimitation(QStringLiteral("permissionXWaylandInput"));
        screenRecordingBadge_->setLimitation(QStringLiteral("permissionXWaylandCapture"));
    }
    card->addWidget(screenRecordingRow_);
    addDivider(card);
    microphoneRow_ = makePermissionRow("microphonePermission", "microphoneDescription", &microphoneBadge_);
    card->addWidget(microphoneRow_);
    explanation_ = SettingsStyle::label(QString(), 12, QFont::Normal, SettingsStyle::warningColor(), this);
    explanation_->setWordWrap(true);
    stack()->addWidget(explanation_);

    connect(accessibilityRow_, &QAbstractButton::clicked, this, [this] { startPermissionFlow(accessibilityRow_); });
    connect(screenRecordingRow_, &QAbstractButton::clicked, this, [this] { startPermissionFlow(screenRecordingRow_); });
    connect(microphoneRow_, &QAbstractButton::clicked, this, [this] { openMicrophoneSettings(); });

    connect(monitor_, &PermissionMonitor::updated, this, [this] {
        showStatus();
        Q_EMIT statusRefreshed();
    });
    // One probe runs without any polling, so the badges get a first answer even if setPolling() is
    // not called.
    refreshPermissionStatus();
}

PermissionsPane::~PermissionsPane() = default;

// Builds one clickable row: title and badge on a line, the description below and an arrow at the
// right. The badge is handed back through the pointer argument, which must not be null; the caller
// connects the click.
HoverButton* PermissionsPane::makePermissionRow(const char* nameKey, const char* descriptionKey, StatusBadge** badge)
{
    auto* row = new HoverButton(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    nameRow->addWidget(rowTitle(nameKey));
    *badge = new StatusBadge(row);
    nameRow->addWidget(*badge);
    nameRow->addStretch(1);
    column->addLayout(nameRow);
    column->addWidget(hint(descriptionKey));
    layout->addLayout(column, 1);
    QLabel* chevron
        = SettingsStyle::label(QStringLiteral("\u203A"), 18, QFont::Normal, SettingsStyle::white(0.32), row);
    layout->addWidget(chevron, 0, Qt::AlignVCenter);
    // The labels were made before the row took them: keep clicks on the row.
    for (QWidget* child : row->findChildren<QWidget*>()) {
        // Without this a press on a label or the badge could end there and the row would miss its
        // click.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return row;
}

const PermissionState& PermissionsPane::state() const
{
    return monitor_->latest().state;
}

bool PermissionsPane::hasAnswer() const
{
    return monitor_->hasAnswered();
}

bool PermissionsPane::microphoneGranted() const
{
    return monitor_->latest().microphone;
}

void PermissionsPane::refreshPermissionStatus(std::function<void()> then)
{
    monitor_->refresh(std::move(then));
}

void PermissionsPane::setPolling(bool polling)
{
    monitor_->setPolling(polling);
}

bool PermissionsPane::isPolling() const
{
    return monitor_->isPolling();
}

// Translates the keys on each call, so the lines follow a change of language without a new probe.
QStringList PermissionsPane::explanationLines() const
{
    QStringList lines;
    for (const QString& key : state().explanationKeys) {
        lines << Localizer::string(key);
    }
    return lines;
}

// Brings the badges, the warning text and an open guide in line with the last answer. It also runs
// on a language change, possibly before any answer; the badges then get false from the default
// snapshot.
void PermissionsPane::showStatus()
{
    accessibilityBadge_->setGranted(state().accessibility);
    screenRecordingBadge_->setGranted(state().screenCapture);
    microphoneBadge_->setGranted(microphoneGranted());
    const QStringList lines = explanationLines();
    explanation_->setText(lines.join(QLatin1Char('\n')));
    explanation_->setVisible(!lines.isEmpty());
    // A guide the user has closed is left closed; present() fills it anew at the next click.
    if (guide_ && guide_->isVisible()) {
        guide_->showLines(lines);
    }
}

void PermissionsPane::startPermissionFlow(QWidget* source)
{
    // Made at the first click and kept for later ones. The QPointer turns null if the window
    // deletes the panel, and a new one is then made.
    if (!guide_) {
        guide_ = new PermissionGuidePanel(window());
    }
    // The guide works in global coordinates, so the row's top left corner is mapped and joined
    // with its size.
    const QRect rect = source->window() ? QRect(source->mapToGlobal(QPoint(0, 0)), source->size()) : QRect();
    // The last answer now; the guide follows the new one when it comes.
    guide_->present(explanationLines(), rect);
    refreshPermissionStatus();
}

void PermissionsPane::openMicrophoneSettings()
{
    // With a microphone available there is nothing to set up, so the click does nothing.
    if (microphoneGranted()) {
        return;
    }
    if (services_.openSoundSettings) {
        services_.openSoundSettings();
    }
}

void PermissionsPane::closeGuide()
{
    if (guide_) {
        guide_->close();
    }
}

// The explanations are joined from translated strings, so showStatus() has to build them again
// after the base class has done its part.
void PermissionsPane::refreshLocalization()
{
    SettingsPane::refreshLocalization();
    showStatus();
}
