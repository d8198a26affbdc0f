#pragma once

#include <QWidget>

class QPainter;

// A transient pop-up holding one content view, shown over an anchor view
// (under it when there is no room above). A click elsewhere closes it; it
// deletes itself when closed.
class PopoverWindow : public QWidget {
    Q_OBJECT
public:
    // Takes the content; shows at once.
    static PopoverWindow* show(QWidget* content, QWidget* anchor);

    QWidget* content() const { return content_; }
    // The rounded card a popover's content draws itself on.
    static void paintContentBackground(QPainter& painter, const QWidget& content);

private:
    explicit PopoverWindow(QWidget* content);

    QWidget* content_;
};
