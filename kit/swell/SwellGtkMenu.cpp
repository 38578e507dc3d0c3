// The GTK backend's menu bar: a window's menu as GtkMenuItems, with "&" mnemonics, keyboard
// accelerators and greyed items; a chosen item reports its command id.
#include "kit/swell/SwellGtkParts.h"

#include <cctype>

#include "kit/swell/SwellBackend.h"

namespace
{
GdkModifierType Modifiers(unsigned flags)
{
  int mods = 0;
  if (flags & FCONTROL)
    mods |= GDK_CONTROL_MASK;
  if (flags & FSHIFT)
    mods |= GDK_SHIFT_MASK;
  if (flags & FALT)
    mods |= GDK_MOD1_MASK;
  return static_cast<GdkModifierType>(mods);
}

void OnMenuItemActivate(GtkMenuItem* item, gpointer hwnd)
{
  const int id = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "swell-id"));
  SwellOnMenuCommand(static_cast<HWND>(hwnd), id);
}
} // namespace

GtkWidget* SwellGtkBuildMenu(HWND hwnd, HMENU menu, GtkAccelGroup* accel, GtkWidget* shell)
{
  for (const SwellMenuItem& item : menu->mItems)
  {
    GtkWidget* w;
    std::string label;
    int key;
    unsigned flags;
    SwellParseAccelerator(item.text, &label, &key, &flags);
    if (item.type == MFT_SEPARATOR)
      w = gtk_separator_menu_item_new();
    else if (item.submenu)
    {
      w = gtk_menu_item_new_with_label(label.c_str());
      GtkWidget* sub = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(sub), accel);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), SwellGtkBuildMenu(hwnd, item.submenu, accel, sub));
    }
    else
    {
      w = gtk_menu_item_new_with_mnemonic(SwellGtkMnemonic(label).c_str());
      g_object_set_data(G_OBJECT(w), "swell-id", GINT_TO_POINTER(static_cast<int>(item.id)));
      g_signal_connect(w, "activate", G_CALLBACK(OnMenuItemActivate), hwnd);
      if (item.accelKey)
        gtk_widget_add_accelerator(w, "activate", accel, gdk_unicode_to_keyval(tolower(item.accelKey)),
                                   Modifiers(item.accelFlags), GTK_ACCEL_VISIBLE);
      if (item.state & MFS_GRAYED)
        gtk_widget_set_sensitive(w, FALSE);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), w);
  }
  return shell;
}
