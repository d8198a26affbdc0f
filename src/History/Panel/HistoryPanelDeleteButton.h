#pragma once

#include "History/Panel/HistoryPanelControl.h"

class HistoryPanelCenteredTextView;
class QVariantAnimation;

// The trash button that widens into a red confirmation pill: the first press
// arms it, the second deletes. The owner sets its width.
class HistoryPanelDeleteButton final : public HistoryPanelControl {
public:
    explicit HistoryPanelDeleteButton(QWidget* parent = nullptr);

    static QColor collapsedBackgroundColor();

    const QString& labelText() const { return labelText_; }
    HistoryPanelCenteredTextView* label() const { return label_; }
    void setLabelText(const QString& text);
    bool isConfirming() const { return isConfirming_; }
    void setConfirming(bool confirming, bool animated);
    // The width while confirming: at least 96, else the text plus the icon.
    double expandedWidth() const;
    // Enabled at alpha 1, disabled at 0.35 (and deaf to presses).
    void setButtonEnabled(bool enabled);
    double displayAlpha() const { return isEnabled() ? 1.0 : 0.35; }

    // Icon and label frames for the current width (widget points).
    QRectF iconFrame() const;
    QRectF labelFrame() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double labelWidth() const;
    void layoutLabel();

    QString labelText_;
    bool isConfirming_ = false;
    double labelAlpha_ = 0;
    QVariantAnimation* labelFade_;
    HistoryPanelCenteredTextView* label_;
};
