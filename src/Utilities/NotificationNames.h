/*
 * Defines the strings that tell one change notification from another. The constants are inline
 * constexpr, so source files that include the header share one object per name, built at compile
 * time with no start-up order to mind. A QLatin1String only points at its literal, which lives as
 * long as the program.
 */
#pragma once

#include <QLatin1String>

// Names of the in-process change notifications (posted with no payload through
// NotificationCenter). Other areas add their own names to this namespace.
namespace NotificationNames {

// Each string repeats its constant's name behind a common prefix. Keep them distinct:
// QLatin1String compares by content, so equal strings could not be told apart.
inline constexpr QLatin1String languageDidChange { "vistel.languageDidChange" };
inline constexpr QLatin1String historyCacheEnabledDidChange { "vistel.historyCacheEnabledDidChange" };
inline constexpr QLatin1String clipboardTextCacheEnabledDidChange { "vistel.clipboardTextCacheEnabledDidChange" };
inline constexpr QLatin1String historyCacheLimitDidChange { "vistel.historyCacheLimitDidChange" };
inline constexpr QLatin1String clipboardTextHistoryLimitDidChange { "vistel.clipboardTextHistoryLimitDidChange" };
inline constexpr QLatin1String historyDidUpdate { "vistel.historyDidUpdate" };
inline constexpr QLatin1String recordingSaveDirectoryDidChange { "vistel.recordingSaveDirectoryDidChange" };
inline constexpr QLatin1String historyPanelDisplayModesDidChange { "vistel.historyPanelDisplayModesDidChange" };
inline constexpr QLatin1String hotkeyDidChange { "vistel.hotkeyDidChange" };
inline constexpr QLatin1String editorShortcutsDidChange { "vistel.editorShortcutsDidChange" };
inline constexpr QLatin1String translationConfigDidChange { "vistel.translationConfigDidChange" };
inline constexpr QLatin1String uploadProvidersDidChange { "vistel.uploadProvidersDidChange" };
inline constexpr QLatin1String updateStateDidChange { "vistel.updateStateDidChange" };

} // namespace NotificationNames
