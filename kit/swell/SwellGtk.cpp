// The GTK 3 backend of the window layer.
#include "kit/swell/SwellGtk.h"

#include <gtk/gtk.h>

#include <cctype>
#include <string>

#include "kit/swell/SwellBackend.h"

namespace
{
// Sizes at or above this are "no limit" and give the window no maximum.
constexpr int kLargestWindowSize = 65535;

// The smallest size a label's text is set at to fit its width, before it is shortened.
constexpr double kMinLabelScale = 0.8;
constexpr double kLabelScaleStep = 0.01;

// Controls sit at their resource places in dialog units; the desktop's default font and
// padding would overrun them, so the client area's controls use a compact style.
constexpr const char* kClientAreaClass = "swell-client";
constexpr const char* kCompactControlsCss =
  ".swell-client label, .swell-client button, .swell-client combobox { font-size: 11px; }"
  ".swell-client button { padding: 1px 6px; min-height: 0; }"
  ".swell-client combobox button { padding: 1px 4px; min-height: 0; }";

struct WindowData
{
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  GtkWidget* menubar = nullptr;
  GtkWidget* layout = nullptr;
  GtkAccelGroup* accel = nullptr;
  GMainLoop* modalLoop = nullptr;
  guint sizeIdle = 0; // pending report of the client area's new size
  int sizeType = SIZE_RESTORED;
};

struct ControlData
{
  GtkWidget* widget = nullptr;
  bool updating = false; // the model is being copied in: no notification
};

struct TimerSource
{
  HWND hwnd;
  UINT_PTR id;
};

WindowData* Data(HWND w) { return static_cast<WindowData*>(w->mNative); }
ControlData* Control(HWND c) { return static_cast<ControlData*>(c->mNative); }

// "&" marks a mnemonic ("&&" is a literal "&"); GTK marks it with "_".
std::string Mnemonic(const std::string& text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const char ch = text[i];
    if (ch == '&' && i + 1 < text.size() && text[i + 1] == '&')
      out += text[++i];
    else if (ch == '&')
      out += '_';
    else if (ch == '_')
      out += "__";
    else
      out += ch;
  }
  return out;
}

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

GtkWidget* BuildMenu(HWND hwnd, HMENU menu, GtkAccelGroup* accel, GtkWidget* shell)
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
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), BuildMenu(hwnd, item.submenu, accel, sub));
    }
    else
    {
      w = gtk_menu_item_new_with_mnemonic(Mnemonic(label).c_str());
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

// A label keeps to its resource width, so that it never runs into the control beside it: the
// desktop's font may set the text wider than the resource allowed for. Such a text is set
// smaller, down to kMinLabelScale, and what still does not fit ends in an ellipsis, with the
// whole text as the tooltip. Measured once the label is shown in the client area, whose
// style gives its font (a hidden widget measures nothing).
void FitLabel(GtkLabel* label, int width)
{
  GtkWidget* widget = GTK_WIDGET(label);
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_width(widget, &minimum, &natural);
  if (natural <= width)
    return;
  // Font sizes round, so a scale may fall a pixel short: it shrinks again until the text fits.
  for (double scale = 1.0; natural > width && scale > kMinLabelScale;)
  {
    scale = std::max(kMinLabelScale, scale * width / natural - kLabelScaleStep);
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_scale_new(scale));
    gtk_label_set_attributes(label, attributes);
    pango_attr_list_unref(attributes);
    gtk_widget_get_preferred_width(widget, &minimum, &natural);
  }
  if (natural <= width)
    return;
  gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
  // An ellipsized label still asks for its whole text's width, which the client area would
  // give it; the smallest natural width leaves the resource width in charge.
  gtk_label_set_max_width_chars(label, 1);
  gtk_widget_set_tooltip_text(widget, gtk_label_get_text(label));
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer hwnd)
{
  SwellOnCloseRequested(static_cast<HWND>(hwnd));
  return TRUE; // the procedure decides whether the window goes
}

gboolean ReportSize(gpointer hwnd)
{
  HWND w = static_cast<HWND>(hwnd);
  WindowData* d = Data(w);
  d->sizeIdle = 0;
  SwellOnClientResized(w, gtk_widget_get_allocated_width(d->layout), gtk_widget_get_allocated_height(d->layout),
                       d->sizeType);
  return G_SOURCE_REMOVE;
}

// The procedure hears of a new size after GTK has finished laying the window out, so that
// what it does about it (resize a view) does not run inside the allocation.
void ScheduleSizeReport(HWND w)
{
  WindowData* d = Data(w);
  if (!d->sizeIdle)
    d->sizeIdle = g_idle_add(ReportSize, w);
}

void OnLayoutAllocate(GtkWidget*, GdkRectangle*, gpointer hwnd) { ScheduleSizeReport(static_cast<HWND>(hwnd)); }

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer hwnd)
{
  HWND w = static_cast<HWND>(hwnd);
  const GdkWindowState s = event->new_window_state;
  Data(w)->sizeType = (s & GDK_WINDOW_STATE_ICONIFIED)   ? SIZE_MINIMIZED
                      : (s & GDK_WINDOW_STATE_MAXIMIZED) ? SIZE_MAXIMIZED
                                                         : SIZE_RESTORED;
  ScheduleSizeReport(w);
  return FALSE;
}

gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer hwnd)
{
  GdkRectangle frame;
  gdk_window_get_frame_extents(gtk_widget_get_window(widget), &frame);
  SwellOnFrameChanged(static_cast<HWND>(hwnd), frame.x, frame.y, frame.width - event->width,
                      frame.height - event->height);
  return FALSE;
}

// Runs after the focused widget had the key: what it left alone becomes a dialog command.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer hwnd)
{
  if (event->state & gtk_accelerator_get_default_mod_mask())
    return FALSE;
  int vk = 0;
  if (event->keyval == GDK_KEY_Escape)
    vk = VK_ESCAPE;
  else if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter)
    vk = VK_RETURN;
  if (!vk)
    return FALSE;
  SwellOnKey(static_cast<HWND>(hwnd), vk);
  return TRUE;
}

void OnClicked(GtkButton*, gpointer control) { SwellOnButtonClicked(static_cast<HWND>(control)); }

void OnComboChanged(GtkComboBox* combo, gpointer control)
{
  HWND c = static_cast<HWND>(control);
  if (!Control(c)->updating)
    SwellOnComboSelected(c, gtk_combo_box_get_active(combo));
}

gboolean OnTimer(gpointer data)
{
  const auto* t = static_cast<TimerSource*>(data);
  SwellOnTimer(t->hwnd, t->id);
  return G_SOURCE_CONTINUE;
}

void FreeTimer(gpointer data) { delete static_cast<TimerSource*>(data); }

class SwellGtk : public SwellBackend
{
public:
  void CreateWindow(HWND w) override
  {
    auto* d = new WindowData;
    w->mNative = d;
    d->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(d->window), w->mText.c_str());
    gtk_window_set_resizable(GTK_WINDOW(d->window), (w->mWindowFlags & SWELL_DLG_WS_RESIZABLE) != 0);
    if (w->mParent && w->mParent->mNative)
    {
      gtk_window_set_transient_for(GTK_WINDOW(d->window), GTK_WINDOW(Data(w->mParent)->window));
      gtk_window_set_position(GTK_WINDOW(d->window), GTK_WIN_POS_CENTER_ON_PARENT);
    }
    gtk_window_set_modal(GTK_WINDOW(d->window), w->mModal);
    d->accel = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(d->window), d->accel);
    d->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    d->layout = gtk_layout_new(nullptr, nullptr);
    gtk_style_context_add_class(gtk_widget_get_style_context(d->layout), kClientAreaClass);
    gtk_box_pack_end(GTK_BOX(d->box), d->layout, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(d->window), d->box);
    gtk_window_set_default_size(GTK_WINDOW(d->window), w->mClientW, w->mClientH);
    g_signal_connect(d->window, "delete-event", G_CALLBACK(OnDelete), w);
    g_signal_connect(d->window, "window-state-event", G_CALLBACK(OnWindowState), w);
    g_signal_connect(d->window, "configure-event", G_CALLBACK(OnConfigure), w);
    g_signal_connect_after(d->window, "key-press-event", G_CALLBACK(OnKey), w);
    g_signal_connect(d->layout, "size-allocate", G_CALLBACK(OnLayoutAllocate), w);
    gtk_widget_show_all(d->box);
  }

  void CreateControl(HWND c) override
  {
    auto* cd = new ControlData;
    c->mNative = cd;
    GtkWidget* widget = nullptr;
    switch (c->mKind)
    {
      case SwellKind::Button:
        widget = gtk_button_new_with_mnemonic(Mnemonic(c->mText).c_str());
        g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), c);
        break;
      case SwellKind::Combo:
        widget = gtk_combo_box_text_new();
        g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), c);
        break;
      case SwellKind::Label:
        widget = gtk_label_new(c->mText.c_str());
        gtk_label_set_xalign(GTK_LABEL(widget), c->mFlag == kSwellLabelLeft ? 0.0f : 0.5f);
        break;
      case SwellKind::Group: widget = gtk_frame_new(c->mText.c_str()); break;
      case SwellKind::Dialog: return;
    }
    cd->widget = widget;
    const RECT& r = c->mRect;
    // A drop-down list keeps GTK's own closed height: the resource's height is the list's.
    gtk_widget_set_size_request(widget, r.right - r.left, c->mKind == SwellKind::Combo ? -1 : r.bottom - r.top);
    gtk_layout_put(GTK_LAYOUT(Data(c->mParent)->layout), widget, r.left, r.top);
    gtk_widget_show(widget);
    if (c->mKind == SwellKind::Label)
      FitLabel(GTK_LABEL(widget), r.right - r.left);
  }

  void DestroyNative(HWND w) override
  {
    if (!w->mNative)
      return;
    if (w->mKind != SwellKind::Dialog)
    {
      auto* cd = Control(w);
      if (cd->widget)
      {
        g_signal_handlers_disconnect_by_data(cd->widget, w);
        gtk_widget_destroy(cd->widget);
      }
      delete cd;
    }
    else
    {
      WindowData* d = Data(w);
      if (d->sizeIdle)
        g_source_remove(d->sizeIdle);
      if (d->modalLoop)
        g_main_loop_quit(d->modalLoop);
      g_signal_handlers_disconnect_by_data(d->window, w);
      g_signal_handlers_disconnect_by_data(d->layout, w);
      gtk_widget_destroy(d->window);
      g_object_unref(d->accel);
      delete d;
    }
    w->mNative = nullptr;
  }

  void ApplyGeometry(HWND w) override
  {
    WindowData* d = Data(w);
    if (w->mPlaced)
      gtk_window_move(GTK_WINDOW(d->window), w->mX, w->mY);
    gtk_window_resize(GTK_WINDOW(d->window), std::max(1, w->mClientW), std::max(1, w->mClientH + w->mMenuBarH));
  }

  // The limits bound the client area; GTK's hints bound the window's content, which also
  // holds the menu bar.
  void ApplySizeLimits(HWND w) override
  {
    GdkGeometry g{};
    int mask = GDK_HINT_MIN_SIZE;
    g.min_width = std::max(1, w->mLimits.ptMinTrackSize.x);
    g.min_height = std::max(1, w->mLimits.ptMinTrackSize.y + w->mMenuBarH);
    if (w->mLimits.ptMaxTrackSize.x < kLargestWindowSize && w->mLimits.ptMaxTrackSize.y < kLargestWindowSize)
    {
      mask |= GDK_HINT_MAX_SIZE;
      g.max_width = std::max(g.min_width, w->mLimits.ptMaxTrackSize.x);
      g.max_height = std::max(g.min_height, w->mLimits.ptMaxTrackSize.y + w->mMenuBarH);
    }
    gtk_window_set_geometry_hints(GTK_WINDOW(Data(w)->window), nullptr, &g, static_cast<GdkWindowHints>(mask));
  }

  void Show(HWND w, bool visible) override
  {
    GtkWidget* window = Data(w)->window;
    if (visible)
      gtk_window_present(GTK_WINDOW(window));
    else
      gtk_widget_hide(window);
  }

  int SetMenuBar(HWND w, HMENU menu) override
  {
    WindowData* d = Data(w);
    if (d->menubar)
      gtk_widget_destroy(d->menubar);
    d->menubar = nullptr;
    if (!menu)
      return 0;
    d->menubar = BuildMenu(w, menu, d->accel, gtk_menu_bar_new());
    gtk_box_pack_start(GTK_BOX(d->box), d->menubar, FALSE, FALSE, 0);
    gtk_widget_show_all(d->menubar);
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(d->menubar, &minimum, &natural);
    return natural;
  }

  void ComboChanged(HWND c) override
  {
    ControlData* cd = Control(c);
    cd->updating = true;
    GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(cd->widget);
    gtk_combo_box_text_remove_all(combo);
    for (const auto& item : c->mItems)
      gtk_combo_box_text_append_text(combo, item.c_str());
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), c->mCurSel);
    cd->updating = false;
  }

  void RunModal(HWND w) override
  {
    const uint64_t serial = w->mSerial;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    Data(w)->modalLoop = loop;
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    if (SwellWindowAlive(w, serial))
      Data(w)->modalLoop = nullptr;
  }

  void EndModal(HWND w) override
  {
    if (WindowData* d = Data(w); d && d->modalLoop)
      g_main_loop_quit(d->modalLoop);
  }

  int MessageBox(HWND parent, const char* text, const char* caption, UINT type) override
  {
    const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    GtkWindow* owner = parent && parent->mNative ? GTK_WINDOW(Data(parent)->window) : nullptr;
    GtkWidget* box = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, yesNo ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                            yesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), caption);
    const int response = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    if (response == GTK_RESPONSE_YES)
      return IDYES;
    if (yesNo)
      return IDNO; // No, or the box closed without an answer
    return IDOK;
  }

  uint64_t StartTimer(HWND w, UINT_PTR id, UINT ms) override
  {
    return g_timeout_add_full(G_PRIORITY_DEFAULT, ms, OnTimer, new TimerSource{w, id}, FreeTimer);
  }

  void StopTimer(uint64_t token) override { g_source_remove(static_cast<guint>(token)); }

  bool ScreenSize(int* width, int* height) override
  {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
      return false;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor)
      monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
      return false;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    *width = area.width;
    *height = area.height;
    return true;
  }

  void PostQuit() override
  {
    if (gtk_main_level() > 0)
      gtk_main_quit();
    else if (GApplication* app = g_application_get_default())
      g_application_quit(app);
  }
};
} // namespace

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

std::unique_ptr<SwellBackend> SwellMakeGtkBackend() { return std::make_unique<SwellGtk>(); }

void SwellGtkAddStyle()
{
  if (GdkScreen* screen = gdk_screen_get_default())
  {
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kCompactControlsCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
  }
}

void SwellGtkInstall()
{
  SwellGtkAddStyle();
  SwellSetBackend(SwellMakeGtkBackend());
}

GtkWidget* SwellGtkWindow(HWND hwnd)
{
  HWND w = SwellFindWindow(hwnd);
  return w && w->mKind == SwellKind::Dialog && w->mNative && dynamic_cast<SwellGtk*>(SwellGetBackend())
           ? Data(w)->window
           : nullptr;
}

GtkWidget* SwellGtkClientArea(HWND hwnd) { return SwellGtkWindow(hwnd) ? Data(hwnd)->layout : nullptr; }
