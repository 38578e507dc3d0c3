// The panel backend of the programs: GTK's file chooser with a filter per allowed content
// type. A modal panel runs in a nested main loop (timers keep firing while it is open); a
// requested one is shown without one, so the caller's own main loop goes on serving (the
// editor helper keeps answering the instrument), and its answer comes from its response
// signal. Either way the panel keeps the input of the program's other windows while open.
#pragma once

#include "kit/cocoa/CocoaPanels.h"

#include <memory>

namespace cocoa
{

std::unique_ptr<PanelBackend> MakeGtkPanelBackend();

} // namespace cocoa
