#pragma once
// The model of a report template: pages with bands, bands with objects. Templates are files of
// our own XML format (see reports/README.md); TemplateXml.cpp reads them.
//
// Units: paper size and margins in millimetres; band heights and everything inside a band
// (positions, sizes, gaps, line widths) in pixels of 1/96 inch; font sizes in points.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/report/Expression.h"

namespace report {

struct Color {
  uint32_t rgb = 0;     // 0xRRGGBB
  bool none = false;    // transparent: nothing is painted
  static Color transparent() { return Color{0, true}; }
  friend bool operator==(Color, Color) = default;
};

enum class HAlign { Left, Center, Right, Justify };
enum class VAlign { Top, Center, Bottom };

struct Frame {
  bool left = false, right = false, top = false, bottom = false;
  double width = 1;     // px
  Color color;
  friend bool operator==(const Frame&, const Frame&) = default;
};

struct Font {
  std::string family = "Noto Sans";
  double size = 10;     // pt
  bool bold = false, italic = false, underline = false;
  Color color;
};

// How the value of each expression of a text object is written.
struct DisplayFormat {
  enum class Kind { General, Number, Date } kind = Kind::General;
  std::string pattern;  // "#,##0.00" for numbers, "dd/mm/yyyy hh:nn" for dates
};

struct Object {
  enum class Type { Text, Line, Rect, Picture, Qr };
  // How a text object takes the height it needs in a stretching band: not at all, its own text's
  // height, or the band's final height (cells of a table row keep one height).
  enum class Stretch { None, Actual, Max };
  enum class Fit { KeepAspect, Stretch, Center };

  Type type = Type::Text;
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
  std::string visibleSource;          // expression; empty = always shown
  ExprPtr visible;

  // Text objects and QR codes: the text with expressions in square brackets.
  std::string text;
  std::vector<TextPart> parts;
  bool allowExpressions = true;

  // Text objects.
  Font font;
  Color fill = Color::transparent();
  HAlign hAlign = HAlign::Left;
  VAlign vAlign = VAlign::Top;
  bool wordWrap = true;
  bool rtlReading = false;
  double gapX = 2, gapY = 1;
  Frame frame;
  DisplayFormat format;
  Stretch stretch = Stretch::None;

  // Lines, rectangles and QR codes.
  Color color;
  double lineWidth = 1;

  // Pictures: a file (relative to the template's folder) or an expression giving the picture's
  // bytes or a file name.
  std::string file;
  std::string sourceText;
  ExprPtr source;
  Fit fit = Fit::KeepAspect;

  // QR codes.
  char errorLevel = 'M';  // L, M, Q or H
  int quietZone = 0;      // modules of white border inside the object

  // "Text 'Memo1'", for messages.
  std::string describe() const;
};

enum class BandType {
  ReportTitle, PageHeader, ColumnHeader, GroupHeader, MasterData, DetailData, GroupFooter,
  ColumnFooter, PageFooter, ReportSummary
};
const char* bandTypeName(BandType t);  // the XML element name, e.g. "masterData"

struct Band {
  BandType type = BandType::MasterData;
  std::string name;
  double height = 0;            // px
  std::string dataset;          // master and detail data
  std::string conditionSource;  // group headers: a new group starts when its value changes
  ExprPtr condition;
  std::string visibleSource;
  ExprPtr visible;
  bool stretch = false;         // grows to fit its objects that stretch
  bool startNewPage = false;
  std::vector<Object> objects;
};

struct Page {
  std::string name;
  double paperWidth = 210, paperHeight = 297;  // mm, as the page is printed (after orientation)
  bool landscape = false;
  double marginLeft = 10, marginTop = 10, marginRight = 10, marginBottom = 10;  // mm
  std::vector<Band> bands;

  double widthPx() const;
  double heightPx() const;
  // The width of the bands: the paper less the left and right margins, in px.
  double bandWidth() const;
};

struct TemplateVariable {
  std::string name;
  std::string expression;
};

struct Template {
  std::string fileName;   // the file it was read from, or the name it was given, for messages
  std::string title;
  std::vector<TemplateVariable> variables;
  std::vector<Page> pages;
};

constexpr double kPxPerMm = 96.0 / 25.4;

// The two direction passes the report loaders run on a loaded template.
// Every text object reads right to left.
void setRtlReading(Template& t);
// The layout mirrored for the other reading direction: every object mirrored inside its band;
// text objects change their reading direction, take a gap of 4, turn a right alignment into a
// left one and swap a lone left frame line with a lone right one.
void mirrorLayout(Template& t);

// The bands of a page in the order they print, and the checks on that order: group headers come
// before their master data band, details and group footers after it (the first footer closes the
// innermost group). Throws Error naming the template and the band when the order is wrong.
struct DataBlock {
  const Band* master = nullptr;
  std::vector<const Band*> details;
  std::vector<const Band*> groupHeaders;  // outermost first
  std::vector<const Band*> groupFooters;  // same order as the headers; null where there is none
};
struct PageStructure {
  const Band* title = nullptr;
  const Band* pageHeader = nullptr;
  const Band* columnHeader = nullptr;
  const Band* columnFooter = nullptr;
  const Band* pageFooter = nullptr;
  const Band* summary = nullptr;
  std::vector<DataBlock> blocks;
};
PageStructure pageStructure(const Template& t, const Page& p);

}  // namespace report

namespace report {

// Reads a template file. Throws Error naming the file, the line and the object when the file
// cannot be read, is not valid XML or does not describe a template.
Template readTemplateFile(const std::string& path);
// The same from text in memory; name stands for the file in messages (and relative picture files
// are looked for beside it).
Template readTemplateXml(std::string_view xml, const std::string& name);

}  // namespace report
