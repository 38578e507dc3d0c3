// A URID map and unmap for LV2 hosts in tests and benchmarks: URIDs count from 1 in the order
// the URIs are first seen; safe to use from several threads.
#pragma once

#include <lv2/urid/urid.h>

#include <deque>
#include <mutex>
#include <string>

namespace test_support
{
class UridMap
{
public:
  UridMap()
  {
    mMap.handle = this;
    mMap.map = [](LV2_URID_Map_Handle handle, const char* uri) { return static_cast<UridMap*>(handle)->Map(uri); };
    mUnmap.handle = this;
    mUnmap.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
      return static_cast<UridMap*>(handle)->Unmap(urid);
    };
  }
  UridMap(const UridMap&) = delete;
  UridMap& operator=(const UridMap&) = delete;

  LV2_URID Map(const char* uri)
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    for (size_t i = 0; i < mUris.size(); ++i)
      if (mUris[i] == uri)
        return static_cast<LV2_URID>(i + 1);
    mUris.emplace_back(uri);
    return static_cast<LV2_URID>(mUris.size());
  }

  const char* Unmap(LV2_URID urid)
  {
    const std::lock_guard<std::mutex> lock(mMutex);
    return urid >= 1 && urid <= mUris.size() ? mUris[urid - 1].c_str() : nullptr;
  }

  LV2_URID_Map* MapFeature() { return &mMap; }
  LV2_URID_Unmap* UnmapFeature() { return &mUnmap; }

private:
  std::mutex mMutex;
  std::deque<std::string> mUris; // URID n is mUris[n - 1]
  LV2_URID_Map mMap;
  LV2_URID_Unmap mUnmap;
};
} // namespace test_support
