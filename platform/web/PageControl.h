#pragma once
// A page control: tabs over pages (TabSheet), one page shown at a time. Controls go on a page as
// on a panel: `auto* e = new web::Edit(page, "edtName");`.
#include "platform/web/Control.h"

#include <string>
#include <vector>

namespace web {

class PageControl;

class TabSheet : public Control {
public:
  TabSheet(PageControl* pages, std::string name = {});
  const char* kind() const override { return "tabsheet"; }
  PageControl* pageControl() const;
  // The page's index among the pages; -1 when it is not on a page control.
  int pageIndex() const;
  // A page whose tab is hidden cannot be chosen by the user (the screen may still show it).
  bool tabVisible() const { return tabVisible_; }
  void setTabVisible(bool v);

protected:
  void writeProps(JsonWriter& w) const override;

private:
  bool tabVisible_ = true;
};

class PageControl : public Control {
public:
  explicit PageControl(Control* parent, std::string name = {});
  const char* kind() const override { return "pages"; }
  int pageCount() const;
  TabSheet* page(int index) const;
  // The page shown; the first page made becomes it.
  TabSheet* activePage() const;
  void setActivePage(TabSheet* page);
  int activePageIndex() const;
  void setActivePageIndex(int index);
  // Runs after the user chose another tab.
  using Control::onChange;

  // "tab" (i: the page index): the user chose a tab.
  bool acceptsEvent(std::string_view name, const EventArgs& args) const override;
  void fireEvent(std::string_view name, const EventArgs& args) override;

protected:
  void writeProps(JsonWriter& w) const override;

private:
  friend class TabSheet;
  std::vector<TabSheet*> pages() const;
  int active_ = 0;  // the id of the page shown
};

}  // namespace web
