/*
 * Builds trees of menu items under a Menu control and turns them into the JSON the browser draws.
 * Items are made with new as components of the menu's form. Each item keeps raw pointers to its
 * menu and parent item, and each change to an item calls the menu's changed() so the control is
 * sent again. A click comes back as an "item" event carrying the numeric item id, and findItem
 * resolves that id by searching the tree depth first.
 */
#include "platform/web/Menus.h"

#include "platform/web/Form.h"
#include "platform/web/Json.h"
#include "platform/web/Session.h"

#include <algorithm>

namespace web {

// --- MenuItem ---

MenuItem::MenuItem(Menu* menu, MenuItem* parent, std::string name, Text caption)
    : Component(menu->form(), std::move(name)), menu_(menu), parent_(parent), caption_(std::move(caption)),
      id_(Session::nextId()) {}

MenuItem::~MenuItem() {
  // Sub-items are components of the form too; they stay, cut off from this item.
  for (MenuItem* i : items_) {
    i->parent_ = nullptr;
    i->menu_ = nullptr;
  }
  // An item with no parent sits in the menu's top-level list. An item cut off by a destroyed menu
  // has menu_ null and is in no list.
  if (parent_) std::erase(parent_->items_, this);
  else if (menu_) std::erase(menu_->items_, this);
  if (menu_) menu_->changed();
}

const std::string& MenuItem::caption() const { return session().pick(caption_); }

void MenuItem::changed() {
  if (menu_) menu_->changed();
}

void MenuItem::setCaption(Text t) {
  caption_ = std::move(t);
  changed();
}

void MenuItem::setEnabled(bool on) {
  enabled_ = on;
  changed();
}

void MenuItem::setVisible(bool on) {
  visible_ = on;
  changed();
}

void MenuItem::setChecked(bool on) {
  checked_ = on;
  changed();
}

MenuItem* MenuItem::add(std::string name, Text caption, std::function<void()> onClick) {
  // An item cut off from its menu, because the menu was destroyed or its parent item is gone,
  // cannot take sub-items.
  if (!menu_) throw std::logic_error("menu item " + this->name() + " is on no menu");
  auto* item = new MenuItem(menu_, this, std::move(name), std::move(caption));
  item->click_ = std::move(onClick);
  items_.push_back(item);
  changed();
  return item;
}

void MenuItem::click() {
  // Walks up through every parent. A click on an item under a disabled or hidden parent does
  // nothing, so a click from the browser on an unreachable item runs no handler.
  for (MenuItem* i = this; i; i = i->parent_)
    if (!i->enabled_ || !i->visible_) return;
  if (click_) click_();
}

// --- Menu ---

Menu::~Menu() {
  // Clears menu_ on every item in the tree, depth first, so items that outlive the menu as form
  // components never call back into it. The lambda needs std::function so it can call itself.
  std::function<void(MenuItem*)> cut = [&](MenuItem* i) {
    i->menu_ = nullptr;
    for (MenuItem* c : i->items_) cut(c);
  };
  for (MenuItem* i : items_) cut(i);
}

MenuItem* Menu::add(std::string name, Text caption, std::function<void()> onClick) {
  auto* item = new MenuItem(this, nullptr, std::move(name), std::move(caption));
  item->click_ = std::move(onClick);
  items_.push_back(item);
  changed();
  return item;
}

MenuItem* Menu::findItem(int id) const {
  std::function<MenuItem*(const std::vector<MenuItem*>&)> find = [&](const std::vector<MenuItem*>& list) -> MenuItem* {
    for (MenuItem* i : list) {
      if (i->id() == id) return i;
      if (MenuItem* f = find(i->items_)) return f;
    }
    return nullptr;
  };
  return find(items_);
}

bool Menu::acceptsEvent(std::string_view name, const EventArgs& args) const {
  auto m = args.integer("m");
  // Refuses a missing or out-of-range id, so fireEvent can dereference the integer without a
  // check. The upper bound keeps the value inside int for the cast.
  return name == "item" && m && *m > 0 && *m < 2000000000;
}

void Menu::fireEvent(std::string_view, const EventArgs& args) {
  // An id that no item has, such as that of an item removed since, does nothing.
  if (MenuItem* item = findItem(static_cast<int>(*args.integer("m")))) item->click();
}

void Menu::writeItem(JsonWriter& w, const MenuItem& item) const {
  // The id and caption are always written. The flags are written only when they differ from their
  // defaults (enabled, visible, unchecked), and sub-items nest under "k" recursively.
  w.beginObject().field("m", item.id()).field("t", item.caption());
  if (!item.enabled()) w.field("en", false);
  if (!item.visible()) w.field("vis", false);
  if (item.checked()) w.field("chk", true);
  if (!item.items().empty()) {
    w.key("k").beginArray();
    for (MenuItem* i : item.items()) writeItem(w, *i);
    w.endArray();
  }
  w.endObject();
}

void Menu::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  w.key("items").beginArray();
  for (MenuItem* i : items_) writeItem(w, *i);
  w.endArray();
}

MainMenu::MainMenu(Control* parent, std::string name) : Menu(parent, std::move(name)) { setAlign(Align::Top); }

// --- PopupMenu ---

PopupMenu::PopupMenu(Control* parent, std::string name) : Menu(parent, std::move(name)) {}

PopupMenu::~PopupMenu() = default;

void PopupMenu::attach(Control* c) {
  if (!c || c->form() != form()) throw std::invalid_argument("a pop-up menu serves controls of its own form");
  // Targets are kept once each, as control ids rather than pointers. Attaching a control twice
  // adds nothing but still sends the menu again.
  if (std::find(targets_.begin(), targets_.end(), c->id()) == targets_.end()) targets_.push_back(c->id());
  changed();
}

void PopupMenu::detach(Control* c) {
  if (c) std::erase(targets_, c->id());
  changed();
}

void PopupMenu::popup(Control* at) {
  JsonWriter w;
  // Sends a one-off command to the browser instead of changing any state, so no later answer
  // carries the popup.
  w.beginObject().field("c", "ctl").field("id", id()).field("op", "popup");
  if (at) w.field("at", at->id());
  w.endObject();
  session().command(w.take());
}

void PopupMenu::writeProps(JsonWriter& w) const {
  Menu::writeProps(w);
  w.key("for").beginArray();
  for (int t : targets_) w.value(t);
  w.endArray();
}

}  // namespace web
