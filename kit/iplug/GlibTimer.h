// The main-loop backend of Timer: each timer is a GLib timeout on the default main context, so
// it ticks inside GTK's nested loops too (modal dialogs, file panels).
#pragma once

#include "kit/iplug/ITimer.h"

namespace iplug
{
Timer::Factory MakeGlibTimerFactory();
} // namespace iplug
