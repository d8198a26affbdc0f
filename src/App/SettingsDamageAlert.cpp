#include "App/SettingsDamageAlert.h"

#include "Platform/MainThread.h"
#include "UI/AlertText.h"
#include "Utilities/Localizer.h"

#include <QMessageBox>
#include <QPointer>

#include <memory>

namespace SettingsDamageAlert {

namespace {

QMessageBox* makeAlert(QObject* context)
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("vistel"), QString(), QMessageBox::Ok);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Nothing waits for it: captures go on around it. It takes no keyboard
    // either: damage may be found in the middle of a double tap of Ctrl, or
    // while the user types elsewhere.
    alert->setWindowModality(Qt::NonModal);
    alert->setAttribute(Qt::WA_ShowWithoutActivating);
    alert->setTextFormat(Qt::PlainText);
    QObject::connect(context, &QObject::destroyed, alert, &QObject::deleteLater);
    return alert;
}

// One alert at a time: damage found while one is up (a file that a sync tool
// keeps breaking and mending) updates it.
void show(const UserDefaults::Damage& damage, QObject* context, QPointer<QMessageBox>& current)
{
    if (damage.entry.isEmpty()) {
        qWarning("vistel: the settings file %s cannot be read (%s)", qUtf8Printable(damage.path),
            qUtf8Printable(damage.detail));
    } else {
        qWarning("vistel: the setting %s in %s cannot be read (%s)", qUtf8Printable(damage.entry),
            qUtf8Printable(damage.path), qUtf8Printable(damage.detail));
    }
    if (!current) {
        current = makeAlert(context);
    }
    current->setText(Localizer::string(damage.entry.isEmpty() ? QStringLiteral("settingsDamagedTitle")
                                                              : QStringLiteral("settingsEntryUnreadableTitle")));
    AlertText::setPlainInformativeText(*current, body(damage));
    current->show();
    current->raise();
}

} // namespace

QString body(const UserDefaults::Damage& damage)
{
    if (!damage.setAsidePath.isEmpty()) {
        return Localizer::string(QStringLiteral("settingsSetAsideBody"))
            .arg(damage.path, damage.detail, damage.setAsidePath);
    }
    if (!damage.entry.isEmpty()) {
        return Localizer::string(QStringLiteral("settingsEntryUnreadableBody"))
            .arg(damage.path, damage.entry, damage.detail);
    }
    return Localizer::string(QStringLiteral("settingsDamagedBody")).arg(damage.path, damage.detail);
}

void watch(UserDefaults& defaults, QObject* context)
{
    const MainThread::Delivery delivery(context);
    auto current = std::make_shared<QPointer<QMessageBox>>();
    defaults.setDamageHandler([delivery, context, current](const UserDefaults::Damage& damage) {
        delivery.post([damage, context, current] { show(damage, context, *current); });
    });
}

} // namespace SettingsDamageAlert
