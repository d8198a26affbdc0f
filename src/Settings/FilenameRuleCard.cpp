/*
 * Edits two file-name templates and keeps the fields, the stored templates, the previews and the
 * preset popup in step. Typing, choosing a preset and inserting a token all end in the same order:
 * persistTemplates(), updatePreviews(), syncPresetSelection(). QLineEdit sends textEdited for the
 * user's typing but not for setText(), so selectPreset() and insertVariable() make those calls
 * themselves. The card also remembers a caret for each field and the field last focused, which
 * tells the token buttons where to insert.
 */
#include "Settings/FilenameRuleCard.h"

#include "Settings/PasteableTextField.h"
#include "Settings/SettingsStyle.h"
#include "Utilities/Defaults.h"
#include "Utilities/FilenameTemplate.h"

#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace {

// These two are stored in place of a blank field and equal the templates of the short preset.
const QString kImageDefault = QStringLiteral("vistel-{date}-{time}");
const QString kRecordingDefault = QStringLiteral("vistel-rec-{date}-{time}");

struct PresetTemplates {
    // Null templates mark the custom entry, which stands for text that fits no preset; its
    // templates are skipped before they are read.
    const char* titleKey;
    const char* image;
    const char* recording;
};

// The order must match the Preset enum, since one index serves the enum, this table and the popup
// rows. The last entry repeats the short preset's templates.
constexpr std::array<PresetTemplates, FilenameRuleCard::presetCount> kPresets { {
    { "filenameRulePresetCustom", nullptr, nullptr },
    { "filenameRulePresetShort", "vistel-{date}-{time}", "vistel-rec-{date}-{time}" },
    { "filenameRulePresetCompact", "c-{date}-{time}", "r-{date}-{time}" },
    { "filenameRulePresetUnique", "vistel-{date}-{time}-{rand:3}", "vistel-rec-{date}-{time}-{rand:3}" },
    { "filenameRulePresetCounter", "vistel-{date}-{daily:3}", "vistel-rec-{date}-{daily:3}" },
    { "filenameRulePresetRestore", "vistel-{date}-{time}", "vistel-rec-{date}-{time}" },
} };

// Button title keys with the text each button inserts; the last one puts in two tokens joined by
// an x.
constexpr std::array<std::pair<const char*, const char*>, 5> kVariables { {
    { "filenameRuleVariableDate", "{date}" },
    { "filenameRuleVariableTime", "{time}" },
    { "filenameRuleVariableDaily", "{daily:3}" },
    { "filenameRuleVariableRandom", "{rand:4}" },
    { "filenameRuleVariableSize", "{width}x{height}" },
} };

QFont monospaced(int size)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(size);
    return font;
}

// Renders a template with the current time, and for images a sample size of 1440 by 900, since no
// real file exists yet. A matching extension is stripped before one is added, so that a template
// ending in .png does not show it twice.
QString previewName(const QString& templateText, FilenameTemplate::OutputKind kind)
{
    const bool image = kind == FilenameTemplate::OutputKind::image;
    FilenameTemplate::Context context { QDateTime::currentDateTime(), std::nullopt };
    if (image) {
        context.imageSize = QSizeF(1440, 900);
    }
    const QString extension = image ? QStringLiteral("png") : QStringLiteral("mp4");
    const QString base = FilenameTemplate::renderBase(kind, templateText, context, false);
    return FilenameTemplate::sanitizeBase(FilenameTemplate::stripMatchingExtension(base, extension),
               image ? QStringLiteral("vistel") : QStringLiteral("vistel-rec"))
        + QLatin1Char('.') + extension;
}

} // namespace

FilenameRuleCard::FilenameRuleCard(QWidget* parent)
    : CardView(parent)
    , presetPopup_(new QComboBox(this))
    , imageField_(new PasteableTextField(PasteableTextField::Kind::plain, this))
    , recordingField_(new PasteableTextField(PasteableTextField::Kind::plain, this))
    , imagePreview_(SettingsStyle::label(QString(), 11, QFont::Normal, SettingsStyle::white(0.58), this))
    , recordingPreview_(SettingsStyle::label(QString(), 11, QFont::Normal, SettingsStyle::white(0.58), this))
{
    imageField_->setText(Defaults::imageFilenameTemplate());
    recordingField_->setText(Defaults::recordingFilenameTemplate());
    for (PasteableTextField* field : { imageField_, recordingField_ }) {
        field->setFont(monospaced(12));
        field->onFocus = [this](PasteableTextField* focused) {
            activeField_ = focused;
            updateStoredCursor(focused);
        };
        // Runs for typing and not for setText(), so presets and inserted tokens do not come back
        // through here.
        connect(field, &QLineEdit::textEdited, this, [this, field] {
            updateStoredCursor(field);
            persistTemplates();
            updatePreviews();
            syncPresetSelection();
        });
        connect(field, &QLineEdit::cursorPositionChanged, this, [this, field] { updateStoredCursor(field); });
    }
    // The carets start at the end, so a token clicked before a field was focused is appended to
    // the image template: at 20 for "vistel-{date}-{time}".
    imageCursorLocation_ = int(imageField_->text().size());
    recordingCursorLocation_ = int(recordingField_->text().size());
    activeField_ = imageField_;
    imagePreview_->setFont(monospaced(11));
    recordingPreview_->setFont(monospaced(11));
    buildUI();
    // Needed after buildUI(), which leaves the popup empty and the previews blank.
    refreshLocalization();
}

void FilenameRuleCard::buildUI()
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 12, 14, 12);
    stack->setSpacing(10);
    QLabel* title = texts_.text(SettingsStyle::primaryLabel(QString(), this), QStringLiteral("filenameRuleTitle"));
    texts_.toolTip(title, QStringLiteral("filenameRuleSubtitle"));
    stack->addWidget(title);
    stack->addWidget(SettingsStyle::rowDivider(this));

    auto* presetRow = new QHBoxLayout;
    presetRow->setSpacing(12);
    presetRow->addWidget(
        texts_.text(SettingsStyle::primaryLabel(QString(), this), QStringLiteral("filenameRulePresetLabel")));
    presetPopup_->setFont(SettingsStyle::font(12, QFont::Normal));
    presetPopup_->setMinimumWidth(160);
    presetRow->addWidget(presetPopup_, 1);
    stack->addLayout(presetRow);
    // activated is sent for the user's choice and not for setCurrentIndex(), so
    // syncPresetSelection() can move the popup without applying a preset.
    connect(presetPopup_, &QComboBox::activated, this, [this](int index) { selectPreset(index); });

    const std::tuple<const char*, PasteableTextField*, QLabel*> sections[] = {
        { "filenameRuleImageLabel", imageField_, imagePreview_ },
        { "filenameRuleRecordingLabel", recordingField_, recordingPreview_ },
    };
    for (const auto& [labelKey, field, preview] : sections) {
        stack->addWidget(SettingsStyle::rowDivider(this));
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(texts_.text(SettingsStyle::primaryLabel(QString(), this), QLatin1String(labelKey)));
        column->addWidget(field);
        // The ignored width keeps a long file name from widening the card.
        preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(preview);
        stack->addLayout(column);
    }

    stack->addWidget(SettingsStyle::rowDivider(this));
    stack->addWidget(
        texts_.text(SettingsStyle::primaryLabel(QString(), this), QStringLiteral("filenameRuleVariablesLabel")));
    auto* variables = new QHBoxLayout;
    variables->setSpacing(8);
    for (const auto& [titleKey, token] : kVariables) {
        auto* button = new QPushButton(this);
        button->setFont(SettingsStyle::font(11, QFont::Normal));
        // Five of them share one row: they may be narrower than the style's usual button.
        button->setMinimumWidth(1);
        // The field being edited keeps its focus and caret.
        button->setFocusPolicy(Qt::NoFocus);
        texts_.text(button, QLatin1String(titleKey));
        // A copy for the lambda, which lives on after the loop.
        const QString tokenText = QLatin1String(token);
        connect(button, &QPushButton::clicked, this, [this, tokenText] { insertVariable(tokenText); });
        variables->addWidget(button);
        variableButtons_.push_back(button);
    }
    variables->addStretch(1);
    stack->addLayout(variables);
}

void FilenameRuleCard::refreshLocalization()
{
    texts_.refresh();
    // clear() resets the index, so it is read first; it is -1 on the first call from the
    // constructor.
    const int selected = presetPopup_->currentIndex();
    presetPopup_->clear();
    for (const PresetTemplates& preset : kPresets) {
        presetPopup_->addItem(localized(preset.titleKey));
    }
    if (selected >= 0 && selected < presetCount) {
        presetPopup_->setCurrentIndex(selected);
    }
    updatePreviews();
    // Has the last word on the selected row, which follows from the templates in the fields and
    // not from the remembered index.
    syncPresetSelection();
}

void FilenameRuleCard::updatePreviews()
{
    imagePreview_->setText(
        localized("filenameRulePreview").arg(previewName(imageField_->text(), FilenameTemplate::OutputKind::image)));
    recordingPreview_->setText(localized("filenameRulePreview")
                                   .arg(previewName(recordingField_->text(), FilenameTemplate::OutputKind::recording)));
}

void FilenameRuleCard::syncPresetSelection()
{
    // Starts after custom and stops at counter (1 to 4). The restore entry is left out because its
    // templates equal the short preset's, so choosing it shows the short preset. Both fields must
    // match the same entry: a compact image template beside a short recording template counts as
    // custom.
    for (int i = 1; i <= int(Preset::counter); ++i) {
        const PresetTemplates& preset = kPresets[size_t(i)];
        if (imageField_->text() == QLatin1String(preset.image)
            && recordingField_->text() == QLatin1String(preset.recording)) {
            presetPopup_->setCurrentIndex(i);
            return;
        }
    }
    presetPopup_->setCurrentIndex(int(Preset::custom));
}

void FilenameRuleCard::persistTemplates()
{
    const QString image = imageField_->text().trimmed();
    const QString recording = recordingField_->text().trimmed();
    // A field that is empty or holds just spaces stores the default, while the field itself is
    // left as typed.
    Defaults::setImageFilenameTemplate(image.isEmpty() ? kImageDefault : image);
    Defaults::setRecordingFilenameTemplate(recording.isEmpty() ? kRecordingDefault : recording);
}

void FilenameRuleCard::selectPreset(int index)
{
    // Custom has no templates to apply, so choosing it leaves the fields alone; an index outside
    // the table is ignored too.
    if (index <= int(Preset::custom) || index >= presetCount) {
        return;
    }
    const PresetTemplates& preset = kPresets[size_t(index)];
    imageField_->setText(QLatin1String(preset.image));
    recordingField_->setText(QLatin1String(preset.recording));
    // Set by hand because updateStoredCursor() ignores a field without focus.
    imageCursorLocation_ = int(imageField_->text().size());
    recordingCursorLocation_ = int(recordingField_->text().size());
    persistTemplates();
    updatePreviews();
    syncPresetSelection();
}

int& FilenameRuleCard::cursorLocation(PasteableTextField* field)
{
    // Returns a reference so that callers can also assign the caret; a field other than the
    // recording one maps to the image caret.
    return field == recordingField_ ? recordingCursorLocation_ : imageCursorLocation_;
}

void FilenameRuleCard::updateStoredCursor(PasteableTextField* field)
{
    // setText() can move the caret of an unfocused field, and that must not replace the place the
    // user left it.
    if (!field->hasFocus()) {
        return;
    }
    // With a selection its start is kept, so a token goes in front of the selected text:
    // characters 7 to 13 selected give 7.
    const int start = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    cursorLocation(field) = std::clamp(start, 0, int(field->text().size()));
}

// Null when neither field has the focus; insertVariable() then falls back to the field last used.
PasteableTextField* FilenameRuleCard::currentlyEditingField() const
{
    if (imageField_->hasFocus()) {
        return imageField_;
    }
    return recordingField_->hasFocus() ? recordingField_ : nullptr;
}

void FilenameRuleCard::insertVariable(const QString& token)
{
    if (token.isEmpty()) {
        return;
    }
    PasteableTextField* field = currentlyEditingField();
    if (!field) {
        field = activeField_ ? activeField_.data() : imageField_;
    }
    activeField_ = field;
    // Takes the live caret if the field has the focus; otherwise the remembered one stays.
    updateStoredCursor(field);
    QString text = field->text();
    // Read before setText() below, which moves the caret to the end and can overwrite the stored
    // position. The clamp keeps the index inside the present text.
    const int at = std::clamp(cursorLocation(field), 0, int(text.size()));
    text.insert(at, token);
    field->setText(text);
    // Just behind the token: inserting the six characters of {time} at 7 puts the caret at 13.
    const int caret = std::clamp(at + int(token.size()), 0, int(text.size()));
    // The focus comes first, so that the caret set next overrides whatever gaining focus does to
    // it.
    field->setFocus();
    field->setCursorPosition(caret);
    cursorLocation(field) = caret;
    persistTemplates();
    updatePreviews();
    syncPresetSelection();
}
