/*
 * Shows either a dictionary entry as a column of titled sections or an error row with a retry
 * button. Both areas are built once and start hidden; show(), markFailure() and reset() switch
 * between them and then report the layout change. Sections are thrown away and rebuilt for each
 * entry, and blank fields get none. The view owns the speaker, which may be absent, and offers
 * speech buttons only when it is available.
 */
#include "Translation/Panel/DictionaryResultView.h"

#include "Translation/Panel/PanelErrorText.h"
#include "Translation/Panel/PanelHelpers.h"
#include "UI/ChromeText.h"
#include "Utilities/Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

DictionaryResultView::DictionaryResultView(
    std::function<void()> onRetry, std::function<void()> onLayoutChange, std::unique_ptr<SpeechSynthesizer> speaker)
    : fieldsStack_(new QWidget)
    , fieldsLayout_(new QVBoxLayout(fieldsStack_))
    , errorRow_(new QWidget)
    , errorLabel_(new QLabel)
    , retryButton_(makeSmallButton(Localizer::string(QStringLiteral("ocrRetry"))))
    , speaker_(std::move(speaker))
    , onRetry_(std::move(onRetry))
    , onLayoutChange_(std::move(onLayoutChange))
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(8);
    // Error messages may hold text from outside, so they are shown literally rather than read as
    // rich text.
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLabel_->setFont(ChromeText::systemFont(11, QFont::Medium));
    QPalette orange = errorLabel_->palette();
    orange.setColor(QPalette::WindowText, PanelColors::failure());
    errorLabel_->setPalette(orange);
    errorLayout->addWidget(errorLabel_, 1);
    errorLayout->addWidget(retryButton_);
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        if (onRetry_) {
            onRetry_();
        }
    });
    stack->addWidget(errorRow_);

    fieldsLayout_->setContentsMargins(0, 0, 0, 0);
    fieldsLayout_->setSpacing(15);
    stack->addWidget(fieldsStack_);
    errorRow_->hide();
    fieldsStack_->hide();
}

DictionaryResultView::~DictionaryResultView()
{
    // Speech would otherwise be left running while its view goes away.
    if (speaker_ && speaker_->isSpeaking()) {
        speaker_->stop();
    }
}

void DictionaryResultView::layoutChanged()
{
    // The callback is optional. It is called last in each state change, so the owner measures the
    // view with its final rows and visibility.
    if (onLayoutChange_) {
        onLayoutChange_();
    }
}

void DictionaryResultView::reset()
{
    errorRow_->hide();
    fieldsStack_->hide();
    clearFields();
    layoutChanged();
}

void DictionaryResultView::show(const DictionaryEntry& entry)
{
    errorRow_->hide();
    rebuildFields(entry);
    fieldsStack_->show();
    layoutChanged();
}

void DictionaryResultView::markFailure(std::exception_ptr error)
{
    // The error is described at once into the label, so the exception itself is not kept.
    errorLabel_->setText(Localizer::string(QStringLiteral("ocrTranslateFailedPrefix")) + QLatin1Char(' ')
        + PanelErrorText::describe(error));
    errorRow_->show();
    fieldsStack_->hide();
    layoutChanged();
}

void DictionaryResultView::clearFields()
{
    // takeAt hands over the layout item but not its widget, so both are deleted here. Deleting a
    // section's widget takes its labels and speech button with it.
    while (QLayoutItem* item = fieldsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void DictionaryResultView::rebuildFields(const DictionaryEntry& entry)
{
    clearFields();
    QStringList example;
    // Joining only the parts that are not blank avoids a stray line break when the example or its
    // translation is missing.
    for (const QString& part : { entry.example.trimmed(), entry.exampleTranslation.trimmed() }) {
        if (!part.isEmpty()) {
            example.append(part);
        }
    }
    addSection(Localizer::string(QStringLiteral("dictionaryEntryLabel")), entry.word, entry.word);
    addSection(Localizer::string(QStringLiteral("dictionaryPhoneticLabel")), entry.phonetic, {});
    addSection(Localizer::string(QStringLiteral("dictionaryPartOfSpeechLabel")), entry.partOfSpeech, {});
    addSection(Localizer::string(QStringLiteral("dictionaryDefinitionLabel")), entry.definition, {});
    // The section shows the example and its translation, but only the example is spoken. With a
    // translation alone the section still appears, without a speech button, because the text to
    // speak is empty.
    addSection(
        Localizer::string(QStringLiteral("dictionaryExampleLabel")), example.join(QLatin1Char('\n')), entry.example);
    addSection(Localizer::string(QStringLiteral("dictionaryDifficultyLabel")), entry.difficulty, {});
}

void DictionaryResultView::addSection(const QString& title, const QString& value, const QString& speakText)
{
    const QString shown = value.trimmed();
    if (shown.isEmpty()) {
        return;
    }
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    QLabel* titleLabel = makeLabel(title, 12, QFont::DemiBold, 0.58);
    // sectionTitles() finds the label by this name; the value label beside it is a QLabel too, so
    // the name is what tells them apart.
    titleLabel->setObjectName(QStringLiteral("sectionTitle"));
    titleRow->addWidget(titleLabel);
    if (!speakText.trimmed().isEmpty() && speaker_ && speaker_->isAvailable()) {
        auto* speech = new QToolButton;
        configureIconButton(speech, QStringLiteral("speaker.wave.2.fill"), title);
        speech->setObjectName(QStringLiteral("speechButton"));
        // speakText is captured by value, since the reference passed in does not outlive this call
        // while the button does.
        connect(speech, &QToolButton::clicked, this, [this, speakText] { speak(speakText); });
        titleRow->addWidget(speech);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto* valueLabel = new QLabel;
    valueLabel->setTextFormat(Qt::PlainText);
    valueLabel->setText(shown);
    valueLabel->setWordWrap(true);
    valueLabel->setFont(ChromeText::systemFont(15, QFont::Normal));
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignoring the label's own width hint, together with the tiny minimum, lets the panel decide
    // the width; a long value wraps instead of pushing the panel wider.
    valueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    valueLabel->setMinimumWidth(1);
    column->addWidget(valueLabel);
    fieldsLayout_->addWidget(section);
}

void DictionaryResultView::speak(const QString& text)
{
    // No null check is needed as long as this is reached only through a speech button, which
    // addSection creates only with a speaker present. Stopping first makes a new click replace the
    // current speech.
    if (speaker_->isSpeaking()) {
        speaker_->stop();
    }
    speaker_->speak(text);
}

QList<QWidget*> DictionaryResultView::sections() const
{
    QList<QWidget*> result;
    for (int i = 0; i < fieldsLayout_->count(); ++i) {
        // Every item in this layout is a section widget put there by addSection, so layout order
        // is also the order from top to bottom.
        result.append(fieldsLayout_->itemAt(i)->widget());
    }
    return result;
}

QStringList DictionaryResultView::sectionTitles() const
{
    QStringList titles;
    for (QWidget* section : sections()) {
        if (auto* title = section->findChild<QLabel*>(QStringLiteral("sectionTitle"))) {
            titles.append(title->text());
        }
    }
    return titles;
}
