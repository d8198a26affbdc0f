/*
 * Puts a fake clipboard in place as the general one, then another, empty one when the object goes.
 */
#include "support/panel/PanelTestSupport.h"

namespace PanelTestSupport {

ScopedPasteboard::ScopedPasteboard()
{
    auto pasteboard = std::make_unique<FakePasteboard>();
    // Taken before the move, which empties the local pointer.
    pasteboard_ = pasteboard.get();
    Pasteboard::setGeneral(std::move(pasteboard));
}

ScopedPasteboard::~ScopedPasteboard()
{
    Pasteboard::setGeneral(std::make_unique<FakePasteboard>());
}

QString ScopedPasteboard::text() const
{
    return pasteboard_->string().value_or(QString());
}

} // namespace PanelTestSupport
