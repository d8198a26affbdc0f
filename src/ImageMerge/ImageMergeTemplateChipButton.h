#pragma once

#include "ImageMerge/ImageMergeChipButton.h"
#include "ImageMerge/ImageMergeTemplate.h"

// The chip of one template; it is on while its template is the document's.
class ImageMergeTemplateChipButton : public ImageMergeChipButton {
    Q_OBJECT
public:
    explicit ImageMergeTemplateChipButton(ImageMergeTemplate mergeTemplate, QWidget* parent = nullptr);

    ImageMergeTemplate mergeTemplate() const { return template_; }

private:
    ImageMergeTemplate template_;
};
