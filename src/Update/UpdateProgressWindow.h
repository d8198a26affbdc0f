#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class BusySpinner;
class QLabel;
class QProgressBar;
class QPropertyAnimation;

// The updater's small floating progress window in the middle of the screen: a
// spinner with one line of text while something of unknown length runs, or a
// bar with a centred line while the archive downloads. At most one exists;
// callers use the two static operations. Main thread.
class UpdateProgressWindow final : public QWidget {
    Q_OBJECT
public:
    struct Style {
        enum class Kind { determinate, indeterminate };
        Kind kind = Kind::indeterminate;
        double fraction = 0;

        static Style determinate(double fraction) { return { Kind::determinate, fraction }; }
        static Style indeterminate() { return { Kind::indeterminate, 0 }; }
    };

    static constexpr int contentWidth = 320;
    static constexpr int contentHeight = 96;

    // Shows (or updates in place) the one window; a window not yet visible is
    // centred on the screen and fades in.
    static void show(const QString& message, Style style);
    // Fades the window out; a following show() builds a new one.
    static void dismiss();
    static UpdateProgressWindow* current();

    const QString& message() const { return message_; }
    bool isSpinning() const;
    bool showsBar() const;
    int barValue() const;
    QRect spinnerGeometry() const;
    QRect labelGeometry() const;
    QRect barGeometry() const;
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UpdateProgressWindow();
    void apply(const QString& message, Style style);
    void centerOnActiveScreen();

    BusySpinner* spinner_;
    QProgressBar* bar_;
    QLabel* label_;
    QPropertyAnimation* fade_;
    QString message_;

    static QPointer<UpdateProgressWindow> current_;
};
