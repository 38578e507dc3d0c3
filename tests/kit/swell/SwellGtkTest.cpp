// The window layer's GTK backend on a real display (Xvfb): a dialog and a menu bar built from
// the application's resources, with timers, commands, a modal dialog and a message box.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/resource.h"
#include "kit/swell/SwellBackend.h"
#include "kit/swell/SwellGtk.h"
#include "kit/swell/swell.h"

namespace
{
constexpr guint kWaitMs = 5000;

std::vector<std::pair<UINT, WPARAM>> gMessages;
HWND gLastInit = nullptr;

INT_PTR Proc(HWND h, UINT msg, WPARAM wp, LPARAM)
{
  gMessages.emplace_back(msg, wp);
  if (msg == WM_INITDIALOG)
    gLastInit = h;
  if (msg == WM_COMMAND && LOWORD(wp) == IDOK)
    EndDialog(h, IDOK);
  return 0;
}

bool Got(UINT msg, WPARAM wp)
{
  for (const auto& m : gMessages)
    if (m.first == msg && m.second == wp)
      return true;
  return false;
}

// Runs the main loop until the condition holds or the wait is over.
template <typename F>
bool RunUntil(F done)
{
  const gint64 end = g_get_monotonic_time() + kWaitMs * 1000;
  while (!done() && g_get_monotonic_time() < end)
    g_main_context_iteration(nullptr, FALSE);
  return done();
}

std::vector<GtkWidget*> Children(GtkWidget* container)
{
  std::vector<GtkWidget*> out;
  GList* list = gtk_container_get_children(GTK_CONTAINER(container));
  for (GList* l = list; l; l = l->next)
    out.push_back(GTK_WIDGET(l->data));
  g_list_free(list);
  return out;
}

GtkWidget* FindButton(GtkWidget* client, const std::string& label)
{
  for (GtkWidget* child : Children(client))
    if (GTK_IS_BUTTON(child) && label == gtk_button_get_label(GTK_BUTTON(child)))
      return child;
  return nullptr;
}

std::string MenuLabel(GtkWidget* item) { return gtk_menu_item_get_label(GTK_MENU_ITEM(item)); }

class SwellGtkTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!gtk_init_check(nullptr, nullptr))
      GTEST_SKIP() << "no display";
    SwellGtkInstall();
    gMessages.clear();
    gLastInit = nullptr;
  }
  void TearDown() override { SwellSetBackend(nullptr); }
};
} // namespace

TEST_F(SwellGtkTest, PreferencesDialogIsAWindowWithItsControlsAtTheirPlaces)
{
  HWND pref =
    SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), nullptr, Proc, 0);
  ASSERT_NE(pref, nullptr);
  GtkWidget* window = SwellGtkWindow(pref);
  ASSERT_TRUE(GTK_IS_WINDOW(window));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window)), "Preferences");
  ShowWindow(pref, SW_SHOW);
  GtkWidget* client = SwellGtkClientArea(pref);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window) && gtk_widget_get_allocated_height(client) > 1; }));
  EXPECT_EQ(gtk_widget_get_allocated_width(client), 334);
  EXPECT_EQ(gtk_widget_get_allocated_height(client), 463);
  EXPECT_EQ(Children(client).size(), 32u);

  GtkWidget* ok = FindButton(client, "OK");
  ASSERT_NE(ok, nullptr);
  int x = 0, y = 0;
  gtk_container_child_get(GTK_CONTAINER(client), ok, "x", &x, "y", &y, nullptr);
  EXPECT_EQ(x, 165);
  EXPECT_EQ(y, 427);

  // The combo shows the model's entries and selection; a selection the user makes comes back.
  SendDlgItemMessage(pref, IDC_COMBO_AUDIO_BUF_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("256"));
  SendDlgItemMessage(pref, IDC_COMBO_AUDIO_BUF_SIZE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("512"));
  SendDlgItemMessage(pref, IDC_COMBO_AUDIO_BUF_SIZE, CB_SETCURSEL, 1, 0);
  GtkWidget* combo = nullptr;
  for (GtkWidget* child : Children(client))
    if (GTK_IS_COMBO_BOX_TEXT(child) && gtk_combo_box_get_active(GTK_COMBO_BOX(child)) == 1)
      combo = child;
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(Got(WM_COMMAND, MAKEWPARAM(IDC_COMBO_AUDIO_BUF_SIZE, CBN_SELCHANGE)));
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
  EXPECT_TRUE(Got(WM_COMMAND, MAKEWPARAM(IDC_COMBO_AUDIO_BUF_SIZE, CBN_SELCHANGE)));
  EXPECT_EQ(SendDlgItemMessage(pref, IDC_COMBO_AUDIO_BUF_SIZE, CB_GETCURSEL, 0, 0), 0);

  // A size the desktop gives the window reaches the procedure as WM_SIZE of the client area.
  // The screen is the virtual display's (tests/support/with-own-display.sh).
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  gtk_window_resize(GTK_WINDOW(window), 420, 480);
  EXPECT_TRUE(RunUntil([] { return Got(WM_SIZE, SIZE_RESTORED); }));
  RECT rect;
  GetClientRect(pref, &rect);
  EXPECT_EQ(rect.right, 420);
  EXPECT_EQ(rect.bottom, 480);

  // A GLib timer delivers WM_TIMER.
  SetTimer(pref, 1001, 10, nullptr);
  EXPECT_TRUE(RunUntil([] { return Got(WM_TIMER, 1001); }));
  KillTimer(pref, 1001);
  DestroyWindow(pref);
  EXPECT_TRUE(Got(WM_DESTROY, 0));
}

// The desktop's font may set a label wider than its resource allowed for: every label keeps to
// its width (its text set smaller, or shortened), so no label runs into the control beside it.
TEST_F(SwellGtkTest, LabelsKeepToTheirResourceWidths)
{
  HWND pref =
    SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), nullptr, Proc, 0);
  ASSERT_NE(pref, nullptr);
  ShowWindow(pref, SW_SHOW);
  GtkWidget* client = SwellGtkClientArea(pref);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(client) && gtk_widget_get_allocated_height(client) > 1; }));
  struct Placed
  {
    std::string text;
    GtkAllocation box;
    int drawnWidth;
    bool shortened;
  };
  std::vector<Placed> labels;
  for (GtkWidget* child : Children(client))
    if (GTK_IS_LABEL(child))
    {
      PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(child));
      PangoRectangle drawn;
      pango_layout_get_pixel_extents(layout, nullptr, &drawn);
      Placed p{gtk_label_get_text(GTK_LABEL(child)), {}, drawn.width, pango_layout_is_ellipsized(layout) != FALSE};
      gtk_widget_get_allocation(child, &p.box);
      int resourceWidth = 0;
      gtk_widget_get_size_request(child, &resourceWidth, nullptr);
      EXPECT_EQ(p.box.width, resourceWidth) << p.text;
      labels.push_back(p);
    }
  ASSERT_EQ(labels.size(), 13u);
  for (const Placed& a : labels)
  {
    EXPECT_LE(a.drawnWidth, a.box.width) << a.text;
    for (const Placed& b : labels)
    {
      if (&a != &b && a.box.y == b.box.y && a.box.x < b.box.x)
      {
        EXPECT_LE(a.box.x + a.box.width, b.box.x) << a.text << " runs into " << b.text;
      }
    }
  }
  for (const char* text : {"Output 1 (L)", "Output 2 (R)"})
  {
    const auto it = std::find_if(labels.begin(), labels.end(), [&](const Placed& p) { return p.text == text; });
    ASSERT_NE(it, labels.end()) << text;
    EXPECT_FALSE(it->shortened) << text << " is set smaller, not cut";
    std::printf("%s: %d px of text in %d px\n", text, it->drawnWidth, it->box.width);
  }
  DestroyWindow(pref);
}

// The window's size limits hold its client area, which is what the editor fills: the menu bar
// above it does not take from the minimum.
TEST_F(SwellGtkTest, SizeLimitsHoldTheClientAreaBelowTheMenuBar)
{
  static constexpr POINT kMin = {442, 249};
  HWND main = SWELL_CreateDialog(
    SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_MAIN), nullptr,
    [](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> INT_PTR {
      if (msg == WM_GETMINMAXINFO)
        reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = kMin;
      return Proc(h, msg, wp, lp);
    },
    0);
  SetMenu(main, SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(IDR_MENU1)));
  ShowWindow(main, SW_SHOW);
  GtkWidget* window = SwellGtkWindow(main);
  GtkWidget* area = SwellGtkClientArea(main);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_allocated_height(area) == 600; }));
  gtk_window_resize(GTK_WINDOW(window), 100, 100);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_allocated_height(area) < 600; }));
  EXPECT_EQ(gtk_widget_get_allocated_width(area), kMin.x);
  EXPECT_EQ(gtk_widget_get_allocated_height(area), kMin.y);
  DestroyWindow(main);
}

TEST_F(SwellGtkTest, MenuBarShowsTheMenuAndItsAcceleratorsSendCommands)
{
  HWND main =
    SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_MAIN), nullptr, Proc, 0);
  HMENU menu = SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(IDR_MENU1));
  SetMenu(main, menu);
  ShowWindow(main, SW_SHOW);
  GtkWidget* window = SwellGtkWindow(main);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_mapped(window); }));

  GtkWidget* box = gtk_bin_get_child(GTK_BIN(window));
  GtkWidget* bar = Children(box).front();
  ASSERT_TRUE(GTK_IS_MENU_BAR(bar));
  const auto titles = Children(bar);
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(MenuLabel(titles[1]), "Debug");
  const auto debug = Children(gtk_menu_item_get_submenu(GTK_MENU_ITEM(titles[1])));
  ASSERT_EQ(debug.size(), 6u);
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(debug[4]));
  EXPECT_EQ(MenuLabel(debug[5]), "_Save Screenshot");

  // The client area keeps its size under the bar.
  GtkWidget* area = SwellGtkClientArea(main);
  ASSERT_TRUE(RunUntil([&] { return gtk_widget_get_allocated_height(area) == 600; }));
  RECT client;
  GetClientRect(main, &client);
  EXPECT_EQ(client.bottom, 600);

  gtk_menu_item_activate(GTK_MENU_ITEM(debug[0]));
  EXPECT_TRUE(Got(WM_COMMAND, ID_LIVE_EDIT));
  EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(window), GDK_KEY_s,
                                        static_cast<GdkModifierType>(GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
  EXPECT_TRUE(Got(WM_COMMAND, ID_SAVE_SCREENSHOT));
  DestroyWindow(main);
}

TEST_F(SwellGtkTest, ModalDialogAndMessageBoxRunNestedLoopsUntilAnswered)
{
  // The modal dialog shows the default menu above its client area, which keeps its size.
  HMENU menu = SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(IDR_MENU1));
  SWELL_SetDefaultModalWindowMenu(menu);
  static GtkAllocation client;
  // Once the dialog shows, its OK button is clicked from the main loop.
  g_idle_add(
    [](gpointer) -> gboolean {
      GtkWidget* area = gLastInit ? SwellGtkClientArea(gLastInit) : nullptr;
      if (!area || !gtk_widget_get_mapped(area) || gtk_widget_get_allocated_height(area) <= 1)
        return G_SOURCE_CONTINUE;
      gtk_widget_get_allocation(area, &client);
      gtk_button_clicked(GTK_BUTTON(FindButton(area, "OK")));
      return G_SOURCE_REMOVE;
    },
    nullptr);
  EXPECT_EQ(SWELL_DialogBox(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_PREF), nullptr, Proc, 0),
            IDOK);
  EXPECT_FALSE(IsWindow(gLastInit));
  EXPECT_EQ(client.width, 334);
  EXPECT_EQ(client.height, 463);
  DestroyMenu(menu);

  // The message box is answered Yes once it shows.
  g_idle_add(
    [](gpointer) -> gboolean {
      GtkWidget* box = nullptr;
      GList* tops = gtk_window_list_toplevels();
      for (GList* l = tops; l; l = l->next)
        if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
          box = GTK_WIDGET(l->data);
      g_list_free(tops);
      if (!box)
        return G_SOURCE_CONTINUE;
      EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Screenshot Saved");
      gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_YES);
      return G_SOURCE_REMOVE;
    },
    nullptr);
  EXPECT_EQ(MessageBox(nullptr, "Screenshot saved to:\n/tmp/x.png\n\nOpen it?", "Screenshot Saved", MB_YESNO), IDYES);
}

TEST(SwellGtkKeys, KeyEventsGiveVirtualKeysAndModifierFlags)
{
  const struct
  {
    guint keyval;
    guint state;
    int vk;
    int flags;
  } kCases[] = {
    {GDK_KEY_Escape, 0, VK_ESCAPE, FVIRTKEY},
    {GDK_KEY_Return, 0, VK_RETURN, FVIRTKEY},
    {GDK_KEY_KP_Enter, 0, VK_RETURN, FVIRTKEY | kSwellKeyExtended},
    {GDK_KEY_Escape, GDK_SHIFT_MASK, VK_ESCAPE, FVIRTKEY | FSHIFT},
    {GDK_KEY_s, GDK_CONTROL_MASK | GDK_MOD1_MASK, 'S', FVIRTKEY | FCONTROL | FALT},
    {GDK_KEY_Return, GDK_SUPER_MASK, VK_RETURN, FVIRTKEY | FLWIN},
    {GDK_KEY_F5, 0, VK_F1 + 4, FVIRTKEY},
    {GDK_KEY_7, 0, '7', FVIRTKEY},
  };
  for (const auto& c : kCases)
  {
    GdkEventKey event{};
    event.type = GDK_KEY_PRESS;
    event.keyval = c.keyval;
    event.state = c.state;
    int flags = -1;
    EXPECT_EQ(SWELL_MacKeyToWindowsKey(&event, &flags), c.vk) << gdk_keyval_name(c.keyval);
    EXPECT_EQ(flags, c.flags) << gdk_keyval_name(c.keyval);
  }
}
