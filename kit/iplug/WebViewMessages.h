// The messages a page posts to the kit, read from their JSON text. Every message is an object
// whose "msg" names its kind; anything that is not exactly one of the known kinds with keys
// of the right types (integers in range, strings, booleans, canonical base64) reads as
// nothing, so a malformed or hostile message has no effect at all. The one exception: a
// "SAMFUI" whose tags are sound but whose "data" cannot be decoded reads as such, so that the
// plug-in can answer a request that would otherwise go unanswered.
#pragma once

#include "kit/iplug/IPlugStructs.h"

#include <climits>
#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace iplug
{

// "SAMFUI": a message for the plug-in with its payload ("data", base64; missing or not a
// string gives no payload).
struct ArbitraryMsgFromUI
{
  int msgTag = 0;
  int ctrlTag = 0;
  std::vector<unsigned char> data;
};

// "SAMFUI" with sound tags and a "data" string that is not canonical base64, or whose payload
// is above the limit: the payload is lost, the tags are known.
struct UndecodableMsgFromUI
{
  int msgTag = 0;
  int ctrlTag = 0;
};

// "SPVFUI": a parameter set from a normalised value.
struct ParameterValueFromUI
{
  int paramIdx = 0;
  double value = 0.;
};

// "BPCFUI" (begin) and "EPCFUI" (end) of a gesture on a parameter.
struct ParameterGestureFromUI
{
  int paramIdx = 0;
  bool begin = true;
};

// "SMMFUI": a short MIDI message.
struct MidiMsgFromUI
{
  IMidiMsg msg;
};

// "SKPFUI": a key going down or up.
struct KeyPressFromUI
{
  IKeyPress key;
  bool isUp = false;
};

// "PageDrawn": the page has drawn its first whole frame, with its controls and the values the
// plug-in sent it.
struct PageDrawnFromUI
{
};

using WebViewMessage = std::variant<ArbitraryMsgFromUI, UndecodableMsgFromUI, ParameterValueFromUI,
                                    ParameterGestureFromUI, MidiMsgFromUI, KeyPressFromUI, PageDrawnFromUI>;

// The largest payload a message may carry: its base64 text must fit the decoder's int length.
constexpr std::size_t kMaxWebViewPayloadBytes = static_cast<std::size_t>(INT_MAX) / 4 * 3;

// Empty for anything malformed. A "paramIdx" must lie in 0 .. nParams - 1 and a "value" must
// be a finite number; a payload longer than maxPayloadBytes is not decoded.
std::optional<WebViewMessage> ParseWebViewMessage(std::string_view json, int nParams,
                                                  std::size_t maxPayloadBytes = kMaxWebViewPayloadBytes);

} // namespace iplug
