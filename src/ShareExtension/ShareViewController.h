#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BusySpinner;
class QLabel;
class SerialQueue;

// The share program's small window: a spinner and one status line while the
// first image among the arguments is copied into the hand-off folder and
// handed to the running program, or to the program it starts. A failure
// stays on screen (and goes to standard error) until the window is clicked,
// a key is pressed or a few seconds have passed.
class ShareViewController final : public QWidget {
    Q_OBJECT
public:
    struct Handover {
        // The hand-off folder; none when it cannot be had.
        std::function<std::optional<QString>()> handoffDirectory;
        // Hands the file to a running instance; false when none answered.
        std::function<bool(const QString& file)> notifyRunningInstance;
        // Starts the program with the link; false when it could not start.
        std::function<bool(const QUrl& link)> launchContainingApplication;
        // One line for the system log.
        std::function<void(const QString& line)> log;
    };

    ShareViewController(QStringList arguments, Handover handover, QWidget* parent = nullptr);
    ~ShareViewController() override;

    QString statusText() const;
    bool isSpinning() const;
    // How long a failure stays shown.
    static constexpr int failureDisplayMs = 4000;

signals:
    // 0 once the image was handed over; 1 after a failure was shown.
    void finished(int exitCode);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void processFirstSharedImage();
    void openContainingApp(const QString& file);
    void fail(const QString& message);
    void finish(int exitCode);

    QStringList arguments_;
    Handover handover_;
    BusySpinner* progressIndicator_;
    QLabel* statusLabel_;
    bool didStartProcessing_ = false;
    std::optional<int> exitCode_;
    std::unique_ptr<SerialQueue> fileQueue_;
};
