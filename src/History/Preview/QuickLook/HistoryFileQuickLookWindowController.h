/*
 * Declares the controller that owns the preview window and the state of the current load. An owner
 * creates it with a list that is not empty, sets onClose and calls show(); the preview then runs
 * by itself until finish(), after which the object cannot load again.
 */
#pragma once

#include "History/Store/HistoryFileReferences.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <vector>

class HistoryFileQuickLookPanel;
class HistoryImagePreviewRequest;
class QFileSystemWatcher;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScreen;
class QTimer;
class QToolButton;
class QWidget;

// The floating preview of a file-list entry: one copied file at a time, with
// its name, a position counter and previous and next buttons; the file is
// resolved in the background and watched while shown. One window at a time.
class HistoryFileQuickLookWindowController final : public QObject {
    Q_OBJECT
public:
    HistoryFileQuickLookWindowController(std::vector<HistoryFileReferences::Reference> references, int initialIndex);
    ~HistoryFileQuickLookWindowController() override;

    static HistoryFileQuickLookWindowController* current();

    void show(QScreen* screen = nullptr);
    void close();
    // Ends the preview without hiding the window; close() does both.
    void finish();

    void previousItem();
    void nextItem();
    void retryCurrentItem();
    bool handleKey(QKeyEvent* event);

    // Run at most once, at the end of finish().
    std::function<void()> onClose;

    // For the owner and tests.
    HistoryFileQuickLookPanel* window() const;
    int currentIndex() const { return currentIndex_; }
    bool isClosed() const { return isClosed_; }
    QString statusText() const;
    bool isRetryVisible() const;
    bool isShowingFile() const;
    QString filenameText() const;
    QString positionText() const;
    bool arrowsVisible() const;
    bool filenameHidden() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadCurrentItem();
    void applyResolution(std::optional<QUrl> url, int generation);
    void setFilename(const QString& name, const QString& path);
    void updateTitlebarLayout();
    void installSourceWatcher(const QString& path, int generation);
    void stopSourceWatcher();
    void decideAfterSourceEvents(int generation);
    void showStatus(const QString& key, const QString& toolTipKey);

    std::vector<HistoryFileReferences::Reference> references_;
    int currentIndex_ = 0;
    // Owns the widgets below through Qt's parent relation, so their raw pointers are valid as long
    // as the window is.
    std::unique_ptr<HistoryFileQuickLookPanel> window_;
    QWidget* filenameContainer_ = nullptr;
    QLabel* filenameLabel_ = nullptr;
    QString fullName_;
    QLabel* positionLabel_ = nullptr;
    QWidget* titlebarHeader_ = nullptr;
    QToolButton* previousButton_ = nullptr;
    QToolButton* nextButton_ = nullptr;
    QPushButton* retryButton_ = nullptr;
    QWidget* previewHost_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* previewView_ = nullptr;
    std::unique_ptr<QFileSystemWatcher> sourceWatcher_;
    QString watchedPath_;
    // Baseline taken when the watcher is installed; later events are compared with it.
    qint64 watchedSize_ = -1;
    qint64 watchedModification_ = 0;
    QTimer* reloadWorkItem_ = nullptr;
    // Set when an event of the current burst found the size or modification time changed; cleared
    // by the decision.
    bool pendingContentEvent_ = false;
    // Shared with the queued task, so that cancelling reaches a decode in progress. Null when no
    // load is under way.
    std::shared_ptr<HistoryImagePreviewRequest> sourceRequest_;
    // Raised by each load and by finish(); work carrying an older number is ignored.
    int loadGeneration_ = 0;
    // Keeps the first activation of the window from loading before show() does.
    bool hasStartedLoading_ = false;
    bool isClosed_ = false;
};
