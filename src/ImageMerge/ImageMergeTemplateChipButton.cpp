/*
 * Builds a chip whose localised caption comes from its template, and keeps the template for
 * mergeTemplate().
 */
#include "ImageMerge/ImageMergeTemplateChipButton.h"

#include "Utilities/Localizer.h"

ImageMergeTemplateChipButton::ImageMergeTemplateChipButton(ImageMergeTemplate mergeTemplate, QWidget* parent)
    : ImageMergeChipButton(Localizer::string(ImageMergeTemplates::titleKey(mergeTemplate)), 38, 13, parent)
    , template_(mergeTemplate)
{
}
