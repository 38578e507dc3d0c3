#include "kit/app/AppDevices.h"

#include "kit/app/ScriptedDevices.h"

namespace iplug
{
namespace
{
AppDeviceLayerFactory& Factory()
{
  static AppDeviceLayerFactory factory;
  return factory;
}
} // namespace

void SetAppDeviceLayerFactory(AppDeviceLayerFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<AppDeviceLayer> MakeAppDeviceLayer()
{
  if (Factory())
    return Factory()();
  return std::make_unique<ScriptedDeviceLayer>();
}

} // namespace iplug
