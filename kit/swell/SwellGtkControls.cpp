// The GTK backend's controls: buttons, drop-down lists, labels and group boxes placed in a
// dialog's client area (a GtkLayout) at their resource positions, in a compact style so that
// the desktop's font and padding do not overrun those positions.
#include "kit/swell/SwellGtkParts.h"

#include <algorithm>

#include "kit/swell/SwellBackend.h"
#include "kit/swell/SwellGtk.h"

namespace
{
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

struct ControlData
{
  GtkWidget* widget = nullptr;
  bool updating = false; // the model is being copied in: no notification
};

ControlData* Control(HWND c) { return static_cast<ControlData*>(c->mNative); }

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

void OnClicked(GtkButton*, gpointer control) { SwellOnButtonClicked(static_cast<HWND>(control)); }

void OnComboChanged(GtkComboBox* combo, gpointer control)
{
  HWND c = static_cast<HWND>(control);
  if (!Control(c)->updating)
    SwellOnComboSelected(c, gtk_combo_box_get_active(combo));
}
} // namespace

// "&" marks a mnemonic ("&&" is a literal "&"); GTK marks it with "_".
std::string SwellGtkMnemonic(const std::string& text)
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

void SwellGtkCreateControl(HWND c, GtkWidget* clientArea)
{
  auto* cd = new ControlData;
  c->mNative = cd;
  GtkWidget* widget = nullptr;
  switch (c->mKind)
  {
    case SwellKind::Button:
      widget = gtk_button_new_with_mnemonic(SwellGtkMnemonic(c->mText).c_str());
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
  gtk_layout_put(GTK_LAYOUT(clientArea), widget, r.left, r.top);
  gtk_widget_show(widget);
  if (c->mKind == SwellKind::Label)
    FitLabel(GTK_LABEL(widget), r.right - r.left);
}

void SwellGtkDestroyControl(HWND c)
{
  auto* cd = Control(c);
  if (cd->widget)
  {
    g_signal_handlers_disconnect_by_data(cd->widget, c);
    gtk_widget_destroy(cd->widget);
  }
  delete cd;
}

void SwellGtkFillCombo(HWND c)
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

void SwellGtkStyleClientArea(GtkWidget* clientArea)
{
  gtk_style_context_add_class(gtk_widget_get_style_context(clientArea), kClientAreaClass);
}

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
