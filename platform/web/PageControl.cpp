/*
 * Records which tab page is shown by storing the active TabSheet's id, not a pointer or an index.
 * The page list is rebuilt on each call from the control's children that are TabSheets, so indexes
 * follow child order and a removed page simply stops matching. The browser reports a chosen tab by
 * index. The server checks it and then either switches and fires Change, or sends itself again so
 * the browser goes back to the server's page.
 */
#include "platform/web/PageControl.h"

#include "platform/web/Json.h"
#include "platform/web/Session.h"

#include <algorithm>

namespace web {

TabSheet::TabSheet(PageControl* pages, std::string name) : Control(pages, std::move(name)) {
  setAlign(Align::Client);
  // The first page made on a page control that has no active page becomes the active one.
  if (pages && !pages->activePage()) pages->setActivePage(this);
}

PageControl* TabSheet::pageControl() const { return dynamic_cast<PageControl*>(parent()); }

int TabSheet::pageIndex() const {
  PageControl* pc = pageControl();
  if (!pc) return -1;
  auto list = pc->pages();
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TabSheet::setTabVisible(bool v) {
  if (tabVisible_ == v) return;
  tabVisible_ = v;
  changed();
}

void TabSheet::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  if (!tabVisible_) w.field("tv", false);
}

PageControl::PageControl(Control* parent, std::string name) : Control(parent, std::move(name)) {}

std::vector<TabSheet*> PageControl::pages() const {
  std::vector<TabSheet*> out;
  for (Control* c : controls())
    if (auto* t = dynamic_cast<TabSheet*>(c)) out.push_back(t);
  return out;
}

int PageControl::pageCount() const { return static_cast<int>(pages().size()); }

TabSheet* PageControl::page(int index) const {
  auto list = pages();
  return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

TabSheet* PageControl::activePage() const {
  for (TabSheet* t : pages())
    if (t->id() == active_) return t;
  return nullptr;
}

void PageControl::setActivePage(TabSheet* page) {
  // A null page, or a page with another parent, is stored as 0.
  int id = page && page->parent() == this ? page->id() : 0;
  if (id == active_) return;
  active_ = id;
  changed();
}

int PageControl::activePageIndex() const {
  TabSheet* t = activePage();
  return t ? t->pageIndex() : -1;
}

void PageControl::setActivePageIndex(int index) { setActivePage(page(index)); }

bool PageControl::acceptsEvent(std::string_view name, const EventArgs& args) const {
  auto i = args.integer("i");
  // Only indexes of existing pages pass, so fireEvent can dereference the integer and look up the
  // page. Hidden or disabled pages still pass here and are dealt with in fireEvent.
  return name == "tab" && i && *i >= 0 && *i < pageCount();
}

void PageControl::fireEvent(std::string_view, const EventArgs& args) {
  TabSheet* t = page(static_cast<int>(*args.integer("i")));
  if (!t || !t->tabVisible() || !t->enabled() || t == activePage()) {
    changed();  // the browser shows the page the server has
    return;
  }
  setActivePage(t);
  Control::fire(EventType::Change);
}

void PageControl::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  w.field("act", active_);
}

}  // namespace web
