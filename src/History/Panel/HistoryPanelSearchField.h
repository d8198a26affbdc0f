#pragma once

#include <QWidget>

#include <functional>

class HistoryPanelSearchClearButton;
class QLineEdit;

// The panel's search input: a dark capsule with a single-line text field and
// a round clear button at the right.
class HistoryPanelSearchField final : public QWidget {
public:
    explicit HistoryPanelSearchField(QWidget* parent = nullptr);

    std::function<void(const QString&)> onTextChanged;
    std::function<void()> onClear;
    std::function<void(bool)> onEditingStateChanged;

    QString placeholder;
    void updatePlaceholder();
    const QString& clearAccessibilityLabel() const { return clearAccessibilityLabel_; }
    void setClearAccessibilityLabel(const QString& label);

    QString text() const;
    // Sets the text without reporting a change.
    void setText(const QString& text);
    void focusTextField();
    // Ends editing when the text field has the keyboard.
    void resignFocus();
    bool isEditing() const;

    QLineEdit* textField() const { return textField_; }
    HistoryPanelSearchClearButton* clearButton() const { return clearButton_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* textField_;
    HistoryPanelSearchClearButton* clearButton_;
    QString clearAccessibilityLabel_;
    bool settingText_ = false;
};
