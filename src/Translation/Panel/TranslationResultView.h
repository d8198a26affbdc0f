#pragma once

#include "Translation/TranslationProviderKind.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class AnimatedGradientTextLabel;
class FrameBudgetQueue;
class PanelTextView;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// One provider's card: its name in a header that collapses the card, a
// shimmering status while the answer streams in, the growing text (updated
// at most 30 times a second after the first chunk), the failure with Retry,
// and a copy button. Laying out the text is the heavy part: the first chunk,
// the flushes and the end of the stream run through a FrameBudgetQueue, at
// once when it is idle, else a pass or two of the event loop later; until its
// end has run the card still looks as while streaming. The panel shares one
// queue among its cards; a card on its own has its own.
class TranslationResultView : public QWidget {
    Q_OBJECT
public:
    static constexpr int flushIntervalMs = 33;
    static constexpr int minimumTextHeight = 34;
    static constexpr int minimumMeasureWidth = 220;

    TranslationResultView(TranslationProviderKind kind, std::function<void()> onRetry,
        std::function<void()> onLayoutChange, FrameBudgetQueue* updates = nullptr);
    ~TranslationResultView() override;

    TranslationProviderKind kind() const { return kind_; }
    static QString providerName(TranslationProviderKind kind);

    void reset();
    void append(const QString& chunk);
    void flushPendingDelta();
    void updateTextHeight();
    void markSuccess();
    void markFailure(std::exception_ptr error);
    void toggleCollapsed();
    void copyTapped();

    // What is shown, and what is waiting for the next flush.
    QString shownText() const;
    // True from markSuccess() or markFailure() until the card shows the end.
    bool isEnding() const { return ending_.has_value(); }
    const QString& pendingDelta() const { return pendingDelta_; }
    bool isCollapsed() const { return isCollapsed_; }
    int textHeight() const { return textHeight_; }
    PanelTextView* textView() const { return textView_; }
    QToolButton* copyButton() const { return copyButton_; }
    QPushButton* retryButton() const { return retryButton_; }
    QLabel* errorStatusLabel() const { return errorStatusLabel_; }
    AnimatedGradientTextLabel* loadingStatusLabel() const { return loadingStatusLabel_; }
    QWidget* contentStack() const { return contentStack_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How the stream ended; no error is a success.
    struct Ending {
        std::exception_ptr error;
    };

    void end(Ending ending);
    void showEnding(const Ending& ending);
    void setTextHeight(int height);

    TranslationProviderKind kind_;
    AnimatedGradientTextLabel* loadingStatusLabel_;
    QLabel* errorStatusLabel_;
    QWidget* contentStack_;
    QWidget* textContainer_;
    PanelTextView* textView_;
    QPushButton* retryButton_;
    QToolButton* copyButton_;
    QLabel* chevronView_;
    bool isCollapsed_ = false;
    int textHeight_ = minimumTextHeight;
    std::function<void()> onRetry_;
    std::function<void()> onLayoutChange_;
    QString pendingDelta_;
    QTimer* pendingFlush_;
    std::optional<Ending> ending_;
    QPointer<FrameBudgetQueue> updates_;
};
