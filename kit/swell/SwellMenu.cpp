// Menus of the layer: a tree of items kept here, built from menu resources and changed with
// the Win32 menu calls. A backend shows a menu when SetMenu puts it on a window.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <strings.h>
#include <unordered_map>

#include "kit/swell/SwellModel.h"

SWELL_MenuResourceIndex* SWELL_curmodule_menuresource_head = nullptr;

namespace
{
std::unordered_map<HMENU, std::unique_ptr<HMENU__>> gMenus;
HMENU gCurrentMenu = nullptr;
HMENU gDefaultModalMenu = nullptr;

constexpr UINT kSubmenuItemId = static_cast<UINT>(-1);
constexpr UINT kMenuGenGrayed = 1;
constexpr UINT kMenuGenChecked = 8;

struct Found
{
  HMENU menu = nullptr;
  size_t index = 0;
  SwellMenuItem* item() const { return &menu->mItems[index]; }
};

bool FindById(HMENU menu, UINT id, Found* out)
{
  for (size_t i = 0; i < menu->mItems.size(); ++i)
    if (menu->mItems[i].id == id && !menu->mItems[i].submenu)
    {
      *out = {menu, i};
      return true;
    }
  for (auto& item : menu->mItems)
    if (item.submenu && FindById(item.submenu, id, out))
      return true;
  return false;
}

bool Find(HMENU menu, int item, bool byPos, Found* out)
{
  if (!IsMenu(menu))
    return false;
  if (!byPos)
    return FindById(menu, static_cast<UINT>(item), out);
  if (item < 0 || static_cast<size_t>(item) >= menu->mItems.size())
    return false;
  *out = {menu, static_cast<size_t>(item)};
  return true;
}

// A submenu's title loses its "&" marks ("&&" stays as one "&") and anything after a tab.
std::string Title(const char* text)
{
  std::string title;
  for (const char* p = text ? text : ""; *p && *p != '\t'; ++p)
  {
    if (*p == '&' && p[1] != '&')
      continue;
    if (*p == '&')
      ++p;
    title += *p;
  }
  return title;
}

void SetText(SwellMenuItem* item, const std::string& text)
{
  std::string label;
  item->text = text;
  SwellParseAccelerator(text, &label, &item->accelKey, &item->accelFlags);
}

HMENU Copy(HMENU source)
{
  HMENU copy = CreatePopupMenu();
  copy->mItems = source->mItems;
  for (auto& item : copy->mItems)
    if (item.submenu)
      item.submenu = Copy(item.submenu);
  return copy;
}
} // namespace

void SwellParseAccelerator(const std::string& text, std::string* label, int* key, unsigned* flags)
{
  const size_t tab = text.find('\t');
  *label = text.substr(0, tab);
  *key = 0;
  *flags = 0;
  if (tab == std::string::npos)
    return;
  static constexpr struct
  {
    const char* name;
    unsigned flag;
  } kModifiers[] = {{"Ctrl", FCONTROL}, {"Shift", FSHIFT}, {"Alt", FALT}};
  std::string rest = text.substr(tab + 1);
  for (;;)
  {
    const size_t plus = rest.find('+', 1); // a lone "+" is a key, not a separator
    if (plus == std::string::npos)
      break;
    const std::string name = rest.substr(0, plus);
    for (const auto& m : kModifiers)
      if (!strcasecmp(name.c_str(), m.name))
        *flags |= m.flag;
    rest = rest.substr(plus + 1);
  }
  if (rest.size() == 1)
    *key = toupper(static_cast<unsigned char>(rest[0]));
  else
    *flags = 0;
}

SwellMenuItem* SwellFindMenuItem(HMENU menu, UINT id)
{
  Found found;
  return IsMenu(menu) && FindById(menu, id, &found) ? found.item() : nullptr;
}

HMENU CreatePopupMenu()
{
  auto menu = std::make_unique<HMENU__>();
  HMENU handle = menu.get();
  gMenus.emplace(handle, std::move(menu));
  return handle;
}

void DestroyMenu(HMENU menu)
{
  if (!IsMenu(menu))
    return;
  for (auto& item : menu->mItems)
    DestroyMenu(item.submenu);
  if (gCurrentMenu == menu)
    gCurrentMenu = nullptr;
  if (gDefaultModalMenu == menu)
    gDefaultModalMenu = nullptr;
  gMenus.erase(menu);
}

BOOL IsMenu(HMENU menu) { return menu && gMenus.count(menu) ? TRUE : FALSE; }

void SWELL_GenerateMenuFromList(HMENU menu, const SWELL_MenuGen_Entry* list, int listsz)
{
  if (!IsMenu(menu) || !list)
    return;
  std::vector<HMENU> open{menu};
  for (int i = 0; i < listsz; ++i)
  {
    const SWELL_MenuGen_Entry& row = list[i];
    if (row.id == kSwellMenuEndPopup)
    {
      if (open.size() > 1)
        open.pop_back();
      continue;
    }
    SwellMenuItem item;
    if (row.id == kSwellMenuPopup)
    {
      item.text = Title(row.text);
      item.submenu = CreatePopupMenu();
      open.back()->mItems.push_back(item);
      open.push_back(item.submenu);
      continue;
    }
    if (!row.text || !*row.text)
      item.type = MFT_SEPARATOR;
    else
    {
      SetText(&item, row.text);
      item.id = static_cast<UINT>(row.id);
    }
    if (row.flags & kMenuGenGrayed)
      item.state |= MFS_GRAYED;
    if (row.flags & kMenuGenChecked)
      item.state |= MFS_CHECKED;
    open.back()->mItems.push_back(item);
  }
}

HMENU SWELL_LoadMenu(SWELL_MenuResourceIndex* reshead, const char* resid)
{
  for (auto* r = reshead; r; r = r->_next)
    if (r->resid == resid)
    {
      HMENU menu = CreatePopupMenu();
      if (r->createFunc)
        r->createFunc(menu);
      return menu;
    }
  return nullptr;
}

HMENU SWELL_DuplicateMenu(HMENU menu) { return IsMenu(menu) ? Copy(menu) : nullptr; }

HMENU SWELL_GetCurrentMenu() { return gCurrentMenu; }

void SWELL_SetCurrentMenu(HMENU menu) { gCurrentMenu = IsMenu(menu) ? menu : nullptr; }

int GetMenuItemCount(HMENU menu) { return IsMenu(menu) ? static_cast<int>(menu->mItems.size()) : -1; }

HMENU GetSubMenu(HMENU menu, int pos)
{
  Found found;
  return Find(menu, pos, true, &found) ? found.item()->submenu : nullptr;
}

UINT GetMenuItemID(HMENU menu, int pos)
{
  Found found;
  if (!Find(menu, pos, true, &found) || found.item()->submenu)
    return kSubmenuItemId;
  return found.item()->id;
}

BOOL GetMenuItemInfo(HMENU menu, int item, BOOL byPos, MENUITEMINFO* info)
{
  Found found;
  if (!info || !Find(menu, item, byPos, &found))
    return FALSE;
  const SwellMenuItem& it = *found.item();
  if (info->fMask & MIIM_TYPE)
  {
    info->fType = it.type;
    if (it.type == MFT_STRING)
    {
      if (info->dwTypeData && info->cch > 0)
      {
        const size_t n = std::min<size_t>(it.text.size(), info->cch - 1);
        memcpy(info->dwTypeData, it.text.data(), n);
        info->dwTypeData[n] = '\0';
        info->cch = static_cast<UINT>(n);
      }
      else
        info->cch = static_cast<UINT>(it.text.size());
    }
  }
  if (info->fMask & MIIM_STATE)
    info->fState = it.state;
  if (info->fMask & MIIM_ID)
    info->wID = it.id;
  if (info->fMask & MIIM_SUBMENU)
    info->hSubMenu = it.submenu;
  if (info->fMask & MIIM_DATA)
    info->dwItemData = it.data;
  return TRUE;
}

BOOL InsertMenuItem(HMENU menu, int item, BOOL byPos, const MENUITEMINFO* info)
{
  if (!IsMenu(menu) || !info)
    return FALSE;
  HMENU target = menu;
  size_t at = menu->mItems.size();
  if (byPos)
  {
    if (item >= 0)
      at = std::min(at, static_cast<size_t>(item));
  }
  else if (Found found; FindById(menu, static_cast<UINT>(item), &found))
  {
    target = found.menu;
    at = found.index;
  }
  SwellMenuItem it;
  if (info->fMask & MIIM_TYPE)
  {
    it.type = info->fType & MFT_SEPARATOR;
    if (it.type == MFT_STRING && info->dwTypeData)
      SetText(&it, info->dwTypeData);
  }
  if (info->fMask & MIIM_STATE)
    it.state = info->fState;
  if (info->fMask & MIIM_ID)
    it.id = info->wID;
  if ((info->fMask & MIIM_SUBMENU) && IsMenu(info->hSubMenu) && info->hSubMenu != menu)
    it.submenu = info->hSubMenu;
  if (info->fMask & MIIM_DATA)
    it.data = info->dwItemData;
  target->mItems.insert(target->mItems.begin() + static_cast<ptrdiff_t>(at), it);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, int item, UINT flags)
{
  Found found;
  if (!Find(menu, item, flags & MF_BYPOSITION, &found))
    return FALSE;
  HMENU submenu = found.item()->submenu;
  found.menu->mItems.erase(found.menu->mItems.begin() + static_cast<ptrdiff_t>(found.index));
  DestroyMenu(submenu);
  return TRUE;
}

void SetMenuItemModifier(HMENU menu, int item, int flag, int code, unsigned int mask)
{
  Found found;
  if (!Find(menu, item, flag & MF_BYPOSITION, &found))
    return;
  found.item()->accelKey = code;
  found.item()->accelFlags = mask;
}

void SWELL_SetDefaultModalWindowMenu(HMENU menu) { gDefaultModalMenu = IsMenu(menu) ? menu : nullptr; }

HMENU SWELL_GetDefaultModalWindowMenu() { return gDefaultModalMenu; }
