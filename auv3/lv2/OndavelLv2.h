// Ondavel as an LV2 plug-in: its URI, the names inside its bundle, and its plug-in class (the
// factory that makes the instrument, the rewrite of the sample path in its state, and the lowest
// rate it plays at).
#pragma once

#include "kit/lv2/Lv2Plugin.h"
#include "kit/lv2/Lv2Turtle.h"

inline constexpr const char* kOndavelLv2URI = "urn:tarnwick:ondavel";
inline constexpr const char* kOndavelLv2UiURI = "urn:tarnwick:ondavel#ui";
// The instrument's one preset holds its start-up state.
inline constexpr const char* kOndavelPresetLabels[] = {"Default"};
inline constexpr lv2::BundleNames kOndavelBundleNames = {kOndavelLv2URI,   "ondavel.so",  "ondavel.ttl",
                                                         kOndavelLv2UiURI, "presets.ttl", kOndavelPresetLabels};

// The chord voice's highest note, at the highest root (2000 Hz), 23 semitones up (Major7+9 in its
// third inversion) with 20 cents of detune and 15 of vibrato, is 7705 Hz. Below that rate its
// oscillator would move more than a whole cycle a frame and stop cycling: the voice would hold a
// constant level instead of sounding. 8 kHz is the lowest common rate above it.
inline constexpr double kOndavelLowestSampleRate = 8000.0;

extern const lv2::PluginClass kOndavelLv2Class;
