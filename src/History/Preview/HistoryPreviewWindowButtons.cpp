// The title-row buttons and their hover tips.
#include "History/Preview/HistoryPreviewWindowController.h"

#include "History/Panel/HistoryPanelPointer.h"
#include "History/Preview/HistoryPreviewActionButton.h"
#include "History/Preview/HistoryPreviewPanel.h"
#include "History/Preview/HistoryPreviewTooltipController.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

#include <QHBoxLayout>

namespace {

// One title-row button. The key letter is only shown in the tip; the key press itself is handled
// in handleKeyDown.
struct ButtonRow {
    const char* symbol;
    const char* tipKey;
    const char* key;
    void (HistoryPreviewWindowController::*action)();
};

} // namespace

// Fills the row once, from the kind the constructor settled on. It must run after the position
// label is added, so that the buttons follow the label.
void HistoryPreviewWindowController::addActionButtons()
{
    using C = HistoryPreviewWindowController;
    static const ButtonRow imageRows[] = {
        { "pencil", "imageMergeContinueEditing", "E", &C::editCurrent },
        { "text.viewfinder", "tipOCR", "O", &C::recognizeCurrent },
        { "doc.on.doc", "tipConfirm", "C", &C::copyCurrent },
        { "pin", "tipPin", "P", &C::pinCurrent },
        { "icloud.and.arrow.up", "tipUpload", "U", &C::uploadCurrent },
    };
    static const ButtonRow videoRows[] = {
        { "doc.on.doc", "tipConfirm", "C", &C::copyCurrent },
    };
    static const ButtonRow textRows[] = {
        { "pencil", "imageMergeContinueEditing", "E", &C::editCurrent },
        { "doc.on.doc", "historyPreviewCopyText", "C", &C::copyCurrent },
        { "character.bubble", "historyPreviewTranslateText", "T", &C::translateCurrent },
        { "qrcode", "historyPreviewConvertToQRCode", "Q", &C::showQRCodeCurrent },
    };
    // The tables differ in length (five image rows, one for video, four for text), so the choice
    // carries a pointer and a count.
    const std::pair<const ButtonRow*, size_t> rows = contentKind_ == ContentKind::image
        ? std::pair<const ButtonRow*, size_t>(imageRows, std::size(imageRows))
        : contentKind_ == ContentKind::video ? std::pair<const ButtonRow*, size_t>(videoRows, std::size(videoRows))
                                             : std::pair<const ButtonRow*, size_t>(textRows, std::size(textRows));
    for (size_t i = 0; i < rows.second; ++i) {
        const ButtonRow& row = rows.first[i];
        auto* button = new HistoryPreviewActionButton(titlebarActionStack_);
        const QString tip = Localizer::string(QString::fromLatin1(row.tipKey));
        button->setSymbol(QString::fromLatin1(row.symbol));
        button->hoverTip = tip + QStringLiteral(" (") + QString::fromLatin1(row.key) + QLatin1Char(')');
        button->setAccessibleName(tip);
        const auto action = row.action;
        connect(button, &QToolButton::clicked, this, [this, action] { (this->*action)(); });
        actionStackLayout_->addWidget(button);
        actionButtons_.push_back(button);
        // Buttons that other code changes later are recognized by their action, so the rows can be
        // reordered freely. A kind without such a row leaves the pointer as it was, and users test
        // it first.
        if (row.action == &C::editCurrent) {
            editButton_ = button;
        } else if (row.action == &C::recognizeCurrent) {
            ocrButton_ = button;
            // Recognition starts out disabled and has to be enabled separately.
            button->setEnabled(false);
        } else if (row.action == &C::uploadCurrent) {
            uploadButton_ = button;
        } else if (row.action == &C::showQRCodeCurrent) {
            qrCodeButton_ = button;
        }
    }
}

// Polls the pointer 60 times a second instead of relying on enter and leave events. A second call
// while the timer runs does nothing, and without a clock there are no tips.
void HistoryPreviewWindowController::startActionHoverTracking()
{
    if (actionHoverTimer_ || !services_.clock) {
        return;
    }
    // A tick that comes after the controller is gone finds a null pointer and does nothing.
    QPointer<HistoryPreviewWindowController> self(this);
    actionHoverTimer_ = services_.clock->every(1.0 / 60, [self] {
        if (self) {
            self->refreshActionHoverState();
        }
    });
    // A button already under the pointer gets its tip now, not at the first tick.
    refreshActionHoverState();
}

// Stops the ticks but leaves a visible tip alone; releaseResources hides it right after.
void HistoryPreviewWindowController::stopActionHoverTracking()
{
    actionHoverTimer_.reset();
    hoveredActionButton_.clear();
}

// Clearing the hovered button as well makes the next tick treat it as new, so its tip comes back
// with current text and place.
void HistoryPreviewWindowController::forgetHoveredButton()
{
    tooltipController_->hide();
    hoveredActionButton_.clear();
}

// One tick: finds the button under the pointer and acts only when that differs from the last one.
void HistoryPreviewWindowController::refreshActionHoverState()
{
    if (!window_ || !window_->isVisible() || !services_.pointer) {
        if (hoveredActionButton_) {
            forgetHoveredButton();
        }
        return;
    }
    // The pointer service counts y upwards, while Qt's global coordinates count it downwards.
    const QPointF global = YUpGeometry::screenToGlobal(services_.pointer->location());
    HistoryPreviewActionButton* found = nullptr;
    for (HistoryPreviewActionButton* button : actionButtons_) {
        // Disabled buttons count: their tip says why.
        if (button->isVisible() && button->window() == window_.get()
            && button->rect().contains(button->mapFromGlobal(global).toPoint())) {
            found = button;
            break;
        }
    }
    if (!found) {
        if (hoveredActionButton_) {
            forgetHoveredButton();
        }
        return;
    }
    // Without this the tip would be shown again on every tick while the pointer rests.
    if (found == hoveredActionButton_) {
        return;
    }
    hoveredActionButton_ = found;
    tooltipController_->show(found->hoverTip, found);
}

// For a tip whose text changes under a resting pointer: the tick skips a button that is already
// hovered, so the new text has to be shown from here.
void HistoryPreviewWindowController::showTipIfHovered(HistoryPreviewActionButton* button)
{
    if (button && button == hoveredActionButton_) {
        tooltipController_->show(button->hoverTip, button);
    }
}
