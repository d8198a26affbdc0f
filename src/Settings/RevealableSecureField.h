#pragma once

#include <QWidget>

class PasteableTextField;
class QToolButton;

// A secret with an eye button: a dotted field and a plain one that always
// hold the same text, one of them visible.
class RevealableSecureField : public QWidget {
public:
    explicit RevealableSecureField(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setPlaceholderText(const QString& text);
    bool isRevealed() const { return revealed_; }
    void toggleReveal();

    PasteableTextField* secureField() const { return secure_; }
    PasteableTextField* plainField() const { return plain_; }
    QToolButton* toggleButton() const { return toggle_; }

private:
    PasteableTextField* secure_;
    PasteableTextField* plain_;
    QToolButton* toggle_;
    bool revealed_ = false;
};
