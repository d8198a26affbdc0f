#pragma once

#include "Platform/BackgroundTask.h"
#include "Translation/AppleTranslationSessionProviding.h"
#include "Translation/Panel/OCRTranslatePanelServices.h"
#include "Translation/RecognizedText.h"
#include "Utilities/PointImage.h"
#include "Utilities/TranslationLanguage.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class AnimatedGradientTextLabel;
class DictionaryResultView;
class FrameBudgetQueue;
class OCRPreviewView;
class PanelPinButton;
class PanelTextView;
class QLabel;
class QPushButton;
class QScreen;
class QScrollArea;
class QVBoxLayout;
class TranslationResultView;

// The one floating recognition and translation panel, at the top centre of
// its screen: the capture with its recognised words above the editable text;
// or the capture (or a given text) above one streaming card per usable
// translator; or a dictionary entry for a single word. Escape closes it, and
// so does a click outside it unless it is pinned. Every opener replaces the
// open panel. Main thread only.
class OCRTranslatePanel : public QWidget {
    Q_OBJECT
public:
    enum class Mode { textRecognition, screenshotTranslation, textTranslation };

    static constexpr int padding = 14;
    // The margin inside each card.
    static constexpr int cardInset = 12;
    static constexpr int minimumWidth = 360;
    static constexpr int maximumWidth = 500;
    static constexpr int topInset = 24;
    static constexpr int minimumHeight = 180;
    static constexpr int maximumHeight = 700;

    // The open panel, if any.
    static OCRTranslatePanel* current();
    // Anchor rectangles are in Qt's global coordinates; only their width counts.
    static OCRTranslatePanel* presentTextRecognition(const PointImage& image, const QRectF& anchorRect, QScreen* screen,
        const std::optional<OCRResult>& initialResult,
        OCRTranslatePanelServices services = OCRTranslatePanelServices::live());
    static OCRTranslatePanel* presentScreenshotTranslation(const PointImage& image, const QRectF& anchorRect,
        QScreen* screen, OCRTranslatePanelServices services = OCRTranslatePanelServices::live());
    // Nothing for a text of blanks only.
    static OCRTranslatePanel* presentTextTranslation(
        const QString& text, QScreen* screen, OCRTranslatePanelServices services = OCRTranslatePanelServices::live());

    OCRTranslatePanel(PointImage image, std::optional<QString> sourceText, const QRectF& anchorRect, QScreen* screen,
        Mode mode, OCRTranslatePanelServices services);
    ~OCRTranslatePanel() override;

    Mode mode() const { return mode_; }
    int panelWidth() const { return panelWidth_; }
    bool isPinned() const { return isPinned_; }
    bool isOCRReady() const { return ocrReady_; }
    const QString& recognizedText() const { return recognizedText_; }
    const QList<RecognizedTextLine>& recognizedLines() const { return recognizedLines_; }
    std::optional<TranslationLanguage> selectedTarget() const { return selectedTarget_; }
    TranslationLanguage defaultTarget() const { return defaultTarget_; }

    void runOCR(const std::optional<OCRResult>& initialResult);
    // Ends every task and stream, removes the click watches and hides the panel.
    void dismiss();
    void retryOCRTapped();
    void copyOCRTapped();
    void pinTapped();
    void languageTapped();
    void selectTargetLanguage(std::optional<TranslationLanguage> target);
    QString languageButtonTitle(std::optional<TranslationLanguage> target) const;
    // Shows the title on the language button, shortened with an ellipsis
    // when the header has no room for it.
    void setLanguageButtonTitle(const QString& title);
    void refreshHeight();
    // Once, on the next pass of the event loop: cards that change together
    // (several streams flushing in one frame) cost one layout of the panel.
    void scheduleRefreshHeight();

    // The lines' texts joined with line feeds, trimmed.
    static QString text(const QList<RecognizedTextLine>& lines);
    // The word a dictionary lookup is for, or nothing.
    static std::optional<QString> singleDictionaryWord(const QString& text);
    // The panel's frame for its width and height on a visible area (Qt's
    // coordinates): centred, its top 24 below the area's top.
    static QRect frame(const QRect& visibleArea, int width, int height);
    static int widthForAnchor(double anchorWidth);
    static int previewHeight(int panelWidth, QSizeF imageSize);

    // Parts, for tests and the screenshots.
    OCRPreviewView* previewView() const { return previewView_; }
    PanelTextView* ocrTextView() const { return ocrTextView_; }
    QPushButton* ocrCopyButton() const { return ocrCopyButton_; }
    QLabel* translationPlaceholderLabel() const { return translationPlaceholderLabel_; }
    QLabel* translationTitleLabel() const { return translationTitleLabel_; }
    AnimatedGradientTextLabel* dictionaryTitleLabel() const { return dictionaryTitleLabel_; }
    QPushButton* translationLanguageButton() const { return translationLanguageButton_; }
    QList<TranslationResultView*> translationResultViews() const;
    TranslationResultView* translationResultView(TranslationProviderKind kind) const;
    DictionaryResultView* dictionaryResultView() const { return dictionaryResultView_; }
    PanelPinButton* pinButton() const { return pinButton_; }
    QWidget* languagePopover() const { return languagePopover_; }
    QScrollArea* scrollArea() const { return scrollArea_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Building (layout file).
    void buildUI();
    void buildScreenshotCard();
    void buildOCRCard();
    void buildTranslationCard();
    void buildTextSourceCard();
    QWidget* makeCard(QVBoxLayout** inner);
    void lockPanelWidth();
    QRect visibleArea() const;

    // Recognition.
    void applyOCRResult(const QString& text, const QList<RecognizedTextLine>& lines);
    void finishRecognition(const QString& text, const QList<RecognizedTextLine>& lines);
    void failRecognition(std::exception_ptr error);
    void finishTextRecognition();
    void selectOCRText(const QString& text, const QList<int>& lineIndices, bool copyWhenFinal);
    std::optional<std::pair<int, int>> textRange(const QList<int>& lineIndices) const;
    void textDidChange();
    void setOCRText(const QString& text, const QColor& color, bool editable);
    bool handleOCRImageKeyEquivalent(const QKeyEvent* event);

    // Clicks and keys.
    void installEventMonitors();
    void removeEventMonitors();
    void endEverything();
    void handleOutsidePress(QWidget* target, QPointF globalPos);
    void handleGlobalPress(QPointF globalPos);
    bool eventBelongsToPanel(const QWidget* target) const;
    bool eventTargetsPanelThroughCaptureOverlay(const QWidget* target, QPointF globalPos) const;

    // Translation and dictionary runs (translation file).
    void finishOCRAndStartTranslation();
    void runTranslation();
    void startTranslationResults(const QString& text, TranslationLanguage target);
    void startTranslation(TranslationProviderKind kind, TranslationLanguage target, const QString& text);
    bool isCurrentTranslation(TranslationProviderKind kind, quint64 runID, quint64 attemptID) const;
    void runDictionary(const QString& word);
    void startDictionary(TranslationProviderKind kind, const QString& word, TranslationLanguage target);
    void cancelTranslationTasks();
    void clearTranslationResults();
    // Appends a result card to the translation card, shown at once.
    void addResultCard(QWidget* card);
    void showStandardTranslationHeader();
    void setDictionaryTitle(const QString& title, bool isAnimating);
    void setTranslationPlaceholder(const QString& text);
    void closeLanguagePopover();

    PointImage screenshot_;
    std::optional<QString> sourceText_;
    QPointer<QScreen> anchorScreen_;
    int panelWidth_;
    Mode mode_;
    OCRTranslatePanelServices services_;

    QWidget* surface_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QWidget* docView_ = nullptr;
    QVBoxLayout* contentStack_ = nullptr;
    OCRPreviewView* previewView_ = nullptr;
    PanelTextView* ocrTextView_ = nullptr;
    QPushButton* ocrCopyButton_ = nullptr;
    QLabel* translationTitleLabel_ = nullptr;
    AnimatedGradientTextLabel* dictionaryTitleLabel_ = nullptr;
    QLabel* translationPlaceholderLabel_ = nullptr;
    QVBoxLayout* translationResultsStack_ = nullptr;
    // Spreads the cards' text layouts over passes of the event loop.
    FrameBudgetQueue* cardUpdates_ = nullptr;
    QPushButton* translationLanguageButton_ = nullptr;
    PanelPinButton* pinButton_ = nullptr;
    QPointer<QWidget> languagePopover_;

    bool monitorsInstalled_ = false;
    std::unique_ptr<GlobalInputMonitor::Subscription> globalWatch_;

    std::optional<BackgroundTask<OCRResult>> ocrTask_;
    quint64 ocrGeneration_ = 0;
    std::optional<BackgroundTask<TranslationLanguage>> translationDirectionTask_;
    std::map<TranslationProviderKind, BackgroundTask<bool>> translationTasks_;
    std::map<TranslationProviderKind, quint64> translationAttemptIDs_;
    std::map<TranslationProviderKind, TranslationResultView*> translationResultViews_;
    // Declared before the identities it numbers.
    quint64 nextIdentity_ = 1;
    quint64 translationRunID_ = 0;
    std::optional<BackgroundTask<DictionaryEntry>> dictionaryTask_;
    quint64 dictionaryRunID_ = 0;
    std::optional<QString> currentDictionaryWord_;
    std::optional<TranslationProviderKind> currentDictionaryProvider_;
    DictionaryResultView* dictionaryResultView_ = nullptr;
    std::unique_ptr<AppleTranslationSessionProviding> appleTranslationProvider_;

    QList<RecognizedTextLine> recognizedLines_;
    QString recognizedText_;
    bool ocrReady_ = false;
    bool settingOCRText_ = false;
    TranslationLanguage defaultTarget_;
    std::optional<TranslationLanguage> selectedTarget_;
    bool isPinned_ = false;
    bool dismissed_ = false;
    bool refreshPending_ = false;
    std::optional<QPoint> dragOffset_;

    static QPointer<OCRTranslatePanel> current_;
};
