/*
 * Builds the freedesktop workspace; the caller owns each new instance.
 */
#include "Platform/Linux/FreedesktopWorkspace.h"

namespace WorkspaceFactory {

std::unique_ptr<Workspace> make()
{
    return std::make_unique<FreedesktopWorkspace>();
}

} // namespace WorkspaceFactory
