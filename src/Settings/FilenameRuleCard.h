#pragma once

#include "Settings/CardView.h"
#include "Settings/LocalizedTexts.h"

#include <QPointer>

class PasteableTextField;
class QComboBox;
class QLabel;
class QPushButton;

// The file-name templates of saved screenshots and recordings: six presets,
// tokens inserted at the caret and the names they give, rendered live. Every
// edit is stored at once; a blank template stores the default.
class FilenameRuleCard final : public CardView {
public:
    enum class Preset { custom, shortName, compact, unique, counter, restore };
    static constexpr int presetCount = 6;

    explicit FilenameRuleCard(QWidget* parent = nullptr);

    void refreshLocalization();

    QComboBox* presetPopup() const { return presetPopup_; }
    PasteableTextField* imageField() const { return imageField_; }
    PasteableTextField* recordingField() const { return recordingField_; }
    QLabel* imagePreview() const { return imagePreview_; }
    QLabel* recordingPreview() const { return recordingPreview_; }
    const std::vector<QPushButton*>& variableButtons() const { return variableButtons_; }
    void selectPreset(int index);

private:
    void buildUI();
    void updatePreviews();
    void syncPresetSelection();
    void persistTemplates();
    void updateStoredCursor(PasteableTextField* field);
    void insertVariable(const QString& token);
    PasteableTextField* currentlyEditingField() const;
    int& cursorLocation(PasteableTextField* field);

    LocalizedTexts texts_;
    QComboBox* presetPopup_;
    PasteableTextField* imageField_;
    PasteableTextField* recordingField_;
    QLabel* imagePreview_;
    QLabel* recordingPreview_;
    std::vector<QPushButton*> variableButtons_;
    QPointer<PasteableTextField> activeField_;
    int imageCursorLocation_ = 0;
    int recordingCursorLocation_ = 0;
};
