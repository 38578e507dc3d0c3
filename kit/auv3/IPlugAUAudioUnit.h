// IPlugAUAudioUnit: the audio unit a host creates for the plug-in. Its initializer makes the
// plug-in object through the plug-in factory, applies the parameters' values and starts the
// idle timer; it owns the object until it goes. Everything the host and the view controller
// ask about the editor goes through it to the plug-in object:
//   - which view sizes the plug-in supports, and the one the host chose (sizes cut to int
//     toward zero; a size that no int holds is neither supported nor passed on);
//   - opening the editor inside a view, and closing it;
//   - the editor size, and the host's new view size (when the plug-in lets the host resize).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/auv3/AUv3Geometry.h"
#include "kit/auv3/AUv3IndexSet.h"
#include "kit/auv3/AUv3View.h"
#include "kit/iplug/IPlugAUv3.h"

namespace auv3
{
// A view size the host offers or chooses.
struct AUAudioUnitViewConfiguration
{
  double width = 0.0;
  double height = 0.0;
};

// The host's offer; a null entry stands for a missing configuration.
using ViewConfigurationArray = std::vector<const AUAudioUnitViewConfiguration*>;

// Which component the host asks for.
struct AudioComponentDescription
{
  uint32_t componentType = 0;
  uint32_t componentSubType = 0;
  uint32_t componentManufacturer = 0;
  uint32_t componentFlags = 0;
  uint32_t componentFlagsMask = 0;
};

// Why an audio unit could not be made.
struct Error
{
  int code = 0;
  std::string message;
};

// The code of an audio unit whose plug-in object could not be made.
constexpr int kAudioUnitErrFailedInitialization = -10875;

// Makes the plug-in object; iplug::MakePlug unless another is installed.
using PlugFactory = std::function<iplug::IPlugAPIBase*(const iplug::InstanceInfo&)>;
// An empty factory returns to iplug::MakePlug. Tests install one that fails.
void SetPlugFactory(PlugFactory factory);

class IPlugAUAudioUnit : public std::enable_shared_from_this<IPlugAUAudioUnit>
{
public:
  // Null, with *outError (when given) saying why, when the plug-in object could not be made:
  // the factory gave nothing, threw, or made an object that is not an iplug::IPlugAUv3.
  // Every description makes the same audio unit: the plug-in offers one component.
  template <class Unit>
  static std::shared_ptr<Unit> InitWithComponentDescription(const AudioComponentDescription& /*description*/,
                                                            Error* outError)
  {
    auto unit = std::make_shared<Unit>();
    if (!unit->MakePlugObject(outError))
      return nullptr;
    return unit;
  }

  IPlugAUAudioUnit() = default;
  virtual ~IPlugAUAudioUnit();
  IPlugAUAudioUnit(const IPlugAUAudioUnit&) = delete;
  IPlugAUAudioUnit& operator=(const IPlugAUAudioUnit&) = delete;

  iplug::IPlugAUv3& Plug() { return *mPlug; }

  // Asks the plug-in about each configuration with a size that ints hold; the answer holds
  // the position of every accepted one as found by its first occurrence in the array.
  virtual IndexSet SupportedViewConfigurations(const ViewConfigurationArray& configurations);
  // Queues the plug-in's OnHostSelectedViewConfiguration on the main queue; it reaches the
  // plug-in only if this audio unit still exists then.
  virtual void SelectViewConfiguration(const AUAudioUnitViewConfiguration* configuration);

  // Makes the editor view at the editor size inside parent, with the native view the web view
  // goes into, and opens the plug-in's editor there. Null when it could not be opened (the
  // editor view is then taken out again).
  std::shared_ptr<View> OpenWindow(const std::shared_ptr<View>& parent);
  // Closes the plug-in's editor; the caller takes the editor view out of its parent.
  void CloseWindow();

  // The editor size.
  int Width() const { return mPlug->GetEditorWidth(); }
  int Height() const { return mPlug->GetEditorHeight(); }
  // The plug-in's OnParentWindowResize with the size cut to int, when it lets the host resize
  // and ints hold the size.
  void HostResized(Size size);

private:
  class EditorView;

  bool MakePlugObject(Error* outError);
  void ForgetEditor();

  std::unique_ptr<iplug::IPlugAUv3> mPlug;
  std::shared_ptr<EditorView> mEditorView;
  void* mEditorParent = nullptr;
};
} // namespace auv3
