// The plug-in build's answers about the editor's size: which view sizes the host may offer,
// how the editor follows the host's view, and the size constraint of the editor.
#include "instrument/Ondavel.h"

#ifdef ONDAVEL_PLUGIN_BUILD

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kConstrainMinWidth = 960;
constexpr int kConstrainMaxWidth = 1920;
// The editor's proportion, 1328 : 747 (exactly 16 : 9).
constexpr double kEditorAspectWidth = 1328.0;
constexpr double kEditorAspectHeight = 747.0;
} // namespace

bool Ondavel::OnHostRequestingSupportedViewConfiguration(int width, int height)
{
  if (width >= 1 && height >= 1)
    return true;
  return width == 0 && height == 0;
}

void Ondavel::OnParentWindowResize(int width, int height)
{
  // The views first, so that the stored size is never ahead of what is shown.
  OndavelBase::OnParentWindowResize(width, height);
  SetEditorSize(width, height);
}

bool Ondavel::ConstrainEditorResize(int& width, int& height) const
{
  const int w0 = width;
  const int h0 = height;
  const int w = std::clamp(width, kConstrainMinWidth, kConstrainMaxWidth);
  // std::lround takes an exact half away from zero: 968 gives 544.5, then 545.
  const int h = static_cast<int>(std::lround(w * kEditorAspectHeight / kEditorAspectWidth));
  width = w;
  height = h;
  return w == w0 && h == h0;
}

#endif
