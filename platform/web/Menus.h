#pragma once
// Menus: a main menu drawn as a bar on its form, and a pop-up menu shown on a right click over
// the controls it is attached to. Items are components of the form (found by name), with
// bilingual captions, sub-items, enabling, visibility, a check mark and a click handler; an item
// captioned "-" is a separator.
#include "platform/web/Control.h"

#include <string>
#include <vector>

namespace web {

class Menu;

class MenuItem : public Component {
public:
  ~MenuItem() override;
  const std::string& caption() const;
  void setCaption(Text t);
  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  bool visible() const { return visible_; }
  void setVisible(bool on);
  bool checked() const { return checked_; }
  void setChecked(bool on);
  bool separator() const { return caption_.en == "-"; }
  // A sub-item (a sub-menu opens from this item).
  MenuItem* add(std::string name, Text caption, std::function<void()> onClick = {});
  const std::vector<MenuItem*>& items() const { return items_; }
  MenuItem* parentItem() const { return parent_; }
  Menu* menu() const { return menu_; }
  int id() const { return id_; }
  void onClick(std::function<void()> h) { click_ = std::move(h); }
  // Runs the click handler as the user's click would (nothing when the item or a parent is
  // disabled or hidden).
  void click();

private:
  friend class Menu;
  MenuItem(Menu* menu, MenuItem* parent, std::string name, Text caption);
  void changed();
  Menu* menu_;
  MenuItem* parent_;
  std::vector<MenuItem*> items_;
  Text caption_;
  std::function<void()> click_;
  int id_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
};

class Menu : public Control {
public:
  ~Menu() override;
  // A top-level item.
  MenuItem* add(std::string name, Text caption, std::function<void()> onClick = {});
  const std::vector<MenuItem*>& items() const { return items_; }
  MenuItem* findItem(int id) const;

  // "item" (m: the item's id): the user chose an item.
  bool acceptsEvent(std::string_view name, const EventArgs& args) const override;
  void fireEvent(std::string_view name, const EventArgs& args) override;

protected:
  Menu(Control* parent, std::string name) : Control(parent, std::move(name)) {}
  void writeProps(JsonWriter& w) const override;

private:
  friend class MenuItem;
  void writeItem(JsonWriter& w, const MenuItem& item) const;
  std::vector<MenuItem*> items_;
};

class MainMenu : public Menu {
public:
  explicit MainMenu(Control* parent, std::string name = {});
  const char* kind() const override { return "mainmenu"; }
};

class PopupMenu : public Menu {
public:
  explicit PopupMenu(Control* parent, std::string name = {});
  ~PopupMenu() override;
  const char* kind() const override { return "popupmenu"; }
  // The menu opens on a right click over `c` (a control of the same form).
  void attach(Control* c);
  void detach(Control* c);
  // Opens the menu now, at the mouse (or over `at` when given).
  void popup(Control* at = nullptr);

protected:
  void writeProps(JsonWriter& w) const override;

private:
  std::vector<int> targets_;
};

}  // namespace web
