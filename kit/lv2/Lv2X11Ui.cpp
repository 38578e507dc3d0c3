#include "kit/lv2/Lv2X11Ui.h"

#include "kit/auv3/AUv3MainQueue.h"
#include "kit/cocoa/RemotePanels.h"
#include "kit/iplug/PolledTimer.h"
#include "kit/lv2/Lv2X11ViewBackend.h"
#include "kit/webview/RemoteWebViewBackend.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lv2
{
namespace
{

// The size the container starts with when the controller prefers none.
constexpr int kFallbackWidth = 1328;
constexpr int kFallbackHeight = 747;

const void* Feature(const LV2_Feature* const* features, const char* uri)
{
  for (const LV2_Feature* const* feature = features; feature && *feature; ++feature)
    if (std::strcmp((*feature)->URI, uri) == 0)
      return (*feature)->data;
  return nullptr;
}

std::string SizeArgument(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// The process's backends for editors, installed with the first editor: views in X windows,
// pages and panels in editor helpers, whose windows take the editor's sizes between limits.
void InstallEditorBackends(const std::string& helperPath, const SizeLimits& limits)
{
  static bool installed = false;
  if (installed)
    return;
  installed = true;
  auv3::SetViewBackend(std::make_unique<X11ViewBackend>());
  iplug::RemoteHelperOptions options;
  options.program = helperPath;
  options.arguments = {"--min-size", SizeArgument(limits.minWidth, limits.minHeight), "--max-size",
                       SizeArgument(limits.maxWidth, limits.maxHeight)};
  iplug::SetWebViewBackendFactory(iplug::MakeRemoteWebViewBackendFactory(options));
  cocoa::SetPanelBackend(cocoa::MakeRemotePanelBackend());
}

int Whole(double value, int fallback)
{
  return std::isfinite(value) && value >= 1. && value <= 65535. ? static_cast<int>(value) : fallback;
}

X11Ui* Self(LV2UI_Handle handle) { return static_cast<X11Ui*>(handle); }

int IdleOf(LV2UI_Handle handle) { return Self(handle)->Idle(); }

int ResizeOf(LV2UI_Feature_Handle handle, int width, int height) { return Self(handle)->Resize(width, height); }

} // namespace

const void* X11Ui::ExtensionData(const char* uri)
{
  static const LV2UI_Idle_Interface idle{IdleOf};
  static const LV2UI_Resize resize{nullptr, ResizeOf};
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
    return &idle;
  if (std::strcmp(uri, LV2_UI__resize) == 0)
    return &resize;
  return nullptr;
}

std::unique_ptr<X11Ui> X11Ui::Create(const UiInstance& instance, const std::string& helperPath,
                                     LV2UI_Write_Function write, LV2UI_Controller host,
                                     const LV2_Feature* const* features)
{
  const void* parent = Feature(features, LV2_UI__parent);
  if (!parent || !instance.controller || !instance.plug)
    return nullptr;
  const SizeLimits limits{instance.plug->GetMinWidth(), instance.plug->GetMinHeight(), instance.plug->GetMaxWidth(),
                          instance.plug->GetMaxHeight()};
  InstallEditorBackends(helperPath, limits);
  // The controller's queued view work (its preferred size among it) runs before the size
  // of the container is chosen.
  auv3::MainQueue::Main().Drain();
  const auv3::Size preferred = instance.controller->PreferredContentSize();
  const int width = Whole(preferred.width, kFallbackWidth);
  const int height = Whole(preferred.height, kFallbackHeight);
  std::unique_ptr<X11Windows> windows =
    X11Windows::Create(static_cast<X11Windows::XID>(reinterpret_cast<uintptr_t>(parent)), width, height, limits);
  if (!windows)
    return nullptr;
  if (const auto* resize = static_cast<const LV2UI_Resize*>(Feature(features, LV2_UI__resize)))
    resize->ui_resize(resize->handle, width, height);
  const auto* touch = static_cast<const LV2UI_Touch*>(Feature(features, LV2_UI__touch));
  std::unique_ptr<X11Ui> ui(new X11Ui(instance, std::move(windows), write, host, touch));
  const std::shared_ptr<auv3::View>& view = instance.controller->GetView();
  view->SetFrameSize({static_cast<double>(width), static_cast<double>(height)});
  view->AttachToWindow(ui->mWindows.get());
  instance.controller->ViewWillAppear();
  ui->mShown = true;
  return ui;
}

X11Ui::X11Ui(const UiInstance& instance, std::unique_ptr<X11Windows> windows, LV2UI_Write_Function write,
             LV2UI_Controller host, const LV2UI_Touch* touch)
  : mInstance(instance)
  , mWindows(std::move(windows))
  , mWrite(write)
  , mHost(host)
  , mTouch(touch)
{
  mInstance.plug->SetHostParameterSink(this);
}

X11Ui::~X11Ui()
{
  mInstance.plug->SetHostParameterSink(nullptr);
  if (mShown)
  {
    mInstance.controller->ViewDidDisappear();
    mInstance.controller->GetView()->AttachToWindow(nullptr);
  }
}

LV2UI_Widget X11Ui::Widget() const
{
  return reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(mWindows->Container()));
}

int X11Ui::Idle()
{
  mWindows->Pump([this](int width, int height) {
    mInstance.controller->GetView()->SetFrameSize({static_cast<double>(width), static_cast<double>(height)});
  });
  for (const X11Windows::XID editorWindow : std::vector(mWindows->Children()))
    if (iplug::RemoteWebViewBackend* helper = iplug::RemoteWebViewBackend::WithParentWindow(editorWindow))
    {
      helper->Pump();
      if (helper->HelperGone() && mWindows->Notice().empty())
        mWindows->SetNotice(kHelperGoneNotice);
    }
  iplug::RunDueTimers();
  auv3::MainQueue::Main().Drain();
  return 0;
}

void X11Ui::PortEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer)
{
  const int paramIdx = static_cast<int>(port) - mInstance.firstParamPort;
  iplug::IParam* param = paramIdx >= 0 ? mInstance.plug->GetParam(paramIdx) : nullptr;
  if (!param || format != 0 || bufferSize != sizeof(float) || !buffer)
    return;
  const double value = *static_cast<const float*>(buffer);
  // A value the plug-in holds already has reached the page, or is the page's own.
  if (!std::isfinite(value) || static_cast<float>(param->Value()) == static_cast<float>(value))
    return;
  mInstance.plug->GetPageEventQueue().PostParameterValue(paramIdx, param->ToNormalized(value));
}

int X11Ui::Resize(int width, int height)
{
  if (width < 1 || height < 1)
    return 1;
  mWindows->ResizeContainer(width, height);
  return 0;
}

void X11Ui::BeginEdit(int paramIdx)
{
  if (mTouch)
    mTouch->touch(mTouch->handle, static_cast<uint32_t>(mInstance.firstParamPort + paramIdx), true);
}

void X11Ui::SetValue(int paramIdx, double value)
{
  const float portValue = static_cast<float>(value);
  if (mWrite)
    mWrite(mHost, static_cast<uint32_t>(mInstance.firstParamPort + paramIdx), sizeof portValue, 0, &portValue);
}

void X11Ui::EndEdit(int paramIdx)
{
  if (mTouch)
    mTouch->touch(mTouch->handle, static_cast<uint32_t>(mInstance.firstParamPort + paramIdx), false);
}

} // namespace lv2
