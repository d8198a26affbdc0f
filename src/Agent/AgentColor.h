#pragma once

#include <QColor>
#include <QString>

#include <optional>

// Colours of agent annotations, in sRGB.
namespace AgentColor {

QColor defaultRed();
QColor defaultYellow();

// "#RGB", "#RRGGBB" or "#RRGGBBAA", with or without "#", digits in either case.
std::optional<QColor> parse(const QString& text);

} // namespace AgentColor
