/*
 * Maps each template to the key under which its chip caption is looked up.
 */
#include "ImageMerge/ImageMergeTemplate.h"

QString ImageMergeTemplates::titleKey(ImageMergeTemplate value)
{
    switch (value) {
    case ImageMergeTemplate::horizontal:
        return QStringLiteral("imageMergeTemplateHorizontal");
    case ImageMergeTemplate::vertical:
        return QStringLiteral("imageMergeTemplateVertical");
    case ImageMergeTemplate::grid:
        return QStringLiteral("imageMergeTemplateGrid");
    case ImageMergeTemplate::longStitch:
        return QStringLiteral("imageMergeTemplateLongStitch");
    }
    // A value cast from outside the four enumerators lands here and gets an empty key.
    return {};
}
