// Constants and small enumerations shared by the plug-in layer and the instrument.
#pragma once

namespace iplug
{
// Audio samples in processing are 64-bit floating point.
using sample = double;

// "No tag" for control and message tags, and "no parameter" for parameter indices.
constexpr int kNoTag = -1;
constexpr int kNoParameter = -1;

// Where a parameter change came from.
enum EParamSource
{
  kReset,        // the defaults applied at start-up
  kHost,         // the plug-in host
  kPresetRecall, // a state or preset read back
  kUI,           // the page
  kDelegate,     // the editor delegate itself
  kUnknown,
  kNumParamSources
};

// Direction of audio channels.
enum ERoute
{
  kInput = 0,
  kOutput = 1
};

// The plug-in type of the configuration.
enum EIPlugPluginType
{
  kEffect = 0,
  kInstrument = 1,
  kMidiEffect = 2
};

// Idle timer period in milliseconds.
constexpr int kIdleTimerIntervalMs = 20;

// Largest number of channels in either direction.
constexpr int kMaxNChannels = 32;
} // namespace iplug
