// Ondavel as an LV2 plug-in: its URI, the names inside its bundle, and its plug-in class (the
// factory that makes the instrument, and the rewrite of the sample path in its state).
#pragma once

#include "kit/lv2/Lv2Plugin.h"
#include "kit/lv2/Lv2Turtle.h"

inline constexpr const char* kOndavelLv2URI = "urn:tarnwick:ondavel";
inline constexpr const char* kOndavelLv2UiURI = "urn:tarnwick:ondavel#ui";
inline constexpr lv2::BundleNames kOndavelBundleNames = {kOndavelLv2URI, "ondavel.so", "ondavel.ttl", kOndavelLv2UiURI};

extern const lv2::PluginClass kOndavelLv2Class;
