/*
 * Answers fixed questions about a provider kind: which settings it takes, whether its results
 * carry line boxes, and where its documentation lives. The functions keep no state and work from
 * the kind alone. Two of them build on needsModel, so a kind added there also gains an endpoint
 * and loses its geometry.
 */
#include "Translation/OCRProviderKindInfo.h"

namespace OCRProviderKindInfo {

bool needsModel(OCRProviderKind kind)
{
    return kind == OCRProviderKind::openAICompatible || kind == OCRProviderKind::ollama;
}

bool needsSecret(OCRProviderKind kind)
{
    return kind == OCRProviderKind::baidu || kind == OCRProviderKind::tencent;
}

bool needsEndpoint(OCRProviderKind kind)
{
    return kind == OCRProviderKind::azure || needsModel(kind);
}

bool hasGeometry(OCRProviderKind kind)
{
    return !needsModel(kind);
}

QUrl documentationURL(OCRProviderKind kind)
{
    switch (kind) {
    case OCRProviderKind::apple:
        return QUrl(QStringLiteral("https://tesseract-ocr.github.io/tessdoc/"));
    case OCRProviderKind::baidu:
        return QUrl(QStringLiteral("https://ai.baidu.com/ai-doc/OCR/zk3h7xz52"));
    case OCRProviderKind::tencent:
        return QUrl(QStringLiteral("https://cloud.tencent.com/document/product/866/33526"));
    case OCRProviderKind::google:
        return QUrl(QStringLiteral("https://cloud.google.com/vision/docs/ocr"));
    case OCRProviderKind::azure:
        return QUrl(QStringLiteral(
            "https://learn.microsoft.com/azure/ai-services/computer-vision/how-to/call-analyze-image-40"));
    case OCRProviderKind::ocrSpace:
        return QUrl(QStringLiteral("https://ocr.space/ocrapi"));
    case OCRProviderKind::openAICompatible:
        return QUrl(QStringLiteral("https://platform.openai.com/docs/guides/images-vision"));
    case OCRProviderKind::ollama:
        return QUrl(QStringLiteral("https://ollama.com/blog/vision-models"));
    }
    // Reached only by a value that matches no case above; the result is then an empty QUrl, which
    // callers can tell by isEmpty().
    return {};
}

} // namespace OCRProviderKindInfo
