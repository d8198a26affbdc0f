#pragma once

#include "Settings/SettingsPane.h"

#include <functional>
#include <memory>

class FilenameRuleCard;
class QComboBox;
class QFileDialog;
class QLabel;
class QPushButton;
class Workspace;

// Where screenshots and recordings are saved, how images are encoded for
// each use, and how saved files are named.
class FilesPane final : public SettingsPane {
public:
    FilesPane(std::shared_ptr<Workspace> workspace, QWidget* parent = nullptr);

    void refreshSavePathControls();
    void refreshScreenshotQualityControls();
    void refreshLocalization() override;
    // Runs after the folder panels and the save preferences changed what
    // other panes show.
    std::function<void()> onSavePathsRefreshed;

    // The folder a chooser starts in: the folder when it exists, else its
    // parent, else the documents folder.
    static QString directoryForPanel(const QString& folder);

    QLabel* screenshotPathLabel() const { return screenshotPath_.value; }
    QLabel* recordingPathLabel() const { return recordingPath_.value; }
    QComboBox* qualityPopup(int row) const { return quality_[row].popup; }
    QLabel* qualityHint(int row) const { return quality_[row].hint; }
    FilenameRuleCard* filenameRuleCard() const { return filenameRuleCard_; }
    // The folder chooser while it is open.
    QFileDialog* folderPanel() const;

private:
    struct SavePathRow {
        QLabel* value = nullptr;
        QPushButton* choose = nullptr;
        QPushButton* reveal = nullptr;
    };
    struct QualityRow {
        QString key;
        QLabel* hint = nullptr;
        QComboBox* popup = nullptr;
    };
    enum class Folder { screenshots, recordings };

    void buildSavePathCard();
    void buildScreenshotQualityCard();
    SavePathRow makeSavePathRow(QVBoxLayout* card, const char* titleKey, Folder folder);
    void chooseSaveDirectory(Folder folder);
    void revealSaveDirectory(const QString& folder);

    std::shared_ptr<Workspace> workspace_;
    SavePathRow screenshotPath_;
    SavePathRow recordingPath_;
    QualityRow quality_[3];
    FilenameRuleCard* filenameRuleCard_ = nullptr;
};
