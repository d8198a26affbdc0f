#pragma once

#include "Upload/ProviderConfig.h"
#include "Upload/Window/UploadEnvironment.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class AdaptiveChromeSurfaceView;
class BusySpinner;
class FinderUploadFileRowView;
class FinderUploadItem;
class FinderUploadWindow;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class UploaderProtocol;

// The window that uploads a list of files, one after another, to the default
// provider: ticks, progress per row, an error log and retry. When a batch
// ends without failures it copies every link, closes and shows a toast.
// Main thread only.
class FinderUploadWindowController final : public QObject {
    Q_OBJECT
public:
    // paths: regular files, in the order to list them. onClose runs (after
    // the window's close has finished) when the window has closed; the owner
    // may delete the controller there.
    FinderUploadWindowController(const QStringList& paths, std::function<void()> onClose,
        UploadEnvironment environment = UploadEnvironment::standard());
    ~FinderUploadWindowController() override;

    FinderUploadWindow* window() const { return window_.get(); }
    // Shows the window, raised and active.
    void show();

    void uploadClicked();
    void selectAllChanged();

    const std::vector<std::unique_ptr<FinderUploadItem>>& items() const { return items_; }
    FinderUploadFileRowView* row(int index) const { return rows_.at(size_t(index)); }
    bool isUploading() const { return isUploading_; }
    // The decoded thumbnails have replaced the type icons.
    bool thumbnailsLoaded() const { return thumbnailsLoaded_; }
    QString summaryText() const;
    QString uploadButtonTitle() const;
    bool isUploadEnabled() const;
    int selectAllState() const;
    bool isErrorLogVisible() const;
    QString errorLogText() const;

private:
    struct Batch {
        std::vector<FinderUploadItem*> items;
        const UploaderProtocol* uploader = nullptr;
        ProviderConfig config;
    };

    QWidget* buildContentView();
    QWidget* buildErrorContainer();
    void refreshControls();
    void reload(const FinderUploadItem& item);
    void reloadAll();
    void showLog(const QString& text);
    void upload(std::shared_ptr<Batch> batch, size_t index);
    void uploadRead(std::shared_ptr<Batch> batch, size_t index, const QString& readError, const QString& mimeType);
    void fail(FinderUploadItem& item, const QString& message);
    void loadThumbnails(const QStringList& paths);
    void addToHistory(const QString& path, const QUrl& link);
    void finishUploadBatch();
    void copyUploadedLinks();

    std::vector<std::unique_ptr<FinderUploadItem>> items_;
    std::vector<FinderUploadFileRowView*> rows_;
    std::function<void()> onClose_;
    UploadEnvironment environment_;
    std::unique_ptr<FinderUploadWindow> window_;
    QLabel* summaryLabel_ = nullptr;
    QCheckBox* selectAllButton_ = nullptr;
    QPushButton* uploadButton_ = nullptr;
    BusySpinner* uploadSpinner_ = nullptr;
    AdaptiveChromeSurfaceView* errorContainer_ = nullptr;
    QLabel* errorTitleLabel_ = nullptr;
    QPlainTextEdit* errorTextView_ = nullptr;
    bool isUploading_ = false;
    bool hasAttemptedUpload_ = false;
    bool thumbnailsLoaded_ = false;
    QStringList activeFailures_;
};
