#include "kit/appstub/SwellAppScripted.h"

SwellAppScripted& SwellAppScripted::Install()
{
  auto backend = std::make_unique<SwellAppScripted>();
  SwellAppScripted& ref = *backend;
  SwellAppSetBackend(std::move(backend));
  return ref;
}

int SwellAppScripted::VirtualKey(const void* event, int* flags)
{
  const auto* key = static_cast<const SwellScriptedKeyEvent*>(event);
  if (flags)
    *flags = key->flags;
  return key->virtualKey;
}

void SwellAppScripted::SendKeyDown(void* view, const void* event)
{
  static_cast<SwellScriptedView*>(view)->keyDowns.push_back(event);
}

bool SwellAppScripted::CaptureWindowPNG(HWND hwnd, std::vector<unsigned char>* png)
{
  if (!mCaptureWorks || !IsWindow(hwnd))
    return false;
  mCaptured.push_back(hwnd);
  *png = mCapturePNG;
  return true;
}
