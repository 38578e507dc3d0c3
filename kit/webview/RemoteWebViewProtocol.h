// The frames between the instrument's web view (RemoteWebViewBackend) and the editor helper
// that shows the page (RemoteWebViewServer), with their fields in order. The helper asks for
// a decision and waits for its answer before it asks anything else; the instrument never
// waits: it asks only for panels, one at a time, and their answers arrive whenever the person
// closes the panel.
#pragma once

#include <cstdint>

namespace iplug::remote
{

// To the helper.
enum Command : uint8_t
{
  kLoadFile = 1,      // path, read-access folder
  kLoadHTML,          // html
  kEvaluateScript,    // script
  kInstallBridge,     // function name, handler name
  kDeveloperExtras,   // flag
  kSetBounds,         // x, y, width, height
  kPing,              // (nothing): answered by kPong
  kNavigationAnswer,  // flag
  kDownloadAnswer,    // flag
  kDestinationAnswer, // path, empty to cancel
  kRunPanel,          // a panel request (kit/cocoa; at most 64 types of 64 extensions): answered by kPanelChosen
  kConfirmOverwrite,  // path: answered by kOverwriteAnswer
};

// To the instrument.
enum Event : uint8_t
{
  kLoadStarted = 64,
  kLoadFinished,
  kLoadFailed,
  kScriptMessage,    // body, page address, from-top-frame flag
  kAskNavigation,    // address, user-gesture flag, new-window flag: answered by kNavigationAnswer
  kAskDownload,      // MIME type: answered by kDownloadAnswer
  kAskDestination,   // suggested name: answered by kDestinationAnswer
  kDownloadFinished, // path
  kDownloadFailed,   // destination address
  kPong,
  kPanelChosen,       // count, then that many paths, each at least one byte (none: cancelled)
  kOverwriteAnswer,   // flag
  kVisibilityChanged, // flag: the view can be seen
};

// The descriptor number the helper finds its end of the socket under.
constexpr int kHelperSocketFd = 3;

} // namespace iplug::remote
