#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class FinderUploadWindowController;
class QFileDialog;

// The upload-files trigger (tray item and hot key): keeps the one file
// upload window and the one open-file panel of the program. Main thread only.
class FinderUploadLauncher final : public QObject {
    Q_OBJECT
public:
    static FinderUploadLauncher& shared();

    FinderUploadLauncher();
    ~FinderUploadLauncher() override;

    // Brings the open window forward; otherwise opens one for the selected
    // files (the file manager's selection as the clipboard offers it), or,
    // with none, an open-file panel.
    void handleTrigger(const QList<QUrl>& selectedFiles);
    // Opens the window for the regular files among these, in their order, at
    // most maxFiles of them (a toast tells about the rest); nothing when none
    // is left.
    void showFileUploadDialog(const QList<QUrl>& files);
    static constexpr qsizetype maxFiles = 100;
    void showFileUploadOpenPanel();

    FinderUploadWindowController* controller() const { return controller_.get(); }

    // Remembers the window that is active when the open panel comes up; the
    // result gives it the focus back when the panel is cancelled.
    std::function<std::function<void()>()> captureFrontmostApplication;

private:
    std::unique_ptr<FinderUploadWindowController> controller_;
    QPointer<QFileDialog> openPanel_;
};
