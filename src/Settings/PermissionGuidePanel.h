#pragma once

#include <QWidget>

class QLabel;

// A small floating panel beside the settings window that says what the
// desktop lacks and what to do about it.
class PermissionGuidePanel final : public QWidget {
public:
    explicit PermissionGuidePanel(QWidget* parent);

    // Shows the explanations (already localised) next to a rectangle in
    // global coordinates.
    void present(const QStringList& lines, const QRect& source);
    // Replaces the explanations in place.
    void showLines(const QStringList& lines);
    QString message() const;

private:
    QLabel* title_;
    QLabel* body_;
};
