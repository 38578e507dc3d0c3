// Plain records of the plug-in layer: the configuration a plug-in passes to its base, what a
// wrapper hands to MakePlug, MIDI messages and key presses from the page.
#pragma once

#include <cstdint>

namespace iplug
{
// The plug-in's configuration, filled by the plug-in's constructor and passed to its base.
// Texts are borrowed: they must outlive the plug-in (string literals in practice).
struct Config
{
  int nParams = 0;
  int nPresets = 0;
  const char* channelIOStr = "0-2"; // "inputs-outputs"
  const char* pluginName = "";
  const char* productName = "";
  const char* mfrName = "";
  int vendorVersion = 0; // major << 16 | minor << 8 | bugfix
  int uniqueID = 0;      // four-character code, first letter in the most significant byte
  int mfrID = 0;
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = false;
  int plugType = 0; // EIPlugPluginType
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  const char* bundleID = "";
  const char* appGroupID = "";
};

// The four-character code "abcd" as a 32-bit integer, first letter in the most significant byte.
constexpr int FourCharCode(const char (&code)[5])
{
  return static_cast<int>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                          (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                          (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                          static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

// What a wrapper passes through MakePlug to the plug-in's base. The standalone host passes
// itself; the plug-in wrapper passes nothing.
struct InstanceInfo
{
  void* pAppHost = nullptr;
};

// A short MIDI message (status and two data bytes) at a sample offset within a block.
struct IMidiMsg
{
  int mOffset = 0;
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;
};

// A key event from the page.
struct IKeyPress
{
  char utf8[5] = {}; // the key's text, zero-terminated
  int VK = 0;        // key code
  bool S = false;    // shift
  bool C = false;    // control
  bool A = false;    // alt
};
} // namespace iplug
