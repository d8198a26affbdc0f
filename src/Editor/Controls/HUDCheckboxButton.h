#pragma once

#include <QAbstractButton>
#include <QFont>

// A toggle with a drawn box and its label; a click flips it and sends
// clicked() once.
class HUDCheckboxButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double boxSize = 16;

    HUDCheckboxButton(const QRect& frame, const QString& label, QWidget* parent = nullptr);

    static QFont labelFont();
    const QString& label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label_;
};
