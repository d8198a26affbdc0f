#pragma once

#include <QString>

#include <exception>

// The text the panel shows for a failure of recognition or translation;
// never a URL or a message of a library.
namespace PanelErrorText {

QString describe(std::exception_ptr error);
bool isCancellation(std::exception_ptr error);

} // namespace PanelErrorText
