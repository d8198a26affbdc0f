#pragma once

#include <QLabel>

// "Granted" in green or "Not granted" in orange on a tinted rounded chip.
class StatusBadge : public QLabel {
public:
    explicit StatusBadge(QWidget* parent = nullptr);

    bool isGranted() const { return granted_; }
    void setGranted(bool granted);
    // A localisation key shown in orange in place of "Granted": what is
    // granted holds only in part (empty: no limitation).
    void setLimitation(const QString& key);
    // Redraws the text of the current state.
    void refreshTitle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool granted_ = false;
    QString limitation_;
    QColor color_;
};
