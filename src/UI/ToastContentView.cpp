/*
 * Splits a message into lines once, in the constructor, and paints them centred on a pill.
 * ToastWindow sizes itself with the same static lines() and font(), so both must keep giving the
 * layout that is painted.
 */
#include "UI/ToastContentView.h"

#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

ToastContentView::ToastContentView(const QString& message, double maxTextWidth, QWidget* parent)
    : QWidget(parent)
    , message_(message)
    , lines_(lines(message, maxTextWidth))
{
}

QFont ToastContentView::font()
{
    return ChromeText::systemFont(12, QFont::Medium);
}

QStringList ToastContentView::lines(const QString& message, double maxTextWidth)
{
    if (ChromeText::measure(message, font()).width() <= maxTextWidth) {
        return { message };
    }
    QString flat = message;
    flat.replace(u'\n', u' ');
    QTextLayout layout(flat, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(maxTextWidth);
        // The last allowed line takes all the remaining text, not just what the layout fitted on
        // it, so the ellipsis appears only when that rest is too wide.
        if (lines.size() == maxLines - 1) {
            const QFontMetricsF metrics(font());
            lines << metrics.elidedText(flat.mid(line.textStart()), Qt::ElideRight, maxTextWidth);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void ToastContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    AdaptiveChrome::paintLabelPill(painter, *this, 8);
    // Several lines leave 8 points free above and below: at a height of 61, three lines get (61 -
    // 16) / 3 = 15 each. A single line takes the full height.
    const double lineHeight = (height() - (lines_.size() > 1 ? 16.0 : 0.0)) / lines_.size();
    const double top = lines_.size() > 1 ? 8.0 : 0.0;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QRectF line(0, top + i * lineHeight, width(), lineHeight);
        ChromeText::drawLine(painter, line, lines_.at(i), font(), Qt::AlignHCenter, Qt::ElideRight);
    }
}
