#pragma once

#include <QWidget>

// A fixed-height drawing of what a setting does, drawn dimmed or without its
// effect while the setting is off.
class PreviewView : public QWidget {
public:
    PreviewView(int height, QWidget* parent);

    bool isEffectEnabled() const { return effectEnabled_; }
    void setEffectEnabled(bool enabled);

private:
    bool effectEnabled_ = true;
};
