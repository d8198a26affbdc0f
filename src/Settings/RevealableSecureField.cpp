/*
 * Keeps two line edits in step and shows one at a time, so revealing a secret swaps widgets and
 * carries the focus across. Edits by the user are mirrored through signals, while changes from
 * code go through setText, which writes both.
 */
#include "Settings/RevealableSecureField.h"

#include "Settings/PasteableTextField.h"
#include "Settings/SettingsStyle.h"

#include <QHBoxLayout>
#include <QToolButton>

RevealableSecureField::RevealableSecureField(QWidget* parent)
    : QWidget(parent)
    , secure_(new PasteableTextField(PasteableTextField::Kind::secure, this))
    , plain_(new PasteableTextField(PasteableTextField::Kind::plain, this))
    , toggle_(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(secure_, 1);
    layout->addWidget(plain_, 1);
    layout->addWidget(toggle_);
    plain_->hide();
    toggle_->setAutoRaise(true);
    // A click on the eye never takes the focus from the field being edited.
    toggle_->setFocusPolicy(Qt::NoFocus);
    toggle_->setFixedSize(22, 18);
    toggle_->setText(QStringLiteral("\u25C9"));
    toggle_->setToolTip(QStringLiteral("Show secret"));
    SettingsStyle::setTextColor(toggle_, SettingsStyle::white(0.55));
    // textEdited fires for typing but not for setText, so the two connections cannot call each
    // other in a loop.
    connect(secure_, &QLineEdit::textEdited, plain_, &QLineEdit::setText);
    connect(plain_, &QLineEdit::textEdited, secure_, &QLineEdit::setText);
    connect(toggle_, &QToolButton::clicked, this, [this] { toggleReveal(); });
}

QString RevealableSecureField::text() const
{
    return revealed_ ? plain_->text() : secure_->text();
}

void RevealableSecureField::setText(const QString& text)
{
    secure_->setText(text);
    plain_->setText(text);
}

void RevealableSecureField::setPlaceholderText(const QString& text)
{
    secure_->setPlaceholderText(text);
    plain_->setPlaceholderText(text);
}

void RevealableSecureField::toggleReveal()
{
    // Both picked from the old state, before revealed_ flips.
    PasteableTextField* hidden = revealed_ ? plain_ : secure_;
    PasteableTextField* shown = revealed_ ? secure_ : plain_;
    // Read before hide(), which takes the focus away from a focused field.
    const bool hadFocus = hidden->hasFocus();
    revealed_ = !revealed_;
    hidden->hide();
    shown->show();
    toggle_->setText(revealed_ ? QStringLiteral("\u25CC") : QStringLiteral("\u25C9"));
    toggle_->setToolTip(revealed_ ? QStringLiteral("Hide secret") : QStringLiteral("Show secret"));
    if (hadFocus) {
        shown->setFocus();
        // Each field has its own cursor; placing it at the end lets typing go on after the last
        // character.
        shown->setCursorPosition(int(shown->text().size()));
    }
}
