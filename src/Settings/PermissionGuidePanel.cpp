/*
 * A tool window that shows a title above a wrapped text and places itself beside a given
 * rectangle. present() fills the text first, because showLines() resizes the panel to it and the
 * placement needs the final size. showLines() alone swaps the text where the panel stands.
 */
#include "Settings/PermissionGuidePanel.h"

#include "Settings/LocalizedTexts.h"
#include "Settings/SettingsStyle.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

PermissionGuidePanel::PermissionGuidePanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
    , title_(SettingsStyle::primaryLabel(QString(), this))
    , body_(SettingsStyle::label(QString(), 12, QFont::Normal, SettingsStyle::white(0.82), this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    body_->setWordWrap(true);
    body_->setFixedWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(title_);
    layout->addWidget(body_);
    SettingsStyle::applyTo(this);
}

void PermissionGuidePanel::present(const QStringList& lines, const QRect& source)
{
    showLines(lines);
    QPoint position = source.isValid() ? QPoint(source.right() + 12, source.top()) : pos();
    if (const QScreen* screen = QGuiApplication::screenAt(source.center())) {
        const QRect area = screen->availableGeometry();
        // With an area whose right edge is at 1919 and a panel 352 wide, x is at most 1567.
        position.setX(std::min(position.x(), area.right() - width()));
        // The inner max keeps the upper bound from dropping below the lower one, which std::clamp
        // does not allow, when the panel is taller than the area.
        position.setY(std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(position);
    show();
    raise();
}

void PermissionGuidePanel::showLines(const QStringList& lines)
{
    setWindowTitle(localized("permissionGuideTitle"));
    title_->setText(localized("permissionGuideTitle"));
    body_->setText(lines.isEmpty() ? localized("permissionGuideAllGranted") : lines.join(QStringLiteral("\n\n")));
    adjustSize();
}

QString PermissionGuidePanel::message() const
{
    return body_->text();
}
