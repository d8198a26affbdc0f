/*
 * Carries one of three failure cases either as a thrown exception or as a value inside a result.
 * Both text accessors draw on the same switch, so they cannot disagree.
 */
#pragma once

#include <QString>

#include <exception>

// The one error an encode reports. Each case has a fixed English description.
class ImageOutputEncodingError final : public std::exception {
public:
    enum class Case { missingImage, encoderUnavailable, encodingFailed };

    explicit ImageOutputEncodingError(Case c)
        : case_(c)
    {
    }

    Case errorCase() const { return case_; }

    // The text is a string literal, so the pointer stays valid after the exception is gone.
    const char* what() const noexcept override
    {
        switch (case_) {
        case Case::missingImage:
            return "Could not read image data";
        case Case::encoderUnavailable:
            return "Image encoder unavailable";
        case Case::encodingFailed:
            return "Image encoding failed";
        }
        // Reached only when case_ holds a value outside the enumeration.
        return "Image encoding failed";
    }

    // The descriptions are plain ASCII, which Latin-1 converts unchanged.
    QString description() const { return QString::fromLatin1(what()); }

    static ImageOutputEncodingError missingImage() { return ImageOutputEncodingError(Case::missingImage); }
    static ImageOutputEncodingError encoderUnavailable() { return ImageOutputEncodingError(Case::encoderUnavailable); }
    static ImageOutputEncodingError encodingFailed() { return ImageOutputEncodingError(Case::encodingFailed); }

private:
    Case case_;
};
