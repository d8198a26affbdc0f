#pragma once

#include <QWidget>

// A hairline that fades in and out across the sidebar, one device pixel high
// at the view's vertical middle.
class SidebarSeparatorView : public QWidget {
public:
    explicit SidebarSeparatorView(int height, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
