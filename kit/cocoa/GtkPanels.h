// The panel backend of the programs: GTK's file chooser, run as a modal dialog in a nested
// main loop (timers keep firing while it is open) with a filter per allowed content type.
#pragma once

#include "kit/cocoa/CocoaPanels.h"

#include <memory>

namespace cocoa
{

std::unique_ptr<PanelBackend> MakeGtkPanelBackend();

} // namespace cocoa
