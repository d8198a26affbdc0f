/*
 * Declares the view that joins the shell outline, the panel body and the collapsed label under one
 * expanded or collapsed state. Its owner feeds it screen measures through updateGeometry(),
 * changes state through setExpanded(), and reaches the shell and the body through accessors for
 * what this class does not wrap.
 */
#pragma once

#include "History/Panel/HistoryNotchGeometry.h"
#include "History/Panel/HistoryPanelServices.h"
#include "History/Store/HistoryEntry.h"
#include "Platform/NotificationCenter.h"

#include <QSizeF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HistoryNotchFadeCover;
class HistoryNotchShellView;
class HistoryPanelContentView;
class QLabel;
class QVariantAnimation;
class SerialQueue;

// The notch window's content: a black island at the top centre that shows
// the word for the history and the number of entries while collapsed, and
// grows into the panel body when expanded.
class HistoryNotchRootView final : public QWidget {
public:
    HistoryNotchRootView(
        std::function<void(const HistoryEntry&)> onEditEntry, HistoryPanelServices services, QWidget* parent = nullptr);
    ~HistoryNotchRootView() override;

    // Hides QWidget::geometry(): this returns the notch measures, not the widget's rectangle.
    const HistoryNotchGeometry& geometry() const { return geometry_; }
    void updateGeometry(const std::optional<HistoryNotchGeometry::Screen>& screen);

    bool isExpanded() const { return isExpanded_; }
    void setExpanded(bool expanded, bool animated);
    // The size of the state being moved to, set at once; the outline on screen may still be
    // springing towards it.
    QSizeF currentSize() const { return currentSize_; }
    void layoutShell(bool animated);
    void refreshCollapsedLabel();

    void setOnRequestDismiss(std::function<void()> callback);
    void setOnLockStateChanged(std::function<void(bool)> callback);

    HistoryPanelContentView* contentView() const { return contentView_; }
    HistoryNotchShellView* shellView() const { return shellView_; }
    QString collapsedLabelText() const;
    double contentAlpha() const { return contentAlpha_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyAlphas(double contentAlpha);

    // Declaration order is construction order here: the content view's initializer reads services_
    // and shellView_, so both must stay above it.
    HistoryPanelServices services_;
    HistoryNotchGeometry geometry_;
    HistoryNotchShellView* shellView_;
    HistoryPanelContentView* contentView_;
    HistoryNotchFadeCover* fadeCover_;
    QLabel* collapsedLabel_;
    std::unique_ptr<SerialQueue> countQueue_;
    bool isExpanded_ = false;
    QSizeF currentSize_;
    // Number of the latest label refresh; a count that carries an older number is dropped.
    quint64 countGeneration_ = 0;
    double contentAlpha_ = 0;
    QVariantAnimation* fade_;
    std::vector<std::unique_ptr<NotificationCenter::ObserverToken>> observers_;
    std::unique_ptr<QObject> deliveryContext_;
};
