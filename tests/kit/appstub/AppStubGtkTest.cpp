// The application stub on GTK, on a virtual display: the messages come in their order around
// the main loop, the main menu is the program's, and key events pass through SWELLAppMain with
// the focused widget first: what it consumes never reaches the window (the backend hands it
// straight to the view), the rest does, and nothing is asked while a modal grab holds the input. This test program is the program: it
// defines SWELLAppMain itself.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

#include "kit/appstub/SwellApplication.h"

namespace
{
constexpr int kCommandId = 40005;
const SWELL_MenuGen_Entry kMainMenu[] = {
  {"Test", kSwellMenuPopup, 0},
  {"About", kCommandId, 0},
  {nullptr, kSwellMenuEndPopup, 0},
};

struct KeySeen
{
  void* view;
  guint keyval;
  GdkEventType type;
};

std::vector<int> gMessages;
std::vector<KeySeen> gStubKeys; // what SWELLAppMain was asked about
std::vector<guint> gWindowKeys; // what reached the window's own handler
std::vector<guint> gViewKeys;   // what SWELLAppMain handed straight to the view
bool gViewIsText = true;
bool gEntryIsText = false;
GtkWidget* gWindow = nullptr;
GtkWidget* gView = nullptr;
GtkWidget* gEntry = nullptr;
HMENU gMainMenuAtLoad = nullptr;

gboolean OnWindowKey(GtkWidget*, GdkEventKey* event, gpointer)
{
  gWindowKeys.push_back(event->keyval);
  return TRUE;
}

gboolean OnViewKey(GtkWidget*, GdkEventKey* event, gpointer)
{
  gViewKeys.push_back(event->keyval);
  return TRUE;
}

void PutKey(guint keyval, GdkEventType type)
{
  GdkEvent* event = gdk_event_new(type);
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(gWindow)));
  event->key.keyval = keyval;
  event->key.time = GDK_CURRENT_TIME;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
  gdk_display_put_event(gdk_display_get_default(), event);
  gdk_event_free(event);
}

gboolean Step(gpointer data)
{
  const int step = GPOINTER_TO_INT(data);
  switch (step)
  {
    case 0:
      gtk_widget_grab_focus(gView);
      PutKey(GDK_KEY_Escape, GDK_KEY_PRESS); // consumed by SWELLAppMain below
      PutKey(GDK_KEY_a, GDK_KEY_PRESS);      // left alone: reaches the window
      PutKey(GDK_KEY_Escape, GDK_KEY_RELEASE);
      break;
    case 1:
      gtk_grab_add(gEntry); // as a modal window does: the key goes to the grab widget
      PutKey(GDK_KEY_b, GDK_KEY_PRESS);
      break;
    case 2:
      gtk_grab_remove(gEntry);
      SWELL_PostQuitMessage(nullptr);
      return G_SOURCE_REMOVE;
  }
  g_timeout_add(100, Step, GINT_TO_POINTER(step + 1));
  return G_SOURCE_REMOVE;
}
} // namespace

extern "C" INT_PTR SWELLAppMain(int msg, INT_PTR parm1, INT_PTR parm2)
{
  gMessages.push_back(msg);
  if (msg == kSwellAppMsgLoad)
    gMainMenuAtLoad = SWELL_GetCurrentMenu();
  if (msg == kSwellAppMsgLaunched)
  {
    gWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gView = gtk_drawing_area_new();
    gtk_widget_set_can_focus(gView, TRUE);
    gtk_widget_set_size_request(gView, 200, 100);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gEntry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(box), gEntry);
    gtk_container_add(GTK_CONTAINER(box), gView);
    gtk_container_add(GTK_CONTAINER(gWindow), box);
    gViewIsText = SwellAppGetBackend()->IsTextView(gView);
    gEntryIsText = SwellAppGetBackend()->IsTextView(gEntry);
    g_signal_connect(gView, "key-press-event", G_CALLBACK(OnViewKey), nullptr);
    g_signal_connect(gWindow, "key-press-event", G_CALLBACK(OnWindowKey), nullptr);
    g_signal_connect(gWindow, "key-release-event", G_CALLBACK(OnWindowKey), nullptr);
    gtk_widget_show_all(gWindow);
    g_timeout_add(300, Step, GINT_TO_POINTER(0));
  }
  if (msg == kSwellAppMsgKey)
  {
    const auto* message = reinterpret_cast<const SwellAppKeyMessage*>(parm1);
    const auto* event = reinterpret_cast<const GdkEvent*>(parm2);
    gStubKeys.push_back({message->view, event->key.keyval, event->type});
    SwellAppBackend* backend = SwellAppGetBackend();
    int flags = 0;
    if (!backend->IsKeyDown(event) || backend->VirtualKey(event, &flags) != VK_ESCAPE || flags != FVIRTKEY)
      return 0;
    backend->SendKeyDown(message->view, event);
    return 1;
  }
  return 0;
}

TEST(AppStubGtk, SendsItsMessagesAroundTheLoopAndKeysWithTheFocusedWidgetFirst)
{
  char name[] = "stub-test";
  char* argv[] = {name, nullptr};
  SwellAppInstallGtk();
  EXPECT_EQ(SWELLApplicationMain(1, argv, kMainMenu, 3), 0);

  EXPECT_EQ(gMessages.front(), kSwellAppMsgLoad);
  EXPECT_EQ(gMessages[1], kSwellAppMsgLaunched);
  EXPECT_EQ(gMessages.back(), kSwellAppMsgTerminate);
  ASSERT_NE(gMainMenuAtLoad, nullptr);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(gMainMenuAtLoad, 0), 0), static_cast<UINT>(kCommandId));

  // Escape down, "a" down, Escape up; "b" came under a grab and was not asked about.
  ASSERT_EQ(gStubKeys.size(), 3u);
  for (const auto& key : gStubKeys)
    EXPECT_EQ(key.view, gView);
  EXPECT_EQ(gStubKeys[0].keyval, static_cast<guint>(GDK_KEY_Escape));
  EXPECT_EQ(gStubKeys[1].keyval, static_cast<guint>(GDK_KEY_a));
  EXPECT_EQ(gStubKeys[2].type, GDK_KEY_RELEASE);
  // The consumed Escape press went straight to the view and never reached the window; the
  // rest went the usual way.
  EXPECT_EQ(gViewKeys, std::vector<guint>({GDK_KEY_Escape}));
  EXPECT_EQ(gWindowKeys, std::vector<guint>({GDK_KEY_a, GDK_KEY_Escape}));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(gEntry)), "b");
  EXPECT_FALSE(gViewIsText);
  EXPECT_TRUE(gEntryIsText);
}
