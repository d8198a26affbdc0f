/*
 * Reads and writes the editor's settings through the shared UserDefaults store. Getters replace a
 * missing or unusable value with a default and leave the store as it was, so a bad entry stays
 * until a setter overwrites it. The layout passes through normalisation in both directions.
 */
#include "Editor/Toolbar/EditorDefaults.h"

#include "Platform/UserDefaults.h"

#include <algorithm>

namespace {

const QString kToolbarLayout = QStringLiteral("editor.toolbarLayout");
const QString kShortcutConfiguration = QStringLiteral("editor.shortcutConfiguration.v1");
const QString kMosaicBlockSize = QStringLiteral("mosaicBlockSize");

} // namespace

namespace Defaults {

ToolbarLayout toolbarLayout()
{
    const auto stored = UserDefaults::standard().object(kToolbarLayout);
    if (!stored || !std::holds_alternative<UserDefaults::StringListMap>(*stored)) {
        return ToolbarLayout::defaultLayout();
    }
    return ToolbarLayout::fromDictionary(std::get<UserDefaults::StringListMap>(*stored)).normalized();
}

void setToolbarLayout(const ToolbarLayout& layout)
{
    UserDefaults::standard().set(kToolbarLayout, UserDefaults::Value(layout.normalized().dictionary()));
}

EditorShortcutConfiguration editorShortcutConfiguration()
{
    const auto data = UserDefaults::standard().dataForKey(kShortcutConfiguration);
    if (!data) {
        return {};
    }
    return EditorShortcutConfiguration::fromJson(*data).value_or(EditorShortcutConfiguration {});
}

void setEditorShortcutConfiguration(const EditorShortcutConfiguration& configuration)
{
    UserDefaults::standard().setData(kShortcutConfiguration, configuration.toJson());
}

double editorMosaicBlockSize()
{
    UserDefaults& db = UserDefaults::standard();
    const double stored = db.contains(kMosaicBlockSize) ? db.doubleForKey(kMosaicBlockSize) : 0.0;
    // Written as a negated comparison so that NaN also takes the default. For example, 0 and -3
    // give 12, while a stored 2 is raised to 4 and 100 is lowered to 48.
    if (!(stored > 0)) {
        return 12;
    }
    return std::clamp(stored, 4.0, 48.0);
}

} // namespace Defaults
