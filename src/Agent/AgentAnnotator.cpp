/*
 * Takes a spec and an image through to a written PNG. The first annotate overload reads and
 * decodes the input file and hands the image to the second, which checks the spec, builds the
 * annotations and, unless it only validates, renders, finishes, encodes and writes. The limits are
 * measured on a decoded document, so checkedSpec has to run before checkLimits. Faults leave as
 * AgentCLIError exceptions, so a returned object means success.
 */
#include "Agent/AgentAnnotator.h"

#include "Agent/AgentAnnotationDocument.h"
#include "Agent/AgentAnnotationRenderer.h"
#include "Agent/AgentCLIError.h"
#include "Agent/AgentCoordinateMapper.h"
#include "Agent/AgentIO.h"
#include "Agent/AgentJsonValues.h"
#include "Agent/AgentImageFinish.h"
#include "Agent/AgentLimits.h"
#include "Agent/AgentRenderEstimate.h"
#include "Agent/AgentSpecification.h"

#include "ImageOutput/ImageHelpers.h"
#include "ImageOutput/UntrustedImageInput.h"

#include <cmath>

namespace {

// Both halves come from the same spec bytes and travel together, because the render estimate needs
// the two of them.
struct CheckedSpec {
    AgentAnnotationDocument document;
    AgentImageFinish finish;
};

// Everything the contract checks of a spec against an image of this size.
CheckedSpec checkedSpec(const QString& specURL, QSizeF imageSize)
{
    // Tested ahead of the read to give an oversized file its own message. The shift by 20 turns
    // bytes into whole MiB.
    if (UntrustedImageInput::isRegularFile(specURL)
        && UntrustedImageInput::fileSize(specURL) > AgentLimits::maxSpecBytes) {
        throw AgentCLIError::failure(
            QStringLiteral("Spec is larger than %1 MiB: ").arg(AgentLimits::maxSpecBytes >> 20) + specURL);
    }
    const auto spec = UntrustedImageInput::readRegularFile(specURL, AgentLimits::maxSpecBytes);
    if (!spec) {
        throw AgentCLIError::failure(QStringLiteral("Could not read spec ") + specURL);
    }
    // The order decides which fault is reported first: keys, decoding, document, finish, then
    // image size.
    AgentSpecification::validateKeys(*spec);
    AgentAnnotationDocument document = AgentAnnotationDocument::decode(*spec);
    document.validate();
    AgentImageFinish finish = AgentImageFinish::decode(*spec);
    finish.validate(QSize(int(imageSize.width()), int(imageSize.height())));

    if (document.imageSize) {
        // Compared as a whole list, so order and length count: for an 800 x 600 image, [600, 800]
        // and [800] both fail.
        const std::vector<qint64> expected { qint64(imageSize.width()), qint64(imageSize.height()) };
        if (*document.imageSize != expected) {
            throw AgentCLIError::failure(QStringLiteral(
                "imageSize does not match input pixels; inspect the current image and regenerate the spec"));
        }
    }

    return { std::move(document), std::move(finish) };
}

// The limits that keep a render bounded; none of them needs a pixel.
void checkLimits(const AgentAnnotationDocument& document, const AgentImageFinish& finish, QSizeF imageSize)
{
    if (document.annotations.size() > size_t(AgentLimits::maxAnnotations)) {
        throw AgentCLIError::failure(QStringLiteral("Spec has %1 annotations; at most %2 are allowed")
                                         .arg(document.annotations.size())
                                         .arg(AgentLimits::maxAnnotations));
    }
    // Sums the text of all entries, since many texts that each pass the limit in makeAnnotation
    // can still be too much together.
    qint64 characters = 0;
    for (const AgentAnnotationSpec& annotation : document.annotations) {
        characters += annotation.text ? annotation.text->size() : 0;
    }
    if (characters > AgentLimits::maxTextCharacters) {
        throw AgentCLIError::failure(QStringLiteral("Spec has %1 characters of text; at most %2 are allowed")
                                         .arg(characters)
                                         .arg(AgentLimits::maxTextCharacters));
    }
    // Comes last, so the estimate is made only for a document already within the count and text
    // limits.
    AgentRenderEstimate::of(document, finish, QSize(int(imageSize.width()), int(imageSize.height()))).check();
}

} // namespace

namespace AgentAnnotator {

QJsonObject annotate(const AgentAnnotateOptions& options, bool validationOnly)
{
    std::optional<QByteArray> bytes = UntrustedImageInput::readRegularFile(options.inputURL);
    if (!bytes) {
        throw AgentCLIError::failure(QStringLiteral("Could not read input image ") + options.inputURL);
    }
    // A spec beyond the limits for the size the image declares is refused
    // before the image is decoded; its other faults are reported in their
    // usual order, after the image.
    const QSize declared = UntrustedImageInput::declaredSize(*bytes);
    // The product is taken in 64 bits because 65536 x 65536 does not fit a 32-bit int. An empty or
    // too large declared size skips the early check and goes straight to decodeImage.
    if (!declared.isEmpty() && qint64(declared.width()) * declared.height() <= UntrustedImageInput::maxPixelCount) {
        std::optional<CheckedSpec> spec;
        // A fault here only leaves spec empty; the second overload checks the spec again and
        // reports it. checkLimits stays outside the try so that its faults do get out.
        try {
            spec = checkedSpec(options.specURL, declared);
        } catch (const AgentCLIError&) {
        }
        if (spec) {
            checkLimits(spec->document, spec->finish, declared);
        }
    }
    auto image = UntrustedImageInput::decodeImage(*bytes);
    // Frees the encoded file before the render needs its memory.
    bytes.reset();
    if (!image) {
        throw AgentCLIError::failure(QStringLiteral("Could not decode input image ") + options.inputURL);
    }
    if (image->pointSize.width() <= 0 || image->pointSize.height() <= 0) {
        throw AgentCLIError::failure(QStringLiteral("Input image has zero size"));
    }
    return annotate(std::move(*image), options.inputURL, options.specURL, options.outputURL,
        QStringLiteral("agent annotate"), {}, validationOnly);
}

QJsonObject annotate(PointImage baseImage, const QString& inputDescription, const QString& specURL,
    const QString& outputURL, const QString& command, const QJsonObject& extraMetadata, bool validationOnly)
{
    const QSizeF imageSize = baseImage.pointSize;
    const auto [document, finish] = checkedSpec(specURL, imageSize);
    checkLimits(document, finish, imageSize);

    // validate looks at no pixel: mosaics are checked without making their copies.
    const PointImage checkingOnly(QImage(), baseImage.pointSize);
    // A reference, so no further share of the pixels is taken. It must not be read once baseImage
    // has been moved into the renderer.
    const PointImage& source = validationOnly ? checkingOnly : baseImage;
    const AgentCoordinateMapper mapper { imageSize };
    std::vector<AnnotationPtr> annotations;
    for (int i = 0; i < int(document.annotations.size()); ++i) {
        try {
            annotations.push_back(document.annotations[i].makeAnnotation(mapper, source, i));
        } catch (const AgentCLIError& error) {
            // Adds the entry's position, counted from 0, which makeAnnotation's own messages lack:
            // a fault in the third entry starts with "annotations[2]: ".
            throw AgentCLIError::failure(QStringLiteral("annotations[%1]: ").arg(i) + error.message());
        }
    }

    QJsonObject result;
    result.insert(QStringLiteral("ok"), true);
    result.insert(QStringLiteral("input"), inputDescription);
    result.insert(QStringLiteral("spec"), specURL);
    result.insert(QStringLiteral("annotations"), qint64(document.annotations.size()));
    result.insert(QStringLiteral("coordinateSpace"), QStringLiteral("pixels"));
    result.insert(QStringLiteral("origin"), QStringLiteral("top-left"));
    // Returns before any drawing, so outputURL, command and extraMetadata go unused when
    // validating.
    if (validationOnly) {
        result.insert(QStringLiteral("command"), QStringLiteral("agent validate"));
        result.insert(QStringLiteral("image"), AgentJsonValues::size(int(imageSize.width()), int(imageSize.height())));
        return result;
    }

    // Each stage frees what it no longer needs: at 16384 x 16384 pixels every
    // copy of the image is 1 GiB.
    PointImage drawn = AgentAnnotationRenderer::render(std::move(baseImage), annotations);
    annotations.clear();
    const PointImage finished = finish.render(std::move(drawn));
    const auto png = ImageHelpers::pngDataPreservingBacking(finished);
    if (!png) {
        throw AgentCLIError::failure(QStringLiteral("Could not encode output PNG"));
    }
    AgentIO::writeFile(outputURL, *png, QStringLiteral("Could not write output "));
    result.insert(QStringLiteral("command"), command);
    result.insert(QStringLiteral("out"), outputURL);
    // This is the size after finishing, while annotationImage below is the input size that the
    // spec's coordinates refer to.
    result.insert(QStringLiteral("image"), AgentJsonValues::pixelSize(finished));
    result.insert(
        QStringLiteral("annotationImage"), AgentJsonValues::size(int(imageSize.width()), int(imageSize.height())));
    result.insert(QStringLiteral("presentation"), finish.metadata());
    // Inserted last, so a key that is already present is replaced by the caller's value.
    for (auto it = extraMetadata.constBegin(); it != extraMetadata.constEnd(); ++it) {
        result.insert(it.key(), it.value());
    }
    return result;
}

} // namespace AgentAnnotator
