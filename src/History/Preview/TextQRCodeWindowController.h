#pragma once

#include "History/Panel/HistoryPanelPointer.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <memory>

class QLabel;
class QScreen;
class QWidget;

// A QR code of a history text with the text above it, in a small window that
// closes as soon as the user clicks anywhere else. One window at a time.
class TextQRCodeWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr int contentWidth = 540;
    static constexpr int contentHeight = 650;
    static constexpr int codeSide = 350;

    static bool canGenerateQRCode(const QString& text);
    // Shows the window centred on the screen; nothing for a text that cannot
    // be encoded (an open window then stays). The pointer reports clicks.
    static void present(const QString& text, QScreen* screen, HistoryPanelPointer* pointer);
    // The open window's controller, if any.
    static TextQRCodeWindowController* current();

    ~TextQRCodeWindowController() override;

    QWidget* window() const { return window_.get(); }
    QLabel* codeView() const { return codeView_; }
    bool isMonitoringClicks() const { return outsideClickMonitor_ != nullptr; }
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextQRCodeWindowController(const QString& text, const QImage& code, HistoryPanelPointer* pointer);
    void buildContent(const QString& text, const QImage& code);
    void startOutsideClickMonitoring();
    void stopOutsideClickMonitoring();
    void closeForOutsideClickIfNeeded(QPointF screenPoint);
    // Escape and the close button: the keyboard goes back where it came from.
    void closeByUser();
    void windowWillClose();

    std::unique_ptr<QWidget> window_;
    QLabel* codeView_ = nullptr;
    HistoryPanelPointer* pointer_;
    std::unique_ptr<HistoryPanelPointer::Monitor> outsideClickMonitor_;
    bool closed_ = false;
};
