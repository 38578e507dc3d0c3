// The LV2 editor of a plug-in (ui:X11UI), with Xlib only: the host's process never loads a
// toolkit. It puts a plain X container into the host's parent window, shows the plug-in's
// view controller in it (the controller opens the web editor, whose page the editor helper
// program draws from a process of its own), and drives everything from the host's UI thread:
//   - idle(): the container's events (each new size goes to the container view, and from
//     there to the plug-in), the helper's events, every due tick of the idle timers and the
//     main queue; a helper that has gone leaves a short notice in the container;
//   - the page's edits go to the host through write_function, a gesture framed by ui:touch;
//   - a host's value arrives as port_event and is passed to the page when the plug-in does
//     not hold it already (the render thread passes on the values it applies);
//   - the host's ui:resize reaches the same size path as the container's own changes; the
//     container and the helper's window carry the plug-in's smallest and largest editor
//     sizes, so that a host can shrink and grow the editor over that whole range;
//   - cleanup is the view's disappearance: the editor closes and the helper exits.
#pragma once

#include "kit/auv3/AUv3ViewController.h"
#include "kit/iplug/IPlugAUv3.h"
#include "kit/lv2/Lv2X11Windows.h"

#include <lv2/ui/ui.h>

#include <memory>
#include <string>

namespace lv2
{

// The plug-in instance the host shares with its editor (instance-access).
struct UiInstance
{
  std::shared_ptr<auv3::AUViewController> controller;
  iplug::IPlugAUv3* plug = nullptr;
  int firstParamPort = 0; // the port of parameter 0; the others follow in order
};

class X11Ui final : private iplug::HostParameterSink
{
public:
  // The notice a container shows when its editor helper has gone.
  static constexpr const char* kHelperGoneNotice = "The editor has stopped. Close it and open it again.";

  // Null without a parent window among the features, or when the container cannot be made.
  // helperPath: the editor helper program.
  static std::unique_ptr<X11Ui> Create(const UiInstance& instance, const std::string& helperPath,
                                       LV2UI_Write_Function write, LV2UI_Controller host,
                                       const LV2_Feature* const* features);
  ~X11Ui() override;
  X11Ui(const X11Ui&) = delete;
  X11Ui& operator=(const X11Ui&) = delete;

  LV2UI_Widget Widget() const;
  int Idle();
  void PortEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
  int Resize(int width, int height);
  // The notice the container shows; empty while the editor runs.
  const std::string& Notice() const { return mWindows->Notice(); }

  // The descriptor's extension data: ui:idleInterface and ui:resize.
  static const void* ExtensionData(const char* uri);

private:
  X11Ui(const UiInstance& instance, std::unique_ptr<X11Windows> windows, LV2UI_Write_Function write,
        LV2UI_Controller host, const LV2UI_Touch* touch);

  void BeginEdit(int paramIdx) override;
  void SetValue(int paramIdx, double value) override;
  void EndEdit(int paramIdx) override;

  UiInstance mInstance;
  std::unique_ptr<X11Windows> mWindows;
  LV2UI_Write_Function mWrite;
  LV2UI_Controller mHost;
  const LV2UI_Touch* mTouch;
  bool mShown = false;
};

} // namespace lv2
