/*
 * Shows the permission states and the launch-at-login switch, in one of two modes. In startup mode
 * it offers the launch button and closing it quits the program; in settings mode the button is
 * hidden and closing is harmless. showAs() sets the mode and fills in the texts through refresh(),
 * since the constructor leaves the status labels empty. Code that closes the dialog while the
 * program should go on must first switch to settings mode.
 */
#include "App/StartupDialog.h"

#include "Platform/LoginItem.h"
#include "Platform/Permissions.h"
#include "Utilities/LaunchAtLogin.h"
#include "Utilities/Localizer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char* key)
{
    return Localizer::string(QLatin1String(key));
}

QString statusLine(const char* key, bool granted)
{
    return (granted ? QStringLiteral("\u2713 ") : QStringLiteral("\u2717 ")) + text(key);
}

} // namespace

StartupDialog::StartupDialog(Permissions& permissions, LoginItem& loginItem, std::function<void()> onLaunch)
    : permissions_(permissions)
    , loginItem_(loginItem)
    , onLaunch_(std::move(onLaunch))
    , accessibility_(new QLabel(this))
    , screenCapture_(new QLabel(this))
    , explanation_(new QLabel(this))
    , launchAtLogin_(new QCheckBox(text("launchAtLogin"), this))
    , launch_(new QPushButton(text("launchButton"), this))
{
    setWindowTitle(QStringLiteral("vistel"));
    for (QLabel* label : { accessibility_, screenCapture_, explanation_ }) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(text("permissionsTitle"), this);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(accessibility_);
    layout->addWidget(screenCapture_);
    layout->addWidget(explanation_);
    layout->addWidget(launchAtLogin_);
    layout->addWidget(launch_, 0, Qt::AlignRight);
    connect(launchAtLogin_, &QCheckBox::toggled, this, [this](bool enabled) {
        LaunchAtLogin::setEnabled(enabled, loginItem_);
        // Reads the login item's status back, so the box shows what really took effect: if
        // enabling failed, it is unticked again.
        refresh();
    });
    connect(launch_, &QPushButton::clicked, this, [this] {
        // Asked again at the click, because the button's enabled state dates from the last refresh
        // and a permission may have gone since.
        if (!permissions_.accessibilityGranted() || !permissions_.screenCaptureGranted()) {
            return;
        }
        // Set before close(), because closeEvent() would otherwise quit the program just as it is
        // being launched.
        mode_ = Mode::settings;
        close();
        if (onLaunch_) {
            onLaunch_();
        }
    });
    setMinimumWidth(460);
}

void StartupDialog::refresh()
{
    accessibility_->setText(statusLine("permissionAccessibility", permissions_.accessibilityGranted()));
    screenCapture_->setText(statusLine("permissionScreenCapture", permissions_.screenCaptureGranted()));
    QStringList reasons;
    for (const QString& key : permissions_.explanationKeys()) {
        reasons << Localizer::string(key);
    }
    explanation_->setText(reasons.join(QLatin1Char('\n')));
    explanation_->setVisible(!reasons.isEmpty());
    // Without it, setChecked would emit toggled when the state differs, writing the login item and
    // calling refresh() again from within itself.
    const QSignalBlocker blocker(launchAtLogin_);
    launchAtLogin_->setChecked(loginItem_.status() == LoginItem::Status::enabled);
    launch_->setVisible(mode_ == Mode::startup);
    launch_->setEnabled(permissions_.accessibilityGranted() && permissions_.screenCaptureGranted());
}

void StartupDialog::showAs(Mode mode)
{
    // Comes before refresh(), which shows or hides the launch button by the mode.
    mode_ = mode;
    refresh();
    show();
    raise();
    activateWindow();
}

// Does nothing in settings mode. In startup mode it closes the dialog without quitting and without
// calling onLaunch_, so starting the program is left to the caller.
void StartupDialog::dismissForExternalOpen()
{
    if (mode_ != Mode::startup) {
        return;
    }
    mode_ = Mode::settings;
    close();
}

void StartupDialog::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (mode_ == Mode::startup) {
        // The program has not started: closing its startup dialog ends it.
        QCoreApplication::quit();
    }
}
