/*
 * Measures and draws a report's text objects with Pango on a Cairo surface. TextEngine builds two
 * Pango contexts and layouts once, one with a left-to-right and one with a right-to-left base
 * direction, both using unhinted metrics at 96 dpi. layoutFor sets every property of the chosen
 * layout again for each object and text, so neededHeight and draw measure the same way. The
 * returned layout is shared and holds only the last call's settings. Font descriptions are cached
 * by family, size, boldness and slant for the engine's life and freed in its destructor.
 */
#include "platform/report/TextLayout.h"

#include <pango/pangocairo.h>

namespace report {

namespace {
// Families added after every template font, so that Latin and Arabic letters always find a face.
constexpr const char* kFallbackFamilies = "Noto Sans, Noto Naskh Arabic, DejaVu Sans";
}  // namespace

// Uses only rgb, reading 0xRRGGBB as three channels scaled to 0..1: 0x1F3864 gives about 0.122,
// 0.220 and 0.392. Whether a colour is transparent is left to the caller.
void setSourceColor(cairo_t* cr, Color c) {
  cairo_set_source_rgb(cr, ((c.rgb >> 16) & 0xFF) / 255.0, ((c.rgb >> 8) & 0xFF) / 255.0,
                       (c.rgb & 0xFF) / 255.0);
}

TextEngine::TextEngine() {
  // The default font map of pangocairo belongs to the calling thread, so reports prepared on
  // different threads never share one.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  cairo_font_options_t* options = cairo_font_options_create();
  // Unhinted metrics: the layout measured here is the layout drawn into the PDF.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // Index 0 is left to right and index 1 right to left; layoutFor picks one by rtlReading.
  for (int i = 0; i < 2; ++i) {
    context_[i] = pango_font_map_create_context(map);
    pango_cairo_context_set_resolution(context_[i], 96);  // user space is in px of 1/96 inch
    pango_cairo_context_set_font_options(context_[i], options);
    // Fractional glyph positions, in line with the unhinted metrics set above.
    pango_context_set_round_glyph_positions(context_[i], FALSE);
    pango_context_set_base_dir(context_[i], i ? PANGO_DIRECTION_RTL : PANGO_DIRECTION_LTR);
    layout_[i] = pango_layout_new(context_[i]);
    pango_layout_set_auto_dir(layout_[i], FALSE);
  }
  cairo_font_options_destroy(options);
}

TextEngine::~TextEngine() {
  for (auto& [key, desc] : fonts_) pango_font_description_free(desc);
  for (int i = 0; i < 2; ++i) {
    if (layout_[i]) g_object_unref(layout_[i]);
    if (context_[i]) g_object_unref(context_[i]);
  }
}

// Underline and colour are not in the key: underline is applied as an attribute in layoutFor and
// colour when drawing. A family "Arial" becomes "Arial, Noto Sans, Noto Naskh Arabic, DejaVu
// Sans". The size is in points times PANGO_SCALE (1024), rounded, so 9.3 gives 9523. The cache
// keeps ownership of every description it returns.
PangoFontDescription* TextEngine::font(const Font& f) {
  auto key = std::make_tuple(f.family, f.size, f.bold, f.italic);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  PangoFontDescription* d = pango_font_description_new();
  std::string families = f.family.empty() ? kFallbackFamilies : f.family + ", " + kFallbackFamilies;
  pango_font_description_set_family(d, families.c_str());
  pango_font_description_set_size(d, int(f.size * PANGO_SCALE + 0.5));
  pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  fonts_.emplace(key, d);
  return d;
}

PangoLayout* TextEngine::layoutFor(const Object& o, const std::string& text, double width) {
  PangoLayout* layout = layout_[o.rtlReading ? 1 : 0];
  pango_layout_set_font_description(layout, font(o.font));
  // The layout is reused, so attributes are set or cleared on every call; otherwise an underline
  // would carry over to the next object drawn with this layout.
  if (o.font.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  } else {
    pango_layout_set_attributes(layout, nullptr);
  }
  // Example: width 100 with gapX 2 wraps at 96 px, which is 98304 Pango units. With no room left,
  // or with wordWrap off, a width of -1 turns wrapping off.
  const double inner = width - 2 * o.gapX;
  if (o.wordWrap && inner > 0) {
    pango_layout_set_width(layout, int(inner * PANGO_SCALE));
    // WORD_CHAR breaks between words and breaks inside a word only when that word does not fit on
    // a line.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else {
    pango_layout_set_width(layout, -1);
  }
  // Justify in right-to-left text aligns its lines to the right, otherwise to the left;
  // set_justify below then spreads out the full lines.
  PangoAlignment align = o.hAlign == HAlign::Right    ? PANGO_ALIGN_RIGHT
                         : o.hAlign == HAlign::Center ? PANGO_ALIGN_CENTER
                         : o.hAlign == HAlign::Justify && o.rtlReading ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT;
  pango_layout_set_alignment(layout, align);
  pango_layout_set_justify(layout, o.hAlign == HAlign::Justify);
  pango_layout_set_text(layout, text.data(), int(text.size()));
  return layout;
}

double TextEngine::neededHeight(const Object& o, const std::string& text) {
  if (text.empty()) return 0;
  PangoLayout* layout = layoutFor(o, text, o.width);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  return double(logical.height) / PANGO_SCALE + 2 * o.gapY;
}

// Fills the background, draws the text clipped to the rectangle, then strokes the frame on the
// rectangle's edges outside that clip.
void TextEngine::draw(cairo_t* cr, const Object& o, const std::string& text, double x, double y,
                      double w, double h) {
  if (!o.fill.none) {
    cairo_rectangle(cr, x, y, w, h);
    setSourceColor(cr, o.fill);
    cairo_fill(cr);
  }
  if (!text.empty()) {
    PangoLayout* layout = layoutFor(o, text, w);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double lw = double(logical.width) / PANGO_SCALE, lh = double(logical.height) / PANGO_SCALE;
    // A wrapped layout is aligned by Pango inside its width; its logical x is that alignment.
    double tx = x + o.gapX;
    // Example for an unwrapped block with x 10, w 100, gapX 2, a block width of 40 and logical x
    // 0: left gives 12 and right gives 68. Centre gives 40, because centring ignores gapX.
    if (pango_layout_get_width(layout) < 0) {
      tx -= double(logical.x) / PANGO_SCALE;
      // Without wrapping Pango aligns lines only among themselves; place the block here.
      if (o.hAlign == HAlign::Right || (o.hAlign == HAlign::Justify && o.rtlReading))
        tx = x + w - o.gapX - lw - double(logical.x) / PANGO_SCALE;
      else if (o.hAlign == HAlign::Center)
        tx = x + (w - lw) / 2 - double(logical.x) / PANGO_SCALE;
    }
    double ty = y + o.gapY;
    // Centring ignores gapY: with h 30 and a block height of 12, the text starts 9 below y.
    if (o.vAlign == VAlign::Center) ty = y + (h - lh) / 2;
    else if (o.vAlign == VAlign::Bottom) ty = y + h - o.gapY - lh;
    // Saving and restoring keeps the clip from reaching the frame drawn below.
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    setSourceColor(cr, o.font.color);
    cairo_move_to(cr, tx, ty);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
  }
  const Frame& f = o.frame;
  // All sides go into one path and one stroke, and square caps make the corners meet. A frameWidth
  // of 0 draws nothing.
  if ((f.left || f.right || f.top || f.bottom) && f.width > 0) {
    setSourceColor(cr, f.color);
    cairo_set_line_width(cr, f.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    if (f.top) { cairo_move_to(cr, x, y); cairo_line_to(cr, x + w, y); }
    if (f.bottom) { cairo_move_to(cr, x, y + h); cairo_line_to(cr, x + w, y + h); }
    if (f.left) { cairo_move_to(cr, x, y); cairo_line_to(cr, x, y + h); }
    if (f.right) { cairo_move_to(cr, x + w, y); cairo_line_to(cr, x + w, y + h); }
    cairo_stroke(cr);
  }
}

}  // namespace report
