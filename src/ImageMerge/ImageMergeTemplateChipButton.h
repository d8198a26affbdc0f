#pragma once

#include "ImageMerge/ImageMergeTemplate.h"

#include <QPushButton>

// A template choice in the sidebar: a rounded chip, filled with the accent
// colour while its template is the document's.
class ImageMergeTemplateChipButton : public QPushButton {
    Q_OBJECT
public:
    explicit ImageMergeTemplateChipButton(ImageMergeTemplate mergeTemplate, QWidget* parent = nullptr);

    ImageMergeTemplate mergeTemplate() const { return template_; }
    bool isOn() const { return on_; }
    void setOn(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ImageMergeTemplate template_;
    bool on_ = false;
};
