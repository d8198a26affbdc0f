#pragma once

#include <QColor>
#include <QToolButton>

// A title-row button of the preview: a line icon by symbol name in one tint,
// and the hover tip that names the action and its key.
class HistoryPreviewActionButton final : public QToolButton {
    Q_OBJECT
public:
    static constexpr double iconPointSize = 13;
    // The tint of a button whose mode is on (saving, recognised text shown).
    static QColor activeTint() { return QColor(52, 199, 89); }

    explicit HistoryPreviewActionButton(QWidget* parent = nullptr);

    QString hoverTip;

    void setSymbol(const QString& name);
    const QString& symbol() const { return symbol_; }
    // An invalid colour is the secondary label colour of the window's appearance.
    void setTint(const QColor& tint);
    const QColor& tint() const { return tint_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateIcon();

    QString symbol_;
    QColor tint_;
};
