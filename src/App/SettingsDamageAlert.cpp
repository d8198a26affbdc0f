#include "App/SettingsDamageAlert.h"

#include "Platform/MainThread.h"
#include "UI/AlertText.h"
#include "Utilities/Localizer.h"

#include <QMessageBox>

namespace SettingsDamageAlert {

namespace {

void show(const UserDefaults::Damage& damage, QObject* context)
{
    qWarning(
        "vistel: the settings file %s cannot be read (%s)", qUtf8Printable(damage.path), qUtf8Printable(damage.detail));
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("vistel"),
        Localizer::string(QStringLiteral("settingsDamagedTitle")), QMessageBox::Ok);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Nothing waits for it: captures go on around it.
    alert->setWindowModality(Qt::NonModal);
    alert->setTextFormat(Qt::PlainText);
    AlertText::setPlainInformativeText(*alert, body(damage));
    QObject::connect(context, &QObject::destroyed, alert, &QObject::deleteLater);
    alert->show();
    alert->raise();
}

} // namespace

QString body(const UserDefaults::Damage& damage)
{
    if (!damage.setAsidePath.isEmpty()) {
        return Localizer::string(QStringLiteral("settingsSetAsideBody"))
            .arg(damage.path, damage.detail, damage.setAsidePath);
    }
    return Localizer::string(QStringLiteral("settingsDamagedBody")).arg(damage.path, damage.detail);
}

void watch(UserDefaults& defaults, QObject* context)
{
    const MainThread::Delivery delivery(context);
    defaults.setDamageHandler([delivery, context](const UserDefaults::Damage& damage) {
        delivery.post([damage, context] { show(damage, context); });
    });
}

} // namespace SettingsDamageAlert
