// The host's MIDI ports: made once at start-up, opened by name, and the input's messages
// handed to the page through the plug-in's page-event queue (no lock, no allocation on the
// MIDI input thread).
#include "kit/app/IPlugAPPHost.h"

#include <algorithm>
#include <cctype>

namespace iplug
{
namespace
{
constexpr std::uint8_t kStatusMask = 0xF0;
constexpr std::uint8_t kChannelMask = 0x0F;
constexpr std::uint8_t kFirstStatus = 0x80;
constexpr std::uint8_t kFirstSystemStatus = 0xF0;
constexpr std::size_t kMaxShortMessage = 3;
} // namespace

std::string IPlugAPPHost::PortNamePart(const std::string& portName)
{
  // "Client:Port 14:0": drop a final blank followed by digits, a colon and digits.
  const size_t blank = portName.rfind(' ');
  if (blank == std::string::npos)
    return portName;
  const std::string tail = portName.substr(blank + 1);
  const size_t colon = tail.find(':');
  const auto digits = [](const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  if (colon == std::string::npos || !digits(tail.substr(0, colon)) || !digits(tail.substr(colon + 1)))
    return portName;
  return portName.substr(0, blank);
}

bool IPlugAPPHost::InitMidi()
{
  if (NoDeviceMode())
    return true;
  mMidiIn = mDevices->CreateMidiInput(kMidiInputClientName, kMidiQueueLimit);
  mMidiOut = mDevices->CreateMidiOutput(kMidiOutputClientName);
  if (mMidiIn)
  {
    mMidiIn->SetReceiver(&IPlugAPPHost::MidiCallback, this);
    mMidiIn->IgnoreTypes(false, true, false);
  }
  return mMidiIn && mMidiOut;
}

void IPlugAPPHost::ProbeMidiIO()
{
  const auto list = [](MidiPort* port, const char* virtualName) {
    std::vector<std::string> names;
    if (!port)
      return names;
    names = {kMidiOff, virtualName};
    for (const std::string& name : port->PortNames())
      names.push_back(PortNamePart(name));
    return names;
  };
  mMidiInputNames = list(mMidiIn.get(), kMidiVirtualInput);
  mMidiOutputNames = list(mMidiOut.get(), kMidiVirtualOutput);
}

bool IPlugAPPHost::SelectMIDIDevice(ERoute direction, const char* portName)
{
  MidiPort* port = direction == kInput ? mMidiIn.get() : mMidiOut.get();
  if (!port || !portName)
    return false;
  std::string& stored = direction == kInput ? mState.mMidiInDev : mState.mMidiOutDev;
  const std::string wanted = PortNamePart(portName);
  port->ClosePort();

  if (wanted == kMidiOff)
  {
    stored = wanted;
    return true;
  }
  if (wanted == (direction == kInput ? kMidiVirtualInput : kMidiVirtualOutput))
  {
    stored = wanted;
    return port->OpenVirtualPort(mPlug->GetProductName());
  }
  const std::vector<std::string> ports = port->PortNames();
  for (size_t i = 0; i < ports.size(); ++i)
    if (PortNamePart(ports[i]) == wanted)
    {
      stored = wanted;
      return port->OpenPort(static_cast<int>(i), mPlug->GetProductName());
    }
  stored = kMidiOff;
  UpdateINI();
  return false;
}

void IPlugAPPHost::MidiCallback(const std::uint8_t* bytes, std::size_t size, void* user)
{
  auto* self = static_cast<IPlugAPPHost*>(user);
  // The page takes short messages only (status and up to two data bytes).
  if (size == 0 || size > kMaxShortMessage || bytes[0] < kFirstStatus)
    return;
  const int channel = self->mMidiInChanFilter.load(std::memory_order_relaxed);
  const bool isChannelMessage = (bytes[0] & kStatusMask) < kFirstSystemStatus;
  if (channel > 0 && isChannelMessage && (bytes[0] & kChannelMask) != channel - 1)
    return;
  IMidiMsg msg;
  msg.mStatus = bytes[0];
  msg.mData1 = size > 1 ? bytes[1] : 0;
  msg.mData2 = size > 2 ? bytes[2] : 0;
  self->mPlug->GetPageEventQueue().PostMidiMsg(msg);
}

} // namespace iplug
