// The device layer over RtAudio and RtMidi: the program's audio and MIDI devices. Its own
// library, so that only the program and the tests that open real devices link the two.
#pragma once

#include "kit/app/AppDevices.h"

namespace iplug
{
std::unique_ptr<AppDeviceLayer> MakeRtDeviceLayer();
} // namespace iplug
