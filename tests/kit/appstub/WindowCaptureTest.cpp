// A window's picture on a virtual display: the main window with its menu bar and a web view
// showing a page of two known colours, captured partly off the screen, wholly off it, and
// under another window. The picture must be the window's own content every time: the menu
// bar on top, the page's colours across the whole view, and nothing of the covering window.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/resource.h"
#include "kit/appstub/SwellApplication.h"
#include "kit/swell/SwellBackend.h"
#include "kit/swell/SwellGtk.h"
#include "kit/swell/swell.h"

namespace
{
constexpr gint64 kWaitUs = 20 * G_USEC_PER_SEC;
constexpr gint64 kSettleUs = G_USEC_PER_SEC / 2;
constexpr int kViewWidth = 600;
constexpr int kViewHeight = 300;
constexpr int kRoomForMenuBar = 100;
constexpr guint32 kLeftColour = 0x00a000;
constexpr guint32 kRightColour = 0x0000c0;
constexpr guint32 kCoverColour = 0xff0000;
constexpr const char* kPage =
  "<html><body style='margin:0'>"
  "<div style='position:fixed;left:0;top:0;width:50%;height:100%;background:#00a000'></div>"
  "<div style='position:fixed;right:0;top:0;width:50%;height:100%;background:#0000c0'></div>"
  "</body></html>";

INT_PTR Proc(HWND, UINT, WPARAM, LPARAM) { return 0; }
} // namespace

// The application stub's backend is tested alone: no program answers its messages.
extern "C" INT_PTR SWELLAppMain(int, INT_PTR, INT_PTR) { return 0; }

namespace
{

template <typename F>
bool RunUntil(F done, gint64 waitUs = kWaitUs)
{
  const gint64 end = g_get_monotonic_time() + waitUs;
  while (!done() && g_get_monotonic_time() < end)
    if (!g_main_context_iteration(nullptr, FALSE))
      g_usleep(1000);
  return done();
}

void Settle()
{
  RunUntil([] { return false; }, kSettleUs);
}

struct Picture
{
  GdkPixbuf* pixbuf = nullptr;
  ~Picture()
  {
    if (pixbuf)
      g_object_unref(pixbuf);
  }
  int Width() const { return gdk_pixbuf_get_width(pixbuf); }
  int Height() const { return gdk_pixbuf_get_height(pixbuf); }
  guint32 At(int x, int y) const
  {
    const guchar* p =
      gdk_pixbuf_read_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf) + x * gdk_pixbuf_get_n_channels(pixbuf);
    return (guint32{p[0]} << 16) | (guint32{p[1]} << 8) | p[2];
  }
};

bool Decode(const std::vector<unsigned char>& png, Picture& picture)
{
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  const bool ok =
    gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr);
  if (ok)
    picture.pixbuf = GDK_PIXBUF(g_object_ref(gdk_pixbuf_loader_get_pixbuf(loader)));
  g_object_unref(loader);
  return ok && picture.pixbuf;
}

class WindowCaptureTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    SwellGtkInstall();
    mBackend = SwellAppMakeGtkBackend();
    mWindow =
      SWELL_CreateDialog(SWELL_curmodule_dialogresource_head, MAKEINTRESOURCE(IDD_DIALOG_MAIN), nullptr, Proc, 0);
    ASSERT_NE(mWindow, nullptr);
    SetMenu(mWindow, SWELL_LoadMenu(SWELL_curmodule_menuresource_head, MAKEINTRESOURCE(IDR_MENU1)));
    mView = webkit_web_view_new();
    gtk_widget_set_size_request(mView, kViewWidth, kViewHeight);
    gtk_layout_put(GTK_LAYOUT(SwellGtkClientArea(mWindow)), mView, 0, 0);
    gtk_widget_show(mView);
    g_signal_connect(mView, "load-changed", G_CALLBACK(OnLoadChanged), &mLoaded);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(mView), kPage, nullptr);
    gtk_window_resize(GTK_WINDOW(SwellGtkWindow(mWindow)), kViewWidth, kViewHeight + kRoomForMenuBar);
    ShowWindow(mWindow, SW_SHOW);
    ASSERT_TRUE(RunUntil([this] { return mLoaded; })) << "the page did not load";
  }

  void TearDown() override
  {
    if (mCover)
      gtk_widget_destroy(mCover);
    if (mWindow)
      DestroyWindow(mWindow);
    SwellSetBackend(nullptr);
  }

  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer loaded)
  {
    if (event == WEBKIT_LOAD_FINISHED)
      *static_cast<bool*>(loaded) = true;
  }

  void Place(int x, int y)
  {
    gtk_window_move(GTK_WINDOW(SwellGtkWindow(mWindow)), x, y);
    Settle();
  }

  void Cover()
  {
    GtkWidget* window = SwellGtkWindow(mWindow);
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window), &x, &y);
    mCover = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_move(GTK_WINDOW(mCover), x, y);
    gtk_window_set_default_size(GTK_WINDOW(mCover), gtk_widget_get_allocated_width(window),
                                gtk_widget_get_allocated_height(window));
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, "window { background: #ff0000; }", -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(mCover), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gtk_widget_show(mCover);
    Settle();
  }

  // The capture, with the view's place in it checked: the window's size, the menu bar above
  // the page, each half of the page in its colour, and no pixel of the covering window.
  void ExpectTheWindowsOwnContent()
  {
    std::vector<unsigned char> png;
    ASSERT_TRUE(mBackend->CaptureWindowPNG(mWindow, &png));
    Picture picture;
    ASSERT_TRUE(Decode(png, picture));
    GtkWidget* window = SwellGtkWindow(mWindow);
    EXPECT_EQ(picture.Width(), gtk_widget_get_allocated_width(window));
    EXPECT_EQ(picture.Height(), gtk_widget_get_allocated_height(window));
    int viewX = 0, viewY = 0;
    gtk_widget_translate_coordinates(mView, window, 0, 0, &viewX, &viewY);
    EXPECT_GT(viewY, 0) << "the menu bar stands above the page";

    int wrong = 0;
    int covered = 0;
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x)
      {
        const guint32 colour = picture.At(x, y);
        covered += colour == kCoverColour;
        const int inX = x - viewX, inY = y - viewY;
        if (inX >= 0 && inX < kViewWidth && inY >= 0 && inY < kViewHeight)
          wrong += colour != (inX < kViewWidth / 2 ? kLeftColour : kRightColour);
      }
    EXPECT_EQ(wrong, 0) << "pixels of the page that are not the page's";
    EXPECT_EQ(covered, 0) << "pixels of the covering window";
    // The menu bar's row holds its texts: more than one colour, none of the page's.
    std::vector<guint32> menuColours;
    for (int x = 0; x < picture.Width(); ++x)
      for (int y = 0; y < viewY; ++y)
        if (std::find(menuColours.begin(), menuColours.end(), picture.At(x, y)) == menuColours.end())
          menuColours.push_back(picture.At(x, y));
    EXPECT_GT(menuColours.size(), 2u);
  }

  std::unique_ptr<SwellAppBackend> mBackend;
  HWND mWindow = nullptr;
  GtkWidget* mView = nullptr;
  GtkWidget* mCover = nullptr;
  bool mLoaded = false;
};

TEST_F(WindowCaptureTest, APictureHoldsTheWindowsOwnContentWhereverItStands)
{
  const struct
  {
    const char* where;
    int x, y;
  } places[] = {
    {"on the screen", 100, 100},
    {"partly beyond the left edge", -kViewWidth / 2, 100},
    {"partly below the bottom edge", 400, 1080 - 150},
    {"wholly off the screen", 2500, 100},
  };
  for (const auto& place : places)
  {
    SCOPED_TRACE(place.where);
    Place(place.x, place.y);
    ExpectTheWindowsOwnContent();
  }
}

TEST_F(WindowCaptureTest, APictureLeavesOutAWindowThatCoversIt)
{
  Place(100, 100);
  Cover();
  ExpectTheWindowsOwnContent();
}
} // namespace
