#include "kit/auv3/IPlugAUAudioUnit.h"

#include <algorithm>
#include <exception>

#include "kit/auv3/AUv3MainQueue.h"

namespace auv3
{
namespace
{
PlugFactory& InstalledPlugFactory()
{
  static PlugFactory factory;
  return factory;
}

struct IntSize
{
  int width;
  int height;
};

std::optional<IntSize> ToIntSize(double width, double height)
{
  const std::optional<int> w = TruncateToInt(width);
  const std::optional<int> h = TruncateToInt(height);
  if (!w || !h)
    return std::nullopt;
  return IntSize{*w, *h};
}
} // namespace

void SetPlugFactory(PlugFactory factory) { InstalledPlugFactory() = std::move(factory); }

// The view that holds the open editor; the plug-in sets its frame when the host's view resizes.
class IPlugAUAudioUnit::EditorView final : public View, public iplug::IEditorView
{
public:
  using View::View;
  void SetEditorViewFrame(int x, int y, int width, int height) override
  {
    SetFrame(
      {{static_cast<double>(x), static_cast<double>(y)}, {static_cast<double>(width), static_cast<double>(height)}});
  }
};

IPlugAUAudioUnit::~IPlugAUAudioUnit()
{
  // The plug-in object and with it its web view go first, then the native view it was in.
  if (mPlug)
    mPlug->SetEditorView(nullptr);
  mPlug.reset();
  ForgetEditor();
}

bool IPlugAUAudioUnit::MakePlugObject(Error* outError)
{
  const PlugFactory& installed = InstalledPlugFactory();
  std::unique_ptr<iplug::IPlugAPIBase> made;
  std::string why = "the plug-in object could not be made";
  try
  {
    made.reset(installed ? installed(iplug::InstanceInfo{}) : iplug::MakePlug(iplug::InstanceInfo{}));
  }
  catch (const std::exception& e)
  {
    why = e.what();
  }
  if (auto* plug = dynamic_cast<iplug::IPlugAUv3*>(made.get()))
  {
    made.release();
    mPlug.reset(plug);
    mPlug->OnParamReset(iplug::kReset);
    mPlug->CreateTimer();
    return true;
  }
  if (made)
    why = "the plug-in object is not built as an audio unit";
  if (outError)
    *outError = Error{kAudioUnitErrFailedInitialization, why};
  return false;
}

IndexSet IPlugAUAudioUnit::SupportedViewConfigurations(const ViewConfigurationArray& configurations)
{
  IndexSet supported;
  for (const AUAudioUnitViewConfiguration* configuration : configurations)
  {
    if (!configuration)
      continue;
    const std::optional<IntSize> size = ToIntSize(configuration->width, configuration->height);
    if (!size || !mPlug->OnHostRequestingSupportedViewConfiguration(size->width, size->height))
      continue;
    const auto first = std::find(configurations.begin(), configurations.end(), configuration);
    supported.AddIndex(static_cast<std::size_t>(first - configurations.begin()));
  }
  return supported;
}

void IPlugAUAudioUnit::SelectViewConfiguration(const AUAudioUnitViewConfiguration* configuration)
{
  if (!configuration)
    return;
  const std::optional<IntSize> size = ToIntSize(configuration->width, configuration->height);
  if (!size)
    return;
  DispatchAsyncMain([weakSelf = weak_from_this(), size = *size] {
    if (const std::shared_ptr<IPlugAUAudioUnit> self = weakSelf.lock())
      self->mPlug->OnHostSelectedViewConfiguration(size.width, size.height);
  });
}

std::shared_ptr<View> IPlugAUAudioUnit::OpenWindow(const std::shared_ptr<View>& parent)
{
  if (!parent)
    return nullptr;
  if (mEditorView)
    CloseWindow();
  mEditorView = std::make_shared<EditorView>(Rect{{}, {static_cast<double>(Width()), static_cast<double>(Height())}});
  parent->AddSubview(mEditorView);
  ViewBackend* backend = CurrentViewBackend();
  mEditorParent = backend ? backend->MakeEditorParent(*mEditorView) : static_cast<View*>(mEditorView.get());
  mPlug->SetEditorView(mEditorView.get());
  if (mEditorParent && mPlug->OpenWindow(mEditorParent))
    return mEditorView;
  const std::shared_ptr<View> failed = mEditorView;
  CloseWindow();
  failed->RemoveFromSuperview();
  return nullptr;
}

void IPlugAUAudioUnit::CloseWindow()
{
  mPlug->CloseWindow();
  mPlug->SetEditorView(nullptr);
  ForgetEditor();
}

void IPlugAUAudioUnit::ForgetEditor()
{
  if (mEditorView && mEditorParent)
    if (ViewBackend* backend = CurrentViewBackend())
      backend->ReleaseEditorParent(*mEditorView, mEditorParent);
  mEditorParent = nullptr;
  mEditorView.reset();
}

void IPlugAUAudioUnit::HostResized(Size size)
{
  if (!mPlug->GetHostResizeEnabled())
    return;
  if (const std::optional<IntSize> cut = ToIntSize(size.width, size.height))
    mPlug->OnParentWindowResize(cut->width, cut->height);
}
} // namespace auv3
