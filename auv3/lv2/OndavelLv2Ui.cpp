// The bundle's editor entry point (ui:X11UI, in the same binary as the plug-in, so the editor
// and the instance share one copy of the kit): lv2ui_descriptor hands the host Ondavel's
// editor, which shows the instance's view controller in the host's window, with the page
// drawn by the editor helper program that lies beside the binary in the bundle.
#include "auv3/lv2/OndavelLv2.h"
#include "kit/lv2/Lv2X11Ui.h"

#include <lv2/instance-access/instance-access.h>

#include <cstring>
#include <new>
#include <string>

namespace
{

constexpr const char* kHelperName = "ondavel-editor";

lv2::X11Ui& Of(LV2UI_Handle handle) { return *static_cast<lv2::X11Ui*>(handle); }

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char* pluginURI, const char* bundlePath,
                         LV2UI_Write_Function write, LV2UI_Controller host, LV2UI_Widget* widget,
                         const LV2_Feature* const* features)
{
  if (!pluginURI || std::strcmp(pluginURI, kOndavelLv2URI) != 0 || !bundlePath)
    return nullptr;
  lv2::Plugin* plugin = nullptr;
  for (const LV2_Feature* const* feature = features; feature && *feature; ++feature)
    if (std::strcmp((*feature)->URI, LV2_INSTANCE_ACCESS_URI) == 0)
      plugin = static_cast<lv2::Plugin*>((*feature)->data);
  if (!plugin || !plugin->Controller())
    return nullptr;
  auto* plug = dynamic_cast<iplug::IPlugAUv3*>(&plugin->Plug());
  if (!plug)
    return nullptr;
  std::string folder = bundlePath;
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  // instantiate is a C call: a failed allocation becomes the null editor hosts expect.
  try
  {
    std::unique_ptr<lv2::X11Ui> ui = lv2::X11Ui::Create({plugin->Controller(), plug, plugin->FirstParamPort()},
                                                        folder + kHelperName, write, host, features);
    if (!ui)
      return nullptr;
    *widget = ui->Widget();
    return ui.release();
  }
  catch (const std::bad_alloc&)
  {
    return nullptr;
  }
}

void Cleanup(LV2UI_Handle handle) { delete &Of(handle); }

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
  Of(handle).PortEvent(port, size, format, buffer);
}

const LV2UI_Descriptor kDescriptor = {kOndavelLv2UiURI, Instantiate, Cleanup, PortEvent, lv2::X11Ui::ExtensionData};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
  return index == 0 ? &kDescriptor : nullptr;
}
