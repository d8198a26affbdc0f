/*
 * Turns a trigger into an upload window, by way of an open-file panel when no files are selected.
 * Both ways meet in showFileUploadDialog, which filters the files and creates the controller. The
 * launcher holds at most one controller and one panel; closing the window empties controller_, and
 * only then does a trigger open a new one.
 */
#include "Upload/Window/FinderUploadLauncher.h"

#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/FileNameBytes.h"
#include "Upload/Window/FinderUploadWindow.h"
#include "Upload/Window/FinderUploadWindowController.h"
#include "Upload/Window/UploadEnvironment.h"
#include "Utilities/Localizer.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>

FinderUploadLauncher& FinderUploadLauncher::shared()
{
    static FinderUploadLauncher launcher;
    return launcher;
}

FinderUploadLauncher::FinderUploadLauncher()
{
    // The shared launcher outlives the application object; its widgets must not.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            controller_.reset();
            // The QPointer clears itself with the panel, so the destructor does not delete it a
            // second time.
            delete openPanel_.data();
        });
    }
}

FinderUploadLauncher::~FinderUploadLauncher()
{
    if (openPanel_) {
        delete openPanel_.data();
    }
}

void FinderUploadLauncher::handleTrigger(const QList<QUrl>& selectedFiles)
{
    // While a window is open, a new selection is dropped.
    if (controller_) {
        controller_->show();
        return;
    }
    if (!selectedFiles.isEmpty()) {
        showFileUploadDialog(selectedFiles);
    } else {
        showFileUploadOpenPanel();
    }
}

void FinderUploadLauncher::showFileUploadDialog(const QList<QUrl>& files)
{
    QStringList paths;
    bool refused = false;
    for (const QUrl& url : files) {
        // Only accepted files count towards the limit. The loop stops at the first entry after the
        // 100th accepted one, whatever that entry is.
        if (paths.size() == maxFiles) {
            refused = true;
            break;
        }
        if (url.isLocalFile() && UntrustedImageInput::isRegularFile(FileNameBytes::localPath(url))) {
            paths << FileNameBytes::localPath(url);
        }
    }
    if (refused) {
        UploadEnvironment::standard().showToast(
            Localizer::string(QStringLiteral("finderUploadTooManyFiles")).arg(maxFiles), nullptr, 3);
    }
    if (paths.isEmpty()) {
        return;
    }
    // The callback runs inside the controller's own code, so it gives up ownership and leaves the
    // deletion to the event loop.
    controller_
        = std::make_unique<FinderUploadWindowController>(paths, [this] { controller_.release()->deleteLater(); });
    controller_->show();
}

void FinderUploadLauncher::showFileUploadOpenPanel()
{
    if (openPanel_) {
        openPanel_->raise();
        openPanel_->activateWindow();
        return;
    }
    // Captured before the panel exists, while the earlier window is still the active one.
    std::function<void()> restoreFocus = captureFrontmostApplication ? captureFrontmostApplication() : nullptr;
    auto* panel = new QFileDialog(nullptr, Localizer::string(QStringLiteral("uploadFilesMenu")));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    openPanel_ = panel;
    connect(panel, &QFileDialog::urlsSelected, this, [this](const QList<QUrl>& urls) {
        // After the panel has gone.
        QTimer::singleShot(0, this, [this, urls] { showFileUploadDialog(urls); });
    });
    if (restoreFocus) {
        // Only a cancelled panel gives the focus back; after a choice the upload window comes
        // forward instead.
        connect(panel, &QDialog::rejected, this, std::move(restoreFocus));
    }
    panel->open();
}
