#pragma once

#include "Platform/SpeechSynthesizer.h"
#include "Translation/DictionaryEntry.h"

#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

// A dictionary entry as titled sections (word, phonetic, part of speech,
// definition, example, difficulty), with speech buttons for the word and the
// example where the system has a speech engine; or the failure with Retry.
class DictionaryResultView : public QWidget {
    Q_OBJECT
public:
    DictionaryResultView(std::function<void()> onRetry, std::function<void()> onLayoutChange,
        std::unique_ptr<SpeechSynthesizer> speaker);
    ~DictionaryResultView() override;
    using QWidget::show;

    void reset();
    void show(const DictionaryEntry& entry);
    void markFailure(std::exception_ptr error);

    // The section titles shown, top to bottom.
    QStringList sectionTitles() const;
    QList<QWidget*> sections() const;
    QWidget* fieldsStack() const { return fieldsStack_; }
    QWidget* errorRow() const { return errorRow_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QPushButton* retryButton() const { return retryButton_; }

private:
    void clearFields();
    void rebuildFields(const DictionaryEntry& entry);
    void addSection(const QString& title, const QString& value, const QString& speakText);
    void speak(const QString& text);
    void layoutChanged();

    QWidget* fieldsStack_;
    QVBoxLayout* fieldsLayout_;
    QWidget* errorRow_;
    QLabel* errorLabel_;
    QPushButton* retryButton_;
    std::unique_ptr<SpeechSynthesizer> speaker_;
    std::function<void()> onRetry_;
    std::function<void()> onLayoutChange_;
};
