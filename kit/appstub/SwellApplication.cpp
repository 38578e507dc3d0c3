// The stub's parts that need no toolkit: the backend seam and the main menu.
#include "kit/appstub/SwellApplication.h"

namespace
{
std::unique_ptr<SwellAppBackend> gBackend;
} // namespace

void SwellAppSetBackend(std::unique_ptr<SwellAppBackend> backend) { gBackend = std::move(backend); }

SwellAppBackend* SwellAppGetBackend() { return gBackend.get(); }

HMENU SwellAppCreateMainMenu(const SWELL_MenuGen_Entry* rows, int count)
{
  HMENU menu = CreatePopupMenu();
  SWELL_GenerateMenuFromList(menu, rows, count);
  SWELL_SetCurrentMenu(menu);
  return menu;
}
