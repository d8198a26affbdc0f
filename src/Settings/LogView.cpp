/*
 * Shows log lines in a read-only text view laid over a dark rounded box. append writes a grey time
 * stamp and then the message in the colour of its level, straight into the view's document, and
 * scrolls to it. paintEvent draws only the box, so the text view has to stay transparent.
 */
#include "Settings/LogView.h"

#include "Settings/SettingsStyle.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>
#include <QVBoxLayout>

namespace {

QColor messageColor(LogView::Level level)
{
    switch (level) {
    case LogView::Level::success:
        return SettingsStyle::systemGreen();
    case LogView::Level::error:
        return SettingsStyle::systemOrange();
    case LogView::Level::info:
        break;
    }
    return SettingsStyle::white(0.78);
}

} // namespace

LogView::LogView(QWidget* parent)
    : QWidget(parent)
    , textView_(new QTextEdit(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 4, 6);
    layout->addWidget(textView_);
    textView_->setReadOnly(true);
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView_->setAcceptRichText(false);
    textView_->setFrameShape(QFrame::NoFrame);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport would otherwise fill itself and hide the box painted behind it.
    textView_->viewport()->setAutoFillBackground(false);
    textView_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    textView_->document()->setDocumentMargin(0);
    setFixedHeight(120);
}

void LogView::append(Level level, const QString& message)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    QTextCharFormat format;
    format.setFont(font);
    // A separate cursor writes at the end, so text the user has selected is not replaced by the
    // new line.
    QTextCursor cursor(textView_->document());
    cursor.movePosition(QTextCursor::End);
    QString prefix = u'[' + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("] ");
    // The line break goes before each line but the first, so the log never ends in an empty line.
    if (!textView_->document()->isEmpty()) {
        prefix.prepend(u'\n');
    }
    format.setForeground(SettingsStyle::white(0.45));
    cursor.insertText(prefix, format);
    // Text from servers is inserted as text, never as markup, and kept short.
    QString shown = message;
    // A message of exactly 2400 UTF-16 units stays whole. One of 2401 is cut to 2400 and gets an
    // ellipsis.
    if (shown.size() > maxMessageLength) {
        shown = shown.left(maxMessageLength) + QChar(0x2026);
    }
    format.setForeground(messageColor(level));
    cursor.insertText(shown, format);
    // Read after the insertion, when the range includes the new line. This also brings a user who
    // had scrolled up back to the end.
    textView_->verticalScrollBar()->setValue(textView_->verticalScrollBar()->maximum());
}

void LogView::clear()
{
    textView_->clear();
}

QString LogView::plainText() const
{
    return textView_->toPlainText();
}

void LogView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.28f));
    painter.setPen(QPen(SettingsStyle::white(0.06), 1));
    painter.drawPath(path);
}
