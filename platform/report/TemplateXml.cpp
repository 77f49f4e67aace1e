// Reads templates of our XML format with pugixml. Everything is checked while reading: unknown
// elements and attributes, numbers, colours, expressions and the order of the bands, so that a
// mistake in a template shows when it is loaded, with its line.
#include <algorithm>
#include <cmath>
#include <charconv>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>

#include <pugixml.hpp>

#include "platform/report/DataSource.h"
#include "platform/report/Template.h"

namespace report {

namespace {

// Portrait width and height of a named paper; the figures are the standard sizes in millimetres.
struct Paper {
  const char* name;
  double w, h;
};
// readPage compares a paper name with these entries using equalsNoCase, and swaps width and height
// itself for landscape.
constexpr Paper kPapers[] = {{"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210},
                             {"A6", 105, 148}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}};

// Reads one template from XML text into a Template and throws Error at the first problem. It holds
// a view of the text, not a copy, plus state that spans the whole read. object_ names the band or
// object in progress for messages, and bandNames_ collects the band names of every page, so one
// Reader serves one read() call.
class Reader {
public:
  // xml is kept as a view, so the text must stay alive until read() returns.
  Reader(std::string_view xml, std::string name) : xml_(xml), name_(std::move(name)) {}

  // Parses the buffer and requires one <report> root, then reads its <variables> and <page>
  // children in document order; any other child element is rejected. The order of the bands is
  // checked only after every page has been read.
  Template read() {
    pugi::xml_document doc;
    pugi::xml_parse_result r = doc.load_buffer(xml_.data(), xml_.size(), pugi::parse_default,
                                               pugi::encoding_utf8);
    // r.offset is a byte offset into xml_; lineOf turns it into a line number starting at 1.
    if (!r)
      throw Error("Template '" + name_ + "': not valid XML: " + r.description() + " at line " +
                  std::to_string(lineOf(r.offset)));
    pugi::xml_node root = doc.document_element();
    // Counting the element children of the document catches both an empty document and several
    // top-level elements; document_element() alone would just return the first one.
    int roots = 0;
    for (pugi::xml_node n : doc.children()) roots += n.type() == pugi::node_element;
    if (roots != 1)
      throw Error("Template '" + name_ + "': not valid XML: " +
                  (roots ? "more than one root element" : "no root element"));
    if (std::string_view(root.name()) != "report")
      fail(root, "the root element must be <report>, not <" + std::string(root.name()) + ">");
    Template t;
    t.fileName = name_;
    checkAttributes(root, {"title", "version"});
    t.title = root.attribute("title").as_string();
    // Counts only <page> elements, so unnamed pages become Page1, Page2 and so on in their order,
    // even when <variables> comes between them.
    int pageNo = 0;
    for (pugi::xml_node n : root.children()) {
      // Comments, processing instructions and text placed directly inside <report> are skipped
      // without complaint.
      if (n.type() != pugi::node_element) continue;
      std::string el = n.name();
      if (el == "variables") {
        checkAttributes(n, {});
        for (pugi::xml_node v : n.children()) {
          if (v.type() != pugi::node_element) continue;
          // Each child element of <variables> must be <variable>. Duplicate names are not checked;
          // all of them are kept in document order.
          if (std::string_view(v.name()) != "variable") fail(v, "unknown element <" + std::string(v.name()) + ">");
          checkAttributes(v, {"name", "value"});
          std::string vn = required(v, "name");
          // A missing 'value' gives an empty value, while 'name' must be present and not empty.
          t.variables.push_back({vn, v.attribute("value").as_string()});
        }
      } else if (el == "page") {
        t.pages.push_back(readPage(n, ++pageNo));
      } else {
        fail(n, "unknown element <" + el + ">");
      }
    }
    for (const Page& p : t.pages) pageStructure(t, p);  // checks the order of the bands
    return t;
  }

private:
  size_t lineOf(ptrdiff_t offset) const {
    size_t end = std::min(size_t(std::max<ptrdiff_t>(offset, 0)), xml_.size());
    return size_t(std::count(xml_.begin(), xml_.begin() + ptrdiff_t(end), '\n')) + 1;
  }

  // The message reads "Template 'name': line N: <object_ if set>: what". Because it is
  // [[noreturn]], boolean, choice, color and expression can end with a call to it instead of a
  // return.
  [[noreturn]] void fail(pugi::xml_node n, const std::string& what) const {
    std::string where = "Template '" + name_ + "': line " + std::to_string(lineOf(n.offset_debug()));
    if (!object_.empty()) where += ": " + object_;
    throw Error(where + ": " + what);
  }

  // Each attribute must appear in allowed, compared exactly and with case. An empty list forbids
  // every attribute, and the first unknown one in document order is reported.
  void checkAttributes(pugi::xml_node n, std::initializer_list<const char*> allowed) const {
    for (pugi::xml_attribute a : n.attributes()) {
      bool ok = false;
      for (const char* name : allowed) ok = ok || std::string_view(a.name()) == name;
      if (!ok) fail(n, "unknown attribute '" + std::string(a.name()) + "' of <" + n.name() + ">");
    }
  }

  // A missing attribute and an empty one both fail; the value is returned as a copy.
  std::string required(pugi::xml_node n, const char* attr) const {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a || !*a.value()) fail(n, std::string("<") + n.name() + "> needs the attribute '" + attr + "'");
    return a.value();
  }

  // A missing attribute gives def, but a present one must be a whole, finite number.
  // std::from_chars must consume every character, so "12.5mm", " 5", "+3" and "" fail, while "1e3"
  // gives 1000. "inf" and "nan" parse but are rejected by isfinite. Parsing does not depend on the
  // locale.
  double number(pugi::xml_node n, const char* attr, double def) const {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return def;
    std::string_view s = a.value();
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(d))
      fail(n, std::string("'") + attr + "' must be a number, not '" + std::string(s) + "'");
    return d;
  }

  double nonNegative(pugi::xml_node n, const char* attr, double def) const {
    double d = number(n, attr, def);
    if (d < 0) fail(n, std::string("'") + attr + "' cannot be negative");
    return d;
  }

  // Only "true", "1", "false" and "0" are accepted, with case, so "True" or "yes" fail; a missing
  // attribute gives def.
  bool boolean(pugi::xml_node n, const char* attr, bool def) const {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return def;
    std::string_view s = a.value();
    if (s == "true" || s == "1") return true;
    if (s == "false" || s == "0") return false;
    fail(n, std::string("'") + attr + "' must be true or false, not '" + std::string(s) + "'");
  }

  // Returns the value of the first option whose name equals the attribute exactly. The list of
  // names exists only for the message and is complete only when nothing matched, which is the one
  // case that reaches fail. Several names may map to one value, as 'money' and 'number' do for
  // format.
  template <class E>
  E choice(pugi::xml_node n, const char* attr, E def,
           std::initializer_list<std::pair<const char*, E>> options) const {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return def;
    std::string list;
    for (const auto& [name, value] : options) {
      if (std::string_view(a.value()) == name) return value;
      list += std::string(list.empty() ? "" : ", ") + name;
    }
    fail(n, std::string("'") + attr + "' must be one of " + list + ", not '" + a.value() + "'");
  }

  // Accepts "none" or "transparent", one of ten lower-case names, or "#" followed by exactly six
  // hex digits. "#1F3864" gives 0x1F3864, while "#FFF", "Black" and "1F3864" fail. A missing
  // attribute gives def.
  Color color(pugi::xml_node n, const char* attr, Color def) const {
    pugi::xml_attribute a = n.attribute(attr);
    if (!a) return def;
    std::string_view s = a.value();
    if (s == "none" || s == "transparent") return Color::transparent();
    static const std::map<std::string_view, uint32_t> names = {
        {"black", 0x000000}, {"white", 0xFFFFFF}, {"gray", 0x808080}, {"silver", 0xC0C0C0},
        {"red", 0xFF0000},   {"green", 0x008000}, {"blue", 0x0000FF}, {"navy", 0x000080},
        {"maroon", 0x800000}, {"yellow", 0xFFFF00}};
    if (auto it = names.find(s); it != names.end()) return Color{it->second, false};
    uint32_t v = 0;
    if (s.size() == 7 && s[0] == '#') {
      // from_chars in base 16 accepts both letter cases but no sign or "0x", and it must stop
      // exactly at the end.
      auto [p, ec] = std::from_chars(s.data() + 1, s.data() + 7, v, 16);
      if (ec == std::errc() && p == s.data() + 7) return Color{v, false};
    }
    fail(n, std::string("'") + attr + "' must be a colour such as #1F3864, black or none, not '" +
                std::string(s) + "'");
  }

  // Wraps a parse error from parseExpression with the node's line, the current object, which
  // attribute held the expression and its source.
  ExprPtr expression(pugi::xml_node n, const std::string& source, const char* what) const {
    try {
      return parseExpression(source);
    } catch (const Error& e) {
      fail(n, std::string(what) + " '" + source + "': " + e.what());
    }
  }

  // Element text: indentation around a text that starts or ends on its own line is dropped.
  static std::string elementText(pugi::xml_node n) {
    // Example: the text "  \n  Hi  \n  " loses its first blank line and its last one, along with
    // the spaces before that last newline, giving "  Hi". The indentation of the text's own first
    // line stays. A text with no newline at either end, such as " Hi ", is returned unchanged.
    std::string s = n.text().get();
    // Carriage returns count as blanks, so a line ending in "\r\n" is trimmed like one ending in
    // "\n".
    auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t b = 0;
    while (b < s.size() && isBlank(s[b])) ++b;
    if (b < s.size() && s[b] == '\n') s.erase(0, b + 1);
    size_t e = s.size();
    while (e > 0 && isBlank(s[e - 1])) --e;
    if (e > 0 && s[e - 1] == '\n') {
      s.erase(e - 1);
      while (!s.empty() && isBlank(s.back())) s.pop_back();
    }
    return s;
  }

  // Reads the page size, orientation and margins, then reads each child element as a band. The
  // counters for default band names start afresh on every page.
  Page readPage(pugi::xml_node n, int pageNo) {
    checkAttributes(n, {"name", "paper", "orientation", "width", "height", "marginLeft", "marginTop",
                        "marginRight", "marginBottom"});
    Page p;
    // The default applies only when 'name' is missing, so name="" gives an empty name. Page names
    // are not checked for duplicates.
    p.name = n.attribute("name").as_string(("Page" + std::to_string(pageNo)).c_str());
    std::string paper = n.attribute("paper").as_string("A4");
    bool found = false;
    for (const Paper& pp : kPapers) {
      if (equalsNoCase(paper, pp.name)) {
        p.paperWidth = pp.w;
        p.paperHeight = pp.h;
        found = true;
      }
    }
    if (!found) fail(n, "unknown paper '" + paper + "' (A3, A4, A5, A6, Letter, Legal, or width and height)");
    p.landscape = choice(n, "orientation", false, {{"portrait", false}, {"landscape", true}});
    // Example: A4 in landscape becomes 297 by 210.
    if (p.landscape) std::swap(p.paperWidth, p.paperHeight);
    // Explicit width and height are read after the swap and replace the paper size as given, so
    // they are never swapped.
    p.paperWidth = nonNegative(n, "width", p.paperWidth);
    p.paperHeight = nonNegative(n, "height", p.paperHeight);
    p.marginLeft = nonNegative(n, "marginLeft", p.marginLeft);
    p.marginTop = nonNegative(n, "marginTop", p.marginTop);
    p.marginRight = nonNegative(n, "marginRight", p.marginRight);
    p.marginBottom = nonNegative(n, "marginBottom", p.marginBottom);
    // Example: A4 landscape with marginLeft and marginRight of 150 leaves 297 - 300 < 0 across, so
    // it fails.
    if (p.paperWidth - p.marginLeft - p.marginRight <= 0 || p.paperHeight - p.marginTop - p.marginBottom <= 0)
      fail(n, "the margins leave no room on the page");
    // Maps element names to band types. The order in which bands may come is checked later by
    // pageStructure, not here.
    static const std::pair<const char*, BandType> kBands[] = {
        {"reportTitle", BandType::ReportTitle},   {"pageHeader", BandType::PageHeader},
        {"columnHeader", BandType::ColumnHeader}, {"groupHeader", BandType::GroupHeader},
        {"masterData", BandType::MasterData},     {"detailData", BandType::DetailData},
        {"groupFooter", BandType::GroupFooter},   {"columnFooter", BandType::ColumnFooter},
        {"pageFooter", BandType::PageFooter},     {"reportSummary", BandType::ReportSummary}};
    // Counts, per band type name, how many bands of that type this page has had so far, for
    // default names.
    std::map<std::string, int> counters;
    for (pugi::xml_node b : n.children()) {
      if (b.type() != pugi::node_element) continue;
      const BandType* type = nullptr;
      for (const auto& [name, t] : kBands)
        if (std::string_view(b.name()) == name) type = &t;
      if (!type) fail(b, "unknown band <" + std::string(b.name()) + ">");
      p.bands.push_back(readBand(b, *type, counters));
    }
    return p;
  }

  // Reads a band's attributes, then its child elements as objects. While they are read, object_
  // names the band so that errors point at it.
  Band readBand(pugi::xml_node n, BandType type, std::map<std::string, int>& counters) {
    checkAttributes(n, {"name", "height", "dataset", "condition", "visible", "stretch", "startNewPage"});
    Band b;
    b.type = type;
    std::string typeName = bandTypeName(type);
    std::string defName = typeName;
    // The default name is the type name with its first letter upper-cased plus a running number on
    // the page, so a type name such as pageHeader gives PageHeader1, then PageHeader2.
    defName[0] = char(std::toupper(static_cast<unsigned char>(defName[0])));
    b.name = n.attribute("name").as_string((defName + std::to_string(++counters[typeName])).c_str());
    // Names are compared in lower case against every band of every page read so far, so "Header"
    // and "header" clash even on different pages. This check runs before object_ is set, so its
    // message carries no band context.
    if (!bandNames_.insert(lower(b.name)).second) fail(n, "two bands are named '" + b.name + "'");
    object_ = typeName + " band '" + b.name + "'";
    // Checked separately because nonNegative would quietly return its default for a missing
    // height.
    if (!n.attribute("height")) fail(n, "a band needs its height");
    b.height = nonNegative(n, "height", 0);
    // Data bands must name a non-empty dataset, and no other band type may carry one.
    bool data = type == BandType::MasterData || type == BandType::DetailData;
    if (data) b.dataset = required(n, "dataset");
    else if (n.attribute("dataset")) fail(n, "only data bands have a dataset");
    // Only group headers carry a condition. It is required and parsed now, with its source text
    // kept beside the parsed form.
    if (type == BandType::GroupHeader) {
      b.conditionSource = required(n, "condition");
      b.condition = expression(n, b.conditionSource, "condition");
    } else if (n.attribute("condition")) {
      fail(n, "only group headers have a condition");
    }
    // An empty or missing 'visible' leaves b.visible at the Band default; otherwise the expression
    // is parsed now.
    b.visibleSource = n.attribute("visible").as_string();
    if (!b.visibleSource.empty()) b.visible = expression(n, b.visibleSource, "visible");
    // On a band, 'stretch' is a boolean; on a text object it is a choice of none, actual or max.
    b.stretch = boolean(n, "stretch", false);
    b.startNewPage = boolean(n, "startNewPage", false);
    // Default object names count per element name within this band, so each band starts again at
    // text1, line1 and so on.
    std::map<std::string, int> objectCounters;
    for (pugi::xml_node o : n.children()) {
      if (o.type() != pugi::node_element) continue;
      b.objects.push_back(readObject(o, objectCounters));
      // readObject replaces object_ with the object's own description. Restoring it keeps the next
      // object's early errors, such as an unknown element, pointing at the band rather than at the
      // previous object.
      object_ = typeName + " band '" + b.name + "'";
    }
    // Cleared so that errors raised after this band, on the page or in the next band's name check,
    // carry no stale context.
    object_.clear();
    return b;
  }

  // Works byte by byte; the cast to unsigned char keeps std::tolower defined for bytes above 127.
  static std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }

  // Reads one object. Its element name gives the type, and the attributes allowed for that type
  // are checked before any value is read, so an unknown attribute is reported ahead of a bad
  // value. Shared geometry and text are read next, then the settings of each type.
  Object readObject(pugi::xml_node n, std::map<std::string, int>& counters) {
    static const std::pair<const char*, Object::Type> kTypes[] = {
        {"text", Object::Type::Text}, {"line", Object::Type::Line}, {"rect", Object::Type::Rect},
        {"picture", Object::Type::Picture}, {"qr", Object::Type::Qr}};
    Object o;
    bool known = false;
    for (const auto& [name, t] : kTypes) {
      if (std::string_view(n.name()) == name) {
        o.type = t;
        known = true;
      }
    }
    if (!known) fail(n, "unknown object <" + std::string(n.name()) + ">");
    std::string el = n.name();
    // Default names use the element name as written, giving text1, text2 and so on, unlike the
    // capitalised band names.
    o.name = n.attribute("name").as_string((el + std::to_string(++counters[el])).c_str());
    object_ = o.describe();

    // Attributes that every object type may carry; each case of the switch below adds its own.
    const std::initializer_list<const char*> common = {"name", "left", "top", "width", "height", "visible"};
    std::vector<const char*> allowed(common);
    auto allow = [&](std::initializer_list<const char*> more) { allowed.insert(allowed.end(), more); };
    switch (o.type) {
      case Object::Type::Text:
        allow({"font", "size", "bold", "italic", "underline", "color", "fill", "hAlign", "vAlign",
               "wordWrap", "rtlReading", "gapX", "gapY", "frame", "frameWidth", "frameColor",
               "format", "pattern", "stretch", "allowExpressions"});
        break;
      case Object::Type::Line: allow({"color", "lineWidth"}); break;
      case Object::Type::Rect: allow({"color", "lineWidth", "fill"}); break;
      case Object::Type::Picture: allow({"file", "source", "fit"}); break;
      case Object::Type::Qr: allow({"color", "errorLevel", "quietZone"}); break;
    }
    for (pugi::xml_attribute a : n.attributes()) {
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* s) { return std::string_view(a.name()) == s; }))
        fail(n, "unknown attribute '" + std::string(a.name()) + "' of <" + el + ">");
    }

    // left and top may be negative; width and height may not.
    o.left = number(n, "left", 0);
    o.top = number(n, "top", 0);
    o.width = nonNegative(n, "width", 0);
    o.height = nonNegative(n, "height", 0);
    o.visibleSource = n.attribute("visible").as_string();
    if (!o.visibleSource.empty()) o.visible = expression(n, o.visibleSource, "visible");
    // Read for every type, but a picture may not carry 'color', so its value stays Color{}. For
    // text it becomes the font colour below.
    o.color = color(n, "color", Color{});

    if (o.type == Object::Type::Text || o.type == Object::Type::Qr) {
      o.text = elementText(n);
      // With allowExpressions on, which is the default, parseTextWithExpressions splits the text
      // into parts. With it off, the whole text is one literal part with a null expression, and an
      // empty text gives no parts at all.
      o.allowExpressions = boolean(n, "allowExpressions", true);
      if (o.allowExpressions) {
        try {
          o.parts = parseTextWithExpressions(o.text);
        } catch (const Error& e) {
          // Rethrown through fail so that the message gains the line and the object's name.
          fail(n, e.what());
        }
      } else if (!o.text.empty()) {
        o.parts.push_back({o.text, nullptr});
      }
    } else if (!elementText(n).empty()) {
      fail(n, "<" + el + "> has no text");
    }

    switch (o.type) {
      case Object::Type::Text: {
        // A missing 'font' keeps the Font default family; TextEngine appends its fallback families
        // to whatever family is given.
        o.font.family = n.attribute("font").as_string(o.font.family.c_str());
        o.font.size = number(n, "size", o.font.size);
        if (o.font.size <= 0) fail(n, "'size' must be above 0");
        o.font.bold = boolean(n, "bold", false);
        o.font.italic = boolean(n, "italic", false);
        o.font.underline = boolean(n, "underline", false);
        // So 'color' on a text object is the colour of its letters, while 'fill' is its
        // background.
        o.font.color = o.color;
        o.fill = color(n, "fill", Color::transparent());
        o.hAlign = choice(n, "hAlign", HAlign::Left,
                          {{"left", HAlign::Left}, {"center", HAlign::Center},
                           {"right", HAlign::Right}, {"justify", HAlign::Justify}});
        o.vAlign = choice(n, "vAlign", VAlign::Top,
                          {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}});
        o.wordWrap = boolean(n, "wordWrap", true);
        o.rtlReading = boolean(n, "rtlReading", false);
        o.gapX = nonNegative(n, "gapX", o.gapX);
        o.gapY = nonNegative(n, "gapY", o.gapY);
        // 'frame' is a list of words separated by white space, in any order and with repeats
        // allowed, such as "top bottom". "all" sets every side, and a missing or empty attribute
        // draws no line.
        std::istringstream lines(n.attribute("frame").as_string());
        for (std::string w; lines >> w;) {
          if (w == "all") o.frame.left = o.frame.right = o.frame.top = o.frame.bottom = true;
          else if (w == "left") o.frame.left = true;
          else if (w == "right") o.frame.right = true;
          else if (w == "top") o.frame.top = true;
          else if (w == "bottom") o.frame.bottom = true;
          else fail(n, "'frame' lists the lines left, right, top, bottom or all, not '" + w + "'");
        }
        // A frameWidth of 0 is allowed; TextEngine::draw then draws no frame.
        o.frame.width = nonNegative(n, "frameWidth", 1);
        o.frame.color = color(n, "frameColor", Color{});
        // 'money' and 'number' give the same kind and differ only in their default pattern below.
        o.format.kind = choice(n, "format", DisplayFormat::Kind::General,
                               {{"general", DisplayFormat::Kind::General},
                                {"number", DisplayFormat::Kind::Number},
                                {"money", DisplayFormat::Kind::Number},
                                {"date", DisplayFormat::Kind::Date}});
        // Example: format="money" without 'pattern' gets "#,##0.00", and format="date" gets
        // "dd/mm/yyyy"; an explicit 'pattern' wins over these.
        std::string fmt = n.attribute("format").as_string();
        o.format.pattern = n.attribute("pattern").as_string(
            fmt == "money" ? "#,##0.00" : fmt == "number" ? "0.##" : fmt == "date" ? "dd/mm/yyyy" : "");
        // A pattern is refused both without 'format' and with format="general".
        if (n.attribute("pattern") && o.format.kind == DisplayFormat::Kind::General)
          fail(n, "'pattern' needs a 'format'");
        o.stretch = choice(n, "stretch", Object::Stretch::None,
                           {{"none", Object::Stretch::None}, {"actual", Object::Stretch::Actual},
                            {"max", Object::Stretch::Max}});
        break;
      }
      case Object::Type::Line:
      case Object::Type::Rect:
        // Defaults to 1. 'fill' is allowed only on rect, so a line always keeps a transparent
        // fill.
        o.lineWidth = nonNegative(n, "lineWidth", 1);
        o.fill = color(n, "fill", Color::transparent());
        break;
      case Object::Type::Picture:
        o.file = n.attribute("file").as_string();
        o.sourceText = n.attribute("source").as_string();
        // Exactly one of the two must be given; both or neither fails. 'file' is kept as text,
        // while 'source' is parsed as an expression.
        if (o.file.empty() == o.sourceText.empty()) fail(n, "a picture needs either 'file' or 'source'");
        if (!o.sourceText.empty()) o.source = expression(n, o.sourceText, "source");
        o.fit = choice(n, "fit", Object::Fit::KeepAspect,
                       {{"keepAspect", Object::Fit::KeepAspect}, {"stretch", Object::Fit::Stretch},
                        {"center", Object::Fit::Center}});
        break;
      case Object::Type::Qr: {
        // The QR error-correction level is one upper-case letter of L, M, Q or H, with M as the
        // default; "m" or "ML" fail.
        std::string level = n.attribute("errorLevel").as_string("M");
        if (level.size() != 1 || std::string_view("LMQH").find(level[0]) == std::string_view::npos)
          fail(n, "'errorLevel' must be L, M, Q or H");
        o.errorLevel = level[0];
        double qz = nonNegative(n, "quietZone", 0);
        // Only whole values pass, so "4" and "4.0" give 4 while "4.5" or 21 fail; the bound also
        // keeps the int conversion in range.
        if (qz != std::floor(qz) || qz > 20) fail(n, "'quietZone' must be a whole number of modules up to 20");
        o.quietZone = int(qz);
        break;
      }
    }
    return o;
  }

  // A view into the caller's text; the Reader does not own it.
  std::string_view xml_;
  std::string name_;
  std::string object_;  // what is being read, for messages
  // Lower-case names of the bands read so far, across all pages, for the duplicate check in
  // readBand.
  std::set<std::string> bandNames_;
};

}  // namespace

// Builds a one-shot Reader. name appears in every error message, and xml must stay valid for the
// whole call.
Template readTemplateXml(std::string_view xml, const std::string& name) {
  return Reader(xml, name).read();
}

// Binary mode passes the bytes on unchanged, and the whole file is copied into a string through
// its buffer. ss.str() is a temporary that lives until readTemplateXml returns, which is as long
// as the Reader's view needs it. The path also serves as the template name in messages.
Template readTemplateFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("Template '" + path + "': the file cannot be opened");
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw Error("Template '" + path + "': the file cannot be read");
  return readTemplateXml(ss.str(), path);
}

}  // namespace report
