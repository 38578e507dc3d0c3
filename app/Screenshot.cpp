// SaveWindowScreenshot: the window's pixels as a PNG file, written whole or not at all.
#include "app/OndavelApp.h"

#include <vector>

#include "instrument/OndavelFiles.h"
#include "kit/iplug/IByteChunk.h"

extern "C" int SaveWindowScreenshot(void* view, const char* path)
{
  if (!view || !path)
    return 0;
  HWND window = static_cast<HWND>(view);
  SwellAppBackend* backend = SwellAppGetBackend();
  if (!IsWindow(window) || !backend)
    return 0;
  std::vector<unsigned char> png;
  if (!backend->CaptureWindowPNG(window, &png) || png.empty())
    return 0;
  // The state chunk's file writer already goes through a temporary file beside the target.
  iplug::IByteChunk bytes;
  bytes.PutBytes(png.data(), static_cast<int>(png.size()));
  return OndavelWriteChunkToFile(path, bytes) ? 1 : 0;
}
