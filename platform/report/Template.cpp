/*
 * Helpers over the template model: short descriptions and band element names for messages, and
 * paper sizes converted from millimetres to px. It also holds the two direction passes and
 * pageStructure, which sorts a page's bands into fixed slots and data blocks while checking their
 * order.
 */
#include "platform/report/Template.h"

namespace report {

// The kind is written in lower case, as in "text 'Memo1'".
std::string Object::describe() const {
  const char* kind = "text";
  switch (type) {
    case Type::Text: kind = "text"; break;
    case Type::Line: kind = "line"; break;
    case Type::Rect: kind = "rect"; break;
    case Type::Picture: kind = "picture"; break;
    case Type::Qr: kind = "qr"; break;
  }
  return std::string(kind) + " '" + name + "'";
}

const char* bandTypeName(BandType t) {
  switch (t) {
    case BandType::ReportTitle: return "reportTitle";
    case BandType::PageHeader: return "pageHeader";
    case BandType::ColumnHeader: return "columnHeader";
    case BandType::GroupHeader: return "groupHeader";
    case BandType::MasterData: return "masterData";
    case BandType::DetailData: return "detailData";
    case BandType::GroupFooter: return "groupFooter";
    case BandType::ColumnFooter: return "columnFooter";
    case BandType::PageFooter: return "pageFooter";
    case BandType::ReportSummary: return "reportSummary";
  }
  // Reached only for a value outside the enumeration.
  return "band";
}

// Millimetres times 96/25.4: 210 mm gives about 793.7 px. With 10 mm margins the band width is 190
// mm, about 718.1 px.
double Page::widthPx() const { return paperWidth * kPxPerMm; }
double Page::heightPx() const { return paperHeight * kPxPerMm; }
double Page::bandWidth() const { return (paperWidth - marginLeft - marginRight) * kPxPerMm; }

void setRtlReading(Template& t) {
  for (auto& page : t.pages)
    for (auto& band : page.bands)
      for (auto& o : band.objects)
        if (o.type == Object::Type::Text) o.rtlReading = true;
}

void mirrorLayout(Template& t) {
  for (auto& page : t.pages) {
    const double bandWidth = page.bandWidth();
    for (auto& band : page.bands) {
      for (auto& o : band.objects) {
        // Every object type is mirrored: in a band 718 px wide, an object at left 10 and 100 wide
        // moves to 608. Running the pass twice restores positions and reading direction, but not
        // gaps or alignments.
        o.left = bandWidth - o.left - o.width;
        if (o.type != Object::Type::Text) continue;
        o.rtlReading = !o.rtlReading;
        o.gapX = 4;
        if (o.hAlign == HAlign::Right) o.hAlign = HAlign::Left;
        if (o.frame.left != o.frame.right) std::swap(o.frame.left, o.frame.right);
      }
    }
  }
}

PageStructure pageStructure(const Template& t, const Page& p) {
  PageStructure s;
  std::vector<const Band*> pendingHeaders;
  // How many group footers the current data block has taken; reset at each master data band.
  size_t footersClosed = 0;
  auto fail = [&](const Band& b, const std::string& what) {
    throw Error("Template '" + t.fileName + "': " + bandTypeName(b.type) + " band '" + b.name +
                "': " + what);
  };
  auto single = [&](const Band*& slot, const Band& b) {
    // fail throws, so a second band of the same kind never overwrites the first.
    if (slot) fail(b, std::string("a page has only one ") + bandTypeName(b.type) + " band");
    slot = &b;
  };
  for (const Band& b : p.bands) {
    switch (b.type) {
      case BandType::ReportTitle: single(s.title, b); break;
      case BandType::PageHeader: single(s.pageHeader, b); break;
      case BandType::ColumnHeader: single(s.columnHeader, b); break;
      case BandType::ColumnFooter: single(s.columnFooter, b); break;
      case BandType::PageFooter: single(s.pageFooter, b); break;
      case BandType::ReportSummary: single(s.summary, b); break;
      case BandType::GroupHeader:
        if (!b.condition) fail(b, "a group header needs a condition");
        pendingHeaders.push_back(&b);
        break;
      case BandType::MasterData: {
        if (b.dataset.empty()) fail(b, "a data band needs a dataset");
        DataBlock block;
        block.master = &b;
        // The headers seen since the last master belong to this block. pendingHeaders is cleared
        // after the move because a moved-from vector is left in an unspecified state.
        block.groupHeaders = std::move(pendingHeaders);
        pendingHeaders.clear();
        block.groupFooters.assign(block.groupHeaders.size(), nullptr);
        s.blocks.push_back(std::move(block));
        footersClosed = 0;
        break;
      }
      case BandType::DetailData:
        if (b.dataset.empty()) fail(b, "a data band needs a dataset");
        if (s.blocks.empty() || !pendingHeaders.empty())
          fail(b, "a detail band must follow its master data band");
        if (footersClosed) fail(b, "a detail band must come before the group footers");
        s.blocks.back().details.push_back(&b);
        break;
      case BandType::GroupFooter: {
        if (s.blocks.empty() || !pendingHeaders.empty() ||
            footersClosed >= s.blocks.back().groupHeaders.size())
          fail(b, "a group footer has no group header");
        DataBlock& block = s.blocks.back();
        // Footers fill from the innermost group outward: with headers G1 and G2, the first footer
        // lands at index 1 (G2) and the second at index 0. A third is refused above.
        block.groupFooters[block.groupHeaders.size() - 1 - footersClosed] = &b;
        ++footersClosed;
        break;
      }
    }
  }
  // Headers after the last master data band belong to no block.
  if (!pendingHeaders.empty()) fail(*pendingHeaders.front(), "a group header has no master data band");
  return s;
}

}  // namespace report
