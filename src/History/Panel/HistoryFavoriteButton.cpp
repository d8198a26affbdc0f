/*
 * Paints a round star button whose look, tooltip and accessible name all follow one flag, which
 * setFavorite changes.
 */
#include "History/Panel/HistoryFavoriteButton.h"

#include "History/Panel/HistoryPanelSymbol.h"
#include "UI/AccentGreen.h"
#include "Utilities/Localizer.h"

#include <QPainter>

HistoryFavoriteButton::HistoryFavoriteButton(QWidget* parent)
    : HistoryPanelControl(parent)
{
    resize(18, 18);
    // Going through the setter gives the button its first label as well as its state.
    setFavorite(false);
}

void HistoryFavoriteButton::setFavorite(bool favorite)
{
    isFavorite_ = favorite;
    const QString label = Localizer::string(
        favorite ? QStringLiteral("historyPanelUnfavorite") : QStringLiteral("historyPanelFavorite"));
    setToolTip(label);
    setAccessibleName(label);
    update();
}

void HistoryFavoriteButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.46f));
    const QRectF r = rect();
    // At 18 by 18 the radius is 9, a full circle; the 3 pixel inset leaves the star 12 by 12.
    painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    QColor tint = isFavorite_ ? accentGreen() : QColor(Qt::white);
    tint.setAlphaF(isFavorite_ ? 0.98f : 0.88f);
    HistoryPanelSymbol::draw(
        painter, isFavorite_ ? QStringLiteral("star.fill") : QStringLiteral("star"), r.adjusted(3, 3, -3, -3), tint);
}
