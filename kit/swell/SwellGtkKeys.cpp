// The GTK backend's keys: a GDK key event as the Win32 virtual-key code and modifier flags
// that the window layer's callers expect.
#include "kit/swell/SwellGtk.h"

#include <gtk/gtk.h>

#include <cctype>

int GdkKeyToVirtualKey(const GdkEventKey* key, int* flags)
{
  int f = FVIRTKEY;
  if (key->state & GDK_SHIFT_MASK)
    f |= FSHIFT;
  if (key->state & GDK_CONTROL_MASK)
    f |= FCONTROL;
  if (key->state & GDK_MOD1_MASK)
    f |= FALT;
  if (key->state & (GDK_SUPER_MASK | GDK_META_MASK))
    f |= FLWIN;
  static constexpr struct
  {
    guint keyval;
    int vk;
  } kKeys[] = {{GDK_KEY_BackSpace, VK_BACK}, {GDK_KEY_Tab, VK_TAB},        {GDK_KEY_ISO_Left_Tab, VK_TAB},
               {GDK_KEY_Return, VK_RETURN},  {GDK_KEY_Escape, VK_ESCAPE},  {GDK_KEY_space, VK_SPACE},
               {GDK_KEY_Page_Up, VK_PRIOR},  {GDK_KEY_Page_Down, VK_NEXT}, {GDK_KEY_End, VK_END},
               {GDK_KEY_Home, VK_HOME},      {GDK_KEY_Left, VK_LEFT},      {GDK_KEY_Up, VK_UP},
               {GDK_KEY_Right, VK_RIGHT},    {GDK_KEY_Down, VK_DOWN},      {GDK_KEY_Insert, VK_INSERT},
               {GDK_KEY_Delete, VK_DELETE}};
  int vk = 0;
  if (key->keyval == GDK_KEY_KP_Enter)
  {
    vk = VK_RETURN;
    f |= kSwellKeyExtended;
  }
  else if (key->keyval >= GDK_KEY_F1 && key->keyval <= GDK_KEY_F12)
    vk = VK_F1 + static_cast<int>(key->keyval - GDK_KEY_F1);
  else
  {
    for (const auto& k : kKeys)
      if (key->keyval == k.keyval)
        vk = k.vk;
    if (!vk)
    {
      const gunichar ch = gdk_keyval_to_unicode(key->keyval);
      vk = ch < 128 && isalpha(static_cast<int>(ch)) ? toupper(static_cast<int>(ch)) : static_cast<int>(ch);
    }
  }
  if (flags)
    *flags = f;
  return vk;
}

int SWELL_MacKeyToWindowsKey(const void* event, int* flags)
{
  return GdkKeyToVirtualKey(static_cast<const GdkEventKey*>(event), flags);
}
