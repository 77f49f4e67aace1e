#pragma once
// Text of the report engine with Pango: measuring a text object while the report is prepared and
// drawing it into the PDF, with the same layout for both (internal to platform/report).
//
// Each text object reads in the direction its rtlReading property gives: the paragraph's base
// direction is set from it, never guessed from the text, and alignments keep their meaning
// (left is left in both directions).
#include <map>
#include <string>
#include <tuple>

#include <cairo.h>

#include "platform/report/Template.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace report {

class TextEngine {
public:
  TextEngine();
  ~TextEngine();
  TextEngine(const TextEngine&) = delete;
  TextEngine& operator=(const TextEngine&) = delete;

  // The height (px) the object needs for the text, gaps included, at the object's width.
  double neededHeight(const Object& o, const std::string& text);
  // Draws the object's background, text and frame in the rectangle (px, user space of cr).
  void draw(cairo_t* cr, const Object& o, const std::string& text, double x, double y, double w,
            double h);

private:
  PangoLayout* layoutFor(const Object& o, const std::string& text, double width);
  PangoFontDescription* font(const Font& f);

  PangoContext* context_[2] = {nullptr, nullptr};  // left to right, right to left
  PangoLayout* layout_[2] = {nullptr, nullptr};
  std::map<std::tuple<std::string, double, bool, bool>, PangoFontDescription*> fonts_;
};

void setSourceColor(cairo_t* cr, Color c);

}  // namespace report
