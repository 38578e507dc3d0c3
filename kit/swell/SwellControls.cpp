// Controls of the layer: the dialog generator that places a resource's rows in a window, and
// the combo-box messages, answered from the model.
#include <cstring>
#include <strings.h>

#include "kit/swell/SwellBackend.h"

namespace
{
struct GeneratorParams
{
  float xscale = 1.0f, yscale = 1.0f;
  float xtrans = 0.0f, ytrans = 0.0f;
  HWND parent = nullptr;
};

GeneratorParams gParams;

bool KindOf(const char* kind, SwellKind* out)
{
  static constexpr struct
  {
    const char* text;
    SwellKind kind;
  } kKinds[] = {{kSwellKindButton, SwellKind::Button},
                {kSwellKindCombo, SwellKind::Combo},
                {kSwellKindLabel, SwellKind::Label},
                {kSwellKindGroup, SwellKind::Group}};
  for (const auto& k : kKinds)
    if (kind && !strcmp(kind, k.text))
    {
      *out = k.kind;
      return true;
    }
  return false;
}

bool ValidIndex(HWND c, WPARAM index) { return index < c->mItems.size(); }

void Changed(HWND c)
{
  if (SwellBackend* backend = SwellGetBackend())
    backend->ComboChanged(c);
}

LRESULT CopyItem(HWND c, WPARAM index, LPARAM buffer)
{
  if (!ValidIndex(c, index) || !buffer)
    return CB_ERR;
  const std::string& item = c->mItems[index];
  memcpy(reinterpret_cast<char*>(buffer), item.c_str(), item.size() + 1);
  return static_cast<LRESULT>(item.size());
}

// Case-insensitive exact match, starting after `start` and wrapping round (-1: from the top).
LRESULT FindExact(HWND c, WPARAM start, const char* text)
{
  const size_t count = c->mItems.size();
  if (!text || !count)
    return CB_ERR;
  const size_t first = ValidIndex(c, start) ? start + 1 : 0;
  for (size_t n = 0; n < count; ++n)
  {
    const size_t i = (first + n) % count;
    if (!strcasecmp(c->mItems[i].c_str(), text))
      return static_cast<LRESULT>(i);
  }
  return CB_ERR;
}
} // namespace

void SWELL_MakeSetCurParms(float xscale, float yscale, float xtrans, float ytrans, HWND parent, bool, bool)
{
  gParams = {xscale, yscale, xtrans, ytrans, parent};
}

void SWELL_GenerateDialogFromList(const SWELL_DlgResourceEntry* list, int listsz)
{
  HWND parent = SwellFindWindow(gParams.parent);
  SwellBackend* backend = SwellGetBackend();
  if (!parent || !backend || !list)
    return;
  for (int i = 0; i < listsz; ++i)
  {
    const SWELL_DlgResourceEntry& row = list[i];
    SwellKind kind;
    if (!KindOf(row.kind, &kind))
      continue;
    HWND c = SwellNewWindow(kind);
    c->mParent = parent;
    c->mText = row.text ? row.text : "";
    c->mId = row.id;
    c->mFlag = row.flag;
    c->mStyle = row.style;
    // Dialog units times the scale, truncated as the resource sizes are.
    const int x = static_cast<int>(row.x * gParams.xscale + gParams.xtrans);
    const int y = static_cast<int>(row.y * gParams.yscale + gParams.ytrans);
    c->mRect = {x, y, x + static_cast<int>(row.w * gParams.xscale), y + static_cast<int>(row.h * gParams.yscale)};
    parent->mControls.push_back(c);
    backend->CreateControl(c);
  }
}

LRESULT SwellControlMessage(HWND c, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (c->mKind != SwellKind::Combo)
    return 0;
  auto& items = c->mItems;
  const char* text = reinterpret_cast<const char*>(lParam);
  switch (msg)
  {
    case CB_ADDSTRING:
      if (!text)
        return CB_ERR;
      items.emplace_back(text);
      Changed(c);
      return static_cast<LRESULT>(items.size() - 1);
    case CB_RESETCONTENT:
      items.clear();
      c->mCurSel = -1;
      Changed(c);
      return 0;
    case CB_GETCOUNT: return static_cast<LRESULT>(items.size());
    case CB_GETCURSEL: return c->mCurSel;
    case CB_SETCURSEL:
      // Out of range (or -1) clears the selection and answers CB_ERR. No notification follows.
      c->mCurSel = ValidIndex(c, wParam) ? static_cast<int>(wParam) : -1;
      Changed(c);
      return c->mCurSel >= 0 ? c->mCurSel : CB_ERR;
    case CB_GETLBTEXT: return CopyItem(c, wParam, lParam);
    case CB_GETLBTEXTLEN: return ValidIndex(c, wParam) ? static_cast<LRESULT>(items[wParam].size()) : CB_ERR;
    case CB_FINDSTRINGEXACT: return FindExact(c, wParam, text);
    default: return 0;
  }
}
