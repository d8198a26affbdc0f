#pragma once

#include "ImageMerge/ImageMergeDocument.h"
#include "ImageMerge/ImageMergeServices.h"
#include "Utilities/PointImage.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ImageMergeCanvasView;
class ImageMergeColorWell;
class ImageMergeDocument;
class ImageMergeTemplateChipButton;
class ImageMergeThumbnailListView;
class ImageMergeWindow;
class HUDSlider;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The merge window: the canvas on the left; on the right the image list,
// template chips, layout sliders, background controls and the output actions
// Continue editing, Copy and Save. Every control writes into the document
// (and, for template, layout and background, into the settings) and then
// refreshes every view from the document. Main thread only.
class ImageMergeWindowController : public QObject {
    Q_OBJECT
public:
    ImageMergeWindowController(std::shared_ptr<ImageMergeDocument> document,
        std::function<bool(const PointImage&)> onContinueEditing, std::function<void()> onClose,
        ImageMergeServices services);
    ~ImageMergeWindowController() override;

    void show();
    bool isWindowVisible() const;
    // Adds the usable image files, read and decoded off the main thread; one
    // toast tells about the rest.
    void appendImages(const QList<QUrl>& urls);
    void appendItems(ImageMergeDocument::LoadedItems loaded);
    // Files are still being read.
    bool isLoading() const { return pendingLoads_ > 0; }
    // The toast key for what a load left out, or nothing.
    static QString loadProblem(const ImageMergeDocument::LoadedItems& loaded);
    void refreshAll();

    // The controls' actions.
    void addFilesClicked();
    void addClipboardClicked();
    void templateChipClicked(ImageMergeTemplateChipButton* chip);
    void layoutSliderChanged();
    void backgroundModeChanged();
    void backgroundColorChanged();
    void copyClicked();
    void saveClicked();
    void continueEditingClicked();

    // The save panel's confirmed path: its folder is made when missing, and
    // the PNG is written whole or not at all, or the reason is shown.
    void writeImage(const PointImage& image, const QString& path);
    // "vistel-merge-yyMMdd-HHmmss.png" of the local date and time.
    static QString defaultFilename(const QDateTime& date);

    const std::shared_ptr<ImageMergeDocument>& mergeDocument() const { return document_; }
    ImageMergeWindow* window() const { return window_.get(); }
    ImageMergeCanvasView* canvasView() const { return canvasView_; }
    ImageMergeThumbnailListView* thumbnailListView() const { return thumbnailListView_; }
    const std::vector<ImageMergeTemplateChipButton*>& templateButtons() const { return templateButtons_; }
    HUDSlider* spacingSlider() const { return spacingSlider_; }
    HUDSlider* marginSlider() const { return marginSlider_; }
    HUDSlider* cornerSlider() const { return cornerSlider_; }
    QLabel* spacingValueLabel() const { return spacingValueLabel_; }
    QButtonGroup* backgroundMode() const { return backgroundMode_; }
    ImageMergeColorWell* colorWell() const { return colorWell_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* continueButton() const { return continueButton_; }
    QPushButton* addFilesButton() const { return addFilesButton_; }
    QPushButton* addClipboardButton() const { return addClipboardButton_; }

private:
    QWidget* buildContentView();
    QWidget* buildControlsView();
    void configureControls();
    QWidget* templateChipGrid();
    QWidget* layoutControls();
    QWidget* backgroundControls();
    QWidget* outputControls();
    QWidget* section(const QString& titleKey, QWidget* content);
    QWidget* sliderRow(const QString& titleKey, HUDSlider* slider, QLabel* valueLabel);
    void scrollSidebarToTop();
    // The well's colour as the background, stored as the next window's.
    void applySolidBackground();
    std::optional<PointImage> renderOrToast();
    void toast(const QString& key) const;

    std::shared_ptr<ImageMergeDocument> document_;
    int pendingLoads_ = 0;
    std::function<bool(const PointImage&)> onContinueEditing_;
    std::function<void()> onClose_;
    ImageMergeServices services_;

    std::unique_ptr<ImageMergeWindow> window_;
    ImageMergeCanvasView* canvasView_;
    ImageMergeThumbnailListView* thumbnailListView_;
    std::vector<ImageMergeTemplateChipButton*> templateButtons_;
    HUDSlider* spacingSlider_;
    HUDSlider* marginSlider_;
    HUDSlider* cornerSlider_;
    QLabel* spacingValueLabel_;
    QLabel* marginValueLabel_;
    QLabel* cornerValueLabel_;
    QButtonGroup* backgroundMode_;
    ImageMergeColorWell* colorWell_;
    QPushButton* copyButton_;
    QPushButton* saveButton_;
    QPushButton* continueButton_;
    QPushButton* addFilesButton_;
    QPushButton* addClipboardButton_;
    QScrollArea* controlsScrollView_ = nullptr;
};
