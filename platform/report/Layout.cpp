// Lays a template out into pages: bands in order, page breaks with the page and column headers and
// footers repeated, groups with their footers, sums and counts, pictures and QR codes decoded.
#include <cmath>

#include "platform/report/Format.h"
#include "platform/report/ReportImpl.h"
#include "platform/report/TextLayout.h"

namespace report {

namespace {

// Builds the prepared pages for one report. bind() gives every field and aggregate node a slot
// index into this object's vectors. run() then walks the template pages, placing bands and
// collecting positioned items, while evaluation calls back into field, aggregate and systemValue
// against the loaded rows.
class Preparer : public ReportContext {
public:
  explicit Preparer(Report::Impl& r) : ReportContext(r), t_(r.tmpl) {}

  // A template that uses TotalPages# is laid out twice. The first pass runs with totalPages_ at 0
  // and final_ false, which silences warnings and skips decoding pictures and QR codes. The second
  // pass sees the real count. Binding happens once for both.
  void prepare() {
    bind();
    bool twoPasses = usesTotalPages();
    if (twoPasses) {
      // The first pass counts the pages for TotalPages#.
      final_ = false;
      run();
      totalPages_ = int(pages_.size());
      final_ = true;
    }
    run();
    r_.pages = std::move(pages_);
  }

protected:
  // These return the pass's counters at the moment of evaluation, so the same text gives different
  // numbers on different pages and rows.
  std::optional<Value> systemValue(std::string_view name) override {
    if (equalsNoCase(name, "Page#") || equalsNoCase(name, "Page")) return Value(int64_t(pageNo_));
    if (equalsNoCase(name, "TotalPages#") || equalsNoCase(name, "TotalPages")) return Value(int64_t(totalPages_));
    if (equalsNoCase(name, "Line#") || equalsNoCase(name, "Line")) return Value(int64_t(line_));
    return ReportContext::systemValue(name);
  }

  Value field(const Expr& node) override {
    // A negative slot marks a node bind() did not reach, and the base context handles it. Bound
    // nodes read the loaded copy of the row, not the data source.
    if (node.slot < 0) return ReportContext::field(node);
    const Slot& s = slots_[size_t(node.slot)];
    return sources_[size_t(s.source)].current[size_t(s.pos)];
  }

  Value aggregate(const Expr& node) override {
    const Aggregate& a = aggregates_[size_t(node.slot)];
    if (a.node->name == "COUNT") return Value(a.count);
    // A SUM that has seen no non-null value gives integer 0, not null.
    return a.any ? a.sum : Value(int64_t(0));
  }

private:
  // One used dataset. columns lists each used field once, and current and previous hold values at
  // the same positions.
  struct Source {
    std::string name;
    DataSource* src = nullptr;
    std::vector<int> columns;     // the source's field index of each used field
    std::vector<Value> current;   // the used fields of the current row
    std::vector<Value> previous;  // of the row before (group footers print it)
  };
  struct Slot {
    // Where a bound field node reads: an index into sources_ and a position in that source's
    // columns.
    int source = 0, pos = 0;
  };
  // Running state of one SUM or COUNT node, tied to the data band whose rows feed it.
  struct Aggregate {
    const Expr* node = nullptr;
    const Band* dataBand = nullptr;
    // Never runs over the whole pass, Page restarts on each new page, and Group restarts when
    // groupHeader's group opens.
    enum class Reset { Never, Page, Group } reset = Reset::Never;
    const Band* groupHeader = nullptr;
    std::string where;  // the object, for messages
    Value sum;
    bool any = false;
    int64_t count = 0;
  };

  // ---- binding: every field to its source, every aggregate to its data band --------------------

  [[noreturn]] void fail(const std::string& where, const std::string& what) const {
    throw Error("Template '" + t_.fileName + "': " + where + ": " + what);
  }

  static std::string bandWhere(const Band& b) {
    return std::string(bandTypeName(b.type)) + " band '" + b.name + "'";
  }
  static std::string objectWhere(const Object& o, const Band& b) {
    return o.describe() + " in band '" + b.name + "'";
  }

  // Adds a dataset to sources_ on its first use by lower-cased name, so only datasets the template
  // names are kept. Returns -1 when the report was not given that dataset.
  int sourceIndex(const std::string& name) {
    std::string key = lowerAscii(name);
    auto it = sourceIndex_.find(key);
    if (it != sourceIndex_.end()) return it->second;
    auto s = r_.sources.find(key);
    if (s == r_.sources.end()) return -1;
    Source src;
    src.name = s->second.first;
    src.src = s->second.second;
    sources_.push_back(std::move(src));
    sourceIndex_[key] = int(sources_.size()) - 1;
    return int(sources_.size()) - 1;
  }

  void bindExpr(Expr& e, const std::string& where, const Page* page, const Band* band,
                const PageStructure* ps) {
    // Each field node gets its own slot, but a node naming a column already used shares that
    // column's pos, so each column is read once per row. Aggregates are refused in variables,
    // where band is null, and inside another aggregate.
    forEachNode(e, [&](Expr& n) {
      if (n.kind == Expr::Kind::Field) {
        int si = sourceIndex(n.name);
        if (si < 0) fail(where, "there is no dataset '" + n.name + "' (the report was not given it)");
        Source& s = sources_[size_t(si)];
        int col = s.src->fieldIndex(n.field);
        if (col < 0) fail(where, "dataset '" + s.name + "' has no field '" + n.field + "'");
        int pos = -1;
        for (size_t i = 0; i < s.columns.size(); ++i)
          if (s.columns[i] == col) pos = int(i);
        if (pos < 0) {
          s.columns.push_back(col);
          pos = int(s.columns.size()) - 1;
        }
        slots_.push_back({si, pos});
        n.slot = int(slots_.size()) - 1;
      } else if (n.kind == Expr::Kind::Aggregate) {
        if (!band) fail(where, n.name + " is for text objects, not for variables");
        for (const auto& a : n.args)
          if (hasAggregate(*a)) fail(where, n.name + " cannot hold another SUM or COUNT");
        n.slot = int(aggregates_.size());
        aggregates_.push_back(makeAggregate(n, where, *page, *band, *ps));
      }
    });
  }

  static bool hasAggregate(const Expr& e) {
    if (e.kind == Expr::Kind::Aggregate) return true;
    for (const auto& a : e.args)
      if (hasAggregate(*a)) return true;
    return false;
  }

  // Picks the data band an aggregate counts. A band named in the node's field must be on this page
  // and must be a master or detail band; if several share the name, the last one is taken.
  // Otherwise the master of the block containing this band is used, and otherwise the first
  // block's master. The band's own type then sets when the aggregate resets.
  Aggregate makeAggregate(const Expr& n, const std::string& where, const Page& page,
                          const Band& band, const PageStructure& ps) {
    Aggregate a;
    a.node = &n;
    a.where = where;
    const DataBlock* ownBlock = nullptr;
    size_t level = 0;
    for (const DataBlock& b : ps.blocks) {
      for (size_t i = 0; i < b.groupHeaders.size(); ++i) {
        if (b.groupHeaders[i] == &band || b.groupFooters[i] == &band) {
          ownBlock = &b;
          level = i;
        }
      }
      if (b.master == &band) ownBlock = &b;
      for (const Band* d : b.details)
        if (d == &band) ownBlock = &b;
    }
    if (!n.field.empty()) {
      for (const Band& b : page.bands)
        if (equalsNoCase(b.name, n.field)) a.dataBand = &b;
      if (!a.dataBand) fail(where, n.name + ": there is no band '" + n.field + "' on this page");
      if (a.dataBand->type != BandType::MasterData && a.dataBand->type != BandType::DetailData)
        fail(where, n.name + ": band '" + n.field + "' is no data band");
    } else if (ownBlock) {
      a.dataBand = ownBlock->master;
    } else if (!ps.blocks.empty()) {
      a.dataBand = ps.blocks.front().master;
    } else {
      fail(where, n.name + ": the page has no data band to count");
    }
    // A group header or footer totals only its own group, and a page or column footer totals only
    // its page.
    if (band.type == BandType::GroupFooter || band.type == BandType::GroupHeader) {
      a.reset = Aggregate::Reset::Group;
      a.groupHeader = ownBlock->groupHeaders[level];
    } else if (band.type == BandType::PageFooter || band.type == BandType::ColumnFooter) {
      a.reset = Aggregate::Reset::Page;
    }
    return a;
  }

  void bind() {
    for (auto& [key, var] : r_.variables) {
      if (var.expr) bindExpr(*var.expr, "variable '" + var.name + "'", nullptr, nullptr, nullptr);
    }
    // structures_ is filled completely before the loop below keeps pointers into it, so the vector
    // must not grow afterwards.
    structures_.clear();
    for (Page& page : t_.pages) structures_.push_back(pageStructure(t_, page));
    for (size_t p = 0; p < t_.pages.size(); ++p) {
      Page& page = t_.pages[p];
      const PageStructure* ps = &structures_[p];
      for (Band& band : page.bands) {
        if (!band.dataset.empty() && sourceIndex(band.dataset) < 0)
          fail(bandWhere(band), "names dataset '" + band.dataset + "', which the report was not given");
        if (band.condition) bindExpr(*band.condition, bandWhere(band), &page, &band, ps);
        if (band.visible) bindExpr(*band.visible, bandWhere(band), &page, &band, ps);
        for (Object& o : band.objects) {
          std::string where = objectWhere(o, band);
          if (o.visible) bindExpr(*o.visible, where, &page, &band, ps);
          if (o.source) bindExpr(*o.source, where, &page, &band, ps);
          for (TextPart& part : o.parts)
            if (part.expr) bindExpr(*part.expr, where, &page, &band, ps);
        }
      }
    }
    // Indexes aggregates by data band, so accumulate finds those of a row's band directly.
    for (size_t i = 0; i < aggregates_.size(); ++i)
      aggregatesOf_[aggregates_[i].dataBand].push_back(i);
    // Row buffers are sized only here, once every used column is known.
    for (Source& s : sources_) {
      s.current.assign(s.columns.size(), Value());
      s.previous.assign(s.columns.size(), Value());
    }
  }

  // Looks for the TotalPages name in variables and in band and object expressions; a hit makes
  // prepare run two passes.
  bool usesTotalPages() const {
    auto uses = [](const Expr* e) { return e && (usesName(*e, "TotalPages#") || usesName(*e, "TotalPages")); };
    for (const auto& [key, var] : r_.variables)
      if (uses(var.expr.get())) return true;
    for (const Page& page : t_.pages)
      for (const Band& band : page.bands) {
        if (uses(band.visible.get())) return true;
        for (const Object& o : band.objects) {
          if (uses(o.visible.get()) || uses(o.source.get())) return true;
          for (const TextPart& part : o.parts)
            if (uses(part.expr.get())) return true;
        }
      }
    return false;
  }

  // ---- one pass -------------------------------------------------------------------------------

  void loadRow(Source& s) {
    bool eof = s.src->eof();
    // Past the last row, every used field reads as null.
    for (size_t i = 0; i < s.columns.size(); ++i) s.current[i] = eof ? Value() : s.src->value(s.columns[i]);
  }

  void run() {
    // Counters and aggregates are reset, so the second pass starts exactly as the first did.
    pages_.clear();
    pageNo_ = 0;
    line_ = 0;
    for (Aggregate& a : aggregates_) resetAggregate(a);
    // Fields used outside data bands show the first row of their source.
    for (Source& s : sources_) {
      s.src->first();
      loadRow(s);
    }
    for (size_t p = 0; p < t_.pages.size(); ++p) {
      page_ = &t_.pages[p];
      ps_ = &structures_[p];
      startPage(true);
      // Data blocks run in order, then the summary follows in the same flow, before the last
      // page's footers.
      for (const DataBlock& block : ps_->blocks) runBlock(block);
      if (ps_->summary) place(*ps_->summary);
      finishPage();
    }
  }

  static void resetAggregate(Aggregate& a) {
    a.sum = Value();
    a.any = false;
    a.count = 0;
  }

  void startPage(bool first) {
    PreparedPage pg;
    pg.width = page_->widthPx();
    pg.height = page_->heightPx();
    pages_.push_back(std::move(pg));
    ++pageNo_;
    for (Aggregate& a : aggregates_)
      if (a.reset == Aggregate::Reset::Page) resetAggregate(a);
    // Footers sit at fixed places above the bottom margin. Example: a page 1000 px high with a 40
    // px bottom margin, a 30 px page footer and a 20 px column footer puts the page footer at 930
    // and the column footer at 910, and flowing bands must end by 910.
    const double bottom = page_->heightPx() - page_->marginBottom * kPxPerMm;
    pageFooterTop_ = bottom - (ps_->pageFooter ? ps_->pageFooter->height : 0);
    columnFooterTop_ = pageFooterTop_ - (ps_->columnFooter ? ps_->columnFooter->height : 0);
    bottomLimit_ = columnFooterTop_;
    curY_ = page_->marginTop * kPxPerMm;
    // The title prints only on the first page of each template page.
    if (first && ps_->title) emitHere(*ps_->title);
    if (ps_->pageHeader) emitHere(*ps_->pageHeader);
    if (ps_->columnHeader) emitHere(*ps_->columnHeader);
    // fresh_ lets the next band go on this page even when it is too tall, so a band higher than
    // the page cannot cause endless page breaks.
    fresh_ = true;
  }

  void finishPage() {
    // Footers keep their design height at fixed positions and never stretch.
    if (ps_->columnFooter && visible(*ps_->columnFooter)) {
      BandTexts texts = evaluateTexts(*ps_->columnFooter);
      emit(*ps_->columnFooter, columnFooterTop_, ps_->columnFooter->height, texts);
    }
    if (ps_->pageFooter && visible(*ps_->pageFooter)) {
      BandTexts texts = evaluateTexts(*ps_->pageFooter);
      emit(*ps_->pageFooter, pageFooterTop_, ps_->pageFooter->height, texts);
    }
  }

  // Headers at the top of a page: placed where they are, without a page break.
  void emitHere(const Band& band) {
    if (!visible(band)) return;
    BandTexts texts = evaluateTexts(band);
    double h = bandHeight(band, texts);
    emit(band, curY_, h, texts);
    curY_ += h;
  }

  // A band in the flow: on a new page when it does not fit (or asks for one). keepWith is the
  // height that must fit below it too (a group header keeps its first row).
  void place(const Band& band, double keepWith = 0) {
    if (!visible(band)) return;
    BandTexts texts = evaluateTexts(band);
    double h = bandHeight(band, texts);
    // A band that asks for a new page still stays where it is when the page is empty.
    if (!fresh_ && (band.startNewPage || curY_ + h + keepWith > bottomLimit_)) {
      finishPage();
      startPage(false);
      texts = evaluateTexts(band);  // page numbers have changed
      h = bandHeight(band, texts);
    }
    emit(band, curY_, h, texts);
    curY_ += h;
    fresh_ = false;
  }

  // Loops over the master rows. For each row it evaluates every group header's condition and finds
  // the outermost open level whose key changed. It prints the footers from the innermost open
  // level out to that one, then opens headers from that level inward. Example with two levels:
  // keys (A,1) and a row with (A,2) close and reopen level 1, and level 0 stays open.
  void runBlock(const DataBlock& block) {
    Source& src = sources_[size_t(sourceIndex(block.master->dataset))];
    src.src->first();
    loadRow(src);
    const size_t levels = block.groupHeaders.size();
    std::vector<Value> keys(levels);
    size_t open = 0;  // groups open
    int64_t masterLine = 0;
    bool any = false;
    while (!src.src->eof()) {
      std::vector<Value> now(levels);
      for (size_t i = 0; i < levels; ++i) now[i] = evalIn(*block.groupHeaders[i]->condition, bandWhere(*block.groupHeaders[i]));
      size_t changed = open;
      for (size_t i = 0; i < open; ++i) {
        if (compareValues(keys[i], now[i]) != 0) {
          changed = i;
          break;
        }
      }
      if (changed < open) {
        closeGroups(block, src, changed, open);
        open = changed;
      }
      for (size_t i = open; i < levels; ++i) {
        for (Aggregate& a : aggregates_)
          if (a.reset == Aggregate::Reset::Group && a.groupHeader == block.groupHeaders[i]) resetAggregate(a);
        keys[i] = now[i];
        // Line# restarts at each new group.
        masterLine = 0;
        line_ = 0;
        // keepWith is the master band's height, so a header does not end a page with no row under
        // it.
        place(*block.groupHeaders[i], block.master->height);
      }
      open = levels;
      line_ = ++masterLine;
      place(*block.master);
      // Aggregates are fed after the band is placed, so a total printed in the master band itself
      // covers only the rows before it.
      accumulate(*block.master);
      for (const Band* detail : block.details) runDetail(*detail);
      line_ = masterLine;
      // The finished row moves to previous before the next row is loaded; closeGroups prints
      // footers from it.
      std::swap(src.current, src.previous);
      src.src->next();
      loadRow(src);
      any = true;
    }
    // Only a block that had rows prints its closing footers.
    if (any) closeGroups(block, src, 0, open);
  }

  // Prints the footers of the groups from the innermost open one out to level `to`, with the
  // fields of the group's last row.
  void closeGroups(const DataBlock& block, Source& src, size_t to, size_t open) {
    // Puts the previous row in current so the footers show the closing group's last row. It swaps
    // back afterwards, on error too, so the row just loaded is kept.
    std::swap(src.current, src.previous);
    try {
      for (size_t i = open; i-- > to;)
        if (block.groupFooters[i]) place(*block.groupFooters[i]);
    } catch (...) {
      std::swap(src.current, src.previous);
      throw;
    }
    std::swap(src.current, src.previous);
  }

  // Runs the detail band over its source from the first row, once for each master row. Line#
  // counts the detail rows and goes back to the master's value afterwards.
  void runDetail(const Band& band) {
    Source& src = sources_[size_t(sourceIndex(band.dataset))];
    src.src->first();
    loadRow(src);
    int64_t detailLine = 0;
    const int64_t masterLine = line_;
    while (!src.src->eof()) {
      line_ = ++detailLine;
      place(band);
      accumulate(band);
      src.src->next();
      loadRow(src);
    }
    line_ = masterLine;
  }

  // Every aggregate on this data band counts the row. SUM also evaluates its argument now, skips
  // nulls, rejects text and bytes, and takes the first value as it is before adding later ones
  // with addValues.
  void accumulate(const Band& dataBand) {
    auto it = aggregatesOf_.find(&dataBand);
    if (it == aggregatesOf_.end()) return;
    for (size_t i : it->second) {
      Aggregate& a = aggregates_[i];
      ++a.count;
      if (a.node->name != "SUM") continue;
      Value v = evalIn(*a.node->args[0], a.where);
      if (v.isNull()) continue;
      if (v.kind() == Value::Kind::Text || v.kind() == Value::Kind::Bytes)
        fail(a.where, "SUM of a value that is not a number ('" + v.toText() + "')");
      try {
        a.sum = a.any ? addValues(a.sum, v) : v;
      } catch (const Error& e) {
        fail(a.where, std::string("SUM: ") + e.what());
      }
      a.any = true;
    }
  }

  // ---- bands and objects ----------------------------------------------------------------------

  Value evalIn(const Expr& e, const std::string& where) {
    // Errors are thrown again with the template and the object, so the message says where they
    // happened.
    try {
      return evaluate(e, *this);
    } catch (const Error& err) {
      fail(where, err.what());
    }
  }

  bool visible(const Band& band) { return !band.visible || evalIn(*band.visible, bandWhere(band)).truthy(); }
  bool visible(const Object& o, const Band& band) {
    return !o.visible || evalIn(*o.visible, objectWhere(o, band)).truthy();
  }

  std::string evaluateText(const Object& o, const Band& band) {
    std::string out;
    for (const TextPart& part : o.parts) {
      if (!part.expr) {
        out += part.text;
        continue;
      }
      try {
        out += formatValue(evaluate(*part.expr, *this), o.format);
      } catch (const Error& err) {
        fail(objectWhere(o, band), "[" + part.text + "]: " + err.what());
      }
    }
    return out;
  }

  // Which objects of a band show, and the texts of those that are texts or QR codes.
  struct BandTexts {
    std::vector<bool> shown;
    std::vector<std::string> texts;
  };
  // Visibility is decided here, and only texts and QR codes are evaluated; hidden objects keep
  // empty text.
  BandTexts evaluateTexts(const Band& band) {
    BandTexts bt;
    bt.texts.resize(band.objects.size());
    bt.shown.assign(band.objects.size(), false);
    for (size_t i = 0; i < band.objects.size(); ++i) {
      const Object& o = band.objects[i];
      if (!visible(o, band)) continue;
      bt.shown[i] = true;
      if (o.type == Object::Type::Text || o.type == Object::Type::Qr) bt.texts[i] = evaluateText(o, band);
    }
    return bt;
  }

  // Only stretch bands grow. Each shown text object that stretches needs its top plus the larger
  // of its own height and its text's height, and the tallest need wins.
  double bandHeight(const Band& band, const BandTexts& bt) {
    double h = band.height;
    if (!band.stretch) return h;
    for (size_t i = 0; i < band.objects.size(); ++i) {
      const Object& o = band.objects[i];
      if (!bt.shown[i] || o.type != Object::Type::Text || o.stretch == Object::Stretch::None) continue;
      h = std::max(h, o.top + std::max(o.height, text_.neededHeight(o, bt.texts[i])));
    }
    return h;
  }

  // Turns shown objects into page items at the band's y, offset by the left margin. Actual-stretch
  // text takes its own needed height, and Max-stretch text fills down to the band's bottom.
  void emit(const Band& band, double y, double bandH, const BandTexts& bt) {
    const std::vector<std::string>& texts = bt.texts;
    PreparedPage& pg = pages_.back();
    const double x0 = page_->marginLeft * kPxPerMm;
    for (size_t i = 0; i < band.objects.size(); ++i) {
      if (!bt.shown[i]) continue;
      const Object& o = band.objects[i];
      PreparedItem item;
      item.object = &o;
      item.band = &band;
      item.x = x0 + o.left;
      item.y = y + o.top;
      item.w = o.width;
      item.h = o.height;
      switch (o.type) {
        case Object::Type::Text:
          item.text = texts[i];
          if (band.stretch && o.stretch == Object::Stretch::Actual)
            item.h = std::max(o.height, text_.neededHeight(o, texts[i]));
          else if (band.stretch && o.stretch == Object::Stretch::Max)
            item.h = std::max(o.height, bandH - o.top);
          break;
        case Object::Type::Qr:
          item.text = texts[i];
          // Pictures and QR codes are produced here, when the band is actually placed.
          item.qr = qrCode(o, band, texts[i]);
          break;
        case Object::Type::Picture:
          item.picture = picture(o, band);
          break;
        case Object::Type::Line:
        case Object::Type::Rect:
          break;
      }
      pg.items.push_back(std::move(item));
    }
  }

  void warn(const Object& o, const Band& band, const std::string& what) {
    // Only the final pass warns, so each message appears once.
    if (final_) r_.warn("Template '" + t_.fileName + "': " + objectWhere(o, band) + ": " + what + "; printed empty");
  }

  // Relative names are taken from the template's directory: "reports/a.tpl" with "logo.png" gives
  // "reports/logo.png".
  std::string resolvePath(const std::string& file) const {
    if (!file.empty() && file[0] == '/') return file;
    auto slash = t_.fileName.rfind('/');
    return slash == std::string::npos ? file : t_.fileName.substr(0, slash + 1) + file;
  }

  std::shared_ptr<Picture> pictureFile(const Object& o, const Band& band, const std::string& file) {
    std::string path = resolvePath(file);
    // The cache is keyed by resolved path and kept across both passes.
    auto it = pictureFiles_.find(path);
    if (it != pictureFiles_.end()) return it->second;
    Bytes bytes;
    std::string error;
    std::shared_ptr<Picture> pic;
    if (readFileBytes(path, bytes, error)) {
      pic = decodePicture(bytes, error);
      if (!pic) error = "'" + path + "': " + error;
    }
    if (!pic) {
      // Said once for each file; a second pass or a second object reuses the answer.
      if (final_) warn(o, band, error);
      else return nullptr;
    }
    pictureFiles_[path] = pic;
    return pic;
  }

  std::shared_ptr<Picture> picture(const Object& o, const Band& band) {
    // With no source, the object's fixed file is used. A source may give a file name, picture
    // bytes or null, and empty text or empty bytes print nothing.
    if (!o.source) return pictureFile(o, band, o.file);
    Value v = evalIn(*o.source, objectWhere(o, band));
    if (v.isNull()) return nullptr;
    if (v.kind() == Value::Kind::Text) {
      if (v.asText().empty()) return nullptr;
      return pictureFile(o, band, v.asText());
    }
    if (v.kind() != Value::Kind::Bytes) {
      warn(o, band, "the source gives neither a picture nor a file name");
      return nullptr;
    }
    if (v.asBytes().empty()) return nullptr;
    if (!final_) return nullptr;  // the first pass only counts pages
    std::string error;
    auto pic = decodePicture(v.asBytes(), error);
    if (!pic) warn(o, band, error);
    return pic;
  }

  std::shared_ptr<QrCode> qrCode(const Object& o, const Band& band, const std::string& text) {
    // Empty text draws nothing, and the first pass skips encoding.
    if (text.empty() || !final_) return nullptr;
    std::string error;
    auto qr = encodeQr(text, o.errorLevel, error);
    if (!qr) warn(o, band, error);
    return qr;
  }

  Template& t_;
  std::vector<PageStructure> structures_;
  std::vector<Source> sources_;
  std::map<std::string, int> sourceIndex_;
  std::vector<Slot> slots_;
  std::vector<Aggregate> aggregates_;
  std::map<const Band*, std::vector<size_t>> aggregatesOf_;
  std::map<std::string, std::shared_ptr<Picture>> pictureFiles_;
  TextEngine text_;

  std::vector<PreparedPage> pages_;
  const Page* page_ = nullptr;
  const PageStructure* ps_ = nullptr;
  // totalPages_ stays 0 throughout the first pass.
  int pageNo_ = 0, totalPages_ = 0;
  int64_t line_ = 0;
  double curY_ = 0, bottomLimit_ = 0, pageFooterTop_ = 0, columnFooterTop_ = 0;
  // True from the start of a page until a flowing band is placed on it.
  bool fresh_ = true;
  bool final_ = true;
};

}  // namespace

void layoutReport(Report::Impl& r) {
  // Slots bound by an earlier prepare belong to that run; every run binds afresh.
  auto unbind = [](Expr& e) { forEachNode(e, [](Expr& n) { n.slot = -1; }); };
  for (auto& [key, var] : r.variables)
    if (var.expr) unbind(*var.expr);
  for (Page& page : r.tmpl.pages)
    for (Band& band : page.bands) {
      if (band.condition) unbind(*band.condition);
      if (band.visible) unbind(*band.visible);
      for (Object& o : band.objects) {
        if (o.visible) unbind(*o.visible);
        if (o.source) unbind(*o.source);
        for (TextPart& part : o.parts)
          if (part.expr) unbind(*part.expr);
      }
    }
  // The Preparer lives only for this call; the laid-out pages are moved into r.pages.
  Preparer(r).prepare();
}

}  // namespace report
