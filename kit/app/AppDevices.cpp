#include "kit/app/AppDevices.h"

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
  return Factory() ? Factory()() : MakeRtDeviceLayer();
}

} // namespace iplug
