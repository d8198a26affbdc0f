/*
 * Recovers the type behind an opaque exception pointer by rethrowing it into a chain of catch
 * clauses, once to choose the text to show and once to tell a cancellation from a real failure.
 */
#include "Translation/Panel/PanelErrorText.h"

#include "Platform/CancellationError.h"
#include "Platform/NetworkError.h"
#include "Translation/OCRProviderError.h"
#include "Translation/TranslationServiceError.h"
#include "Utilities/Localizer.h"
#include "Utilities/NetworkErrorText.h"

namespace PanelErrorText {

QString describe(std::exception_ptr error)
{
    try {
        // The pointer must hold an exception, as rethrowing a null one is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const TranslationServiceError& e) {
        return e.errorDescription();
    } catch (const OCRProviderError& e) {
        return e.errorDescription();
    } catch (const NetworkError& e) {
        return NetworkErrorText::describe(e.code());
    } catch (...) {
        return Localizer::string(QStringLiteral("panelUnknownError"));
    }
}

bool isCancellation(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const NetworkError& e) {
        // A cancelled request can also arrive as a network error, so its code decides.
        return e.code() == NetworkError::cancelled;
    } catch (...) {
        return false;
    }
}

} // namespace PanelErrorText
