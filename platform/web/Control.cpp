/*
 * Implements the component ownership tree and the control tree of the forms layer, and how
 * controls report themselves to the browser. A component joins its owner's list and frees what it
 * owns. A control also takes a fresh id from its session, registers there, sits in its parent's
 * child list and calls changed() whenever a property really changes, so the session lists it.
 * writeJson and writeProps serialize a control, and its children when deep, leaving out properties
 * at their defaults. EventArgs reads the named values sent with a control's own events.
 */
#include "platform/web/Control.h"

#include "platform/web/Form.h"
#include "platform/web/Json.h"
#include "platform/web/Session.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace web {

namespace {

// Compares byte by byte after tolower; findComponent uses it to match names.
bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const char* alignName(Align a) {
  switch (a) {
    case Align::Top: return "top";
    case Align::Bottom: return "bottom";
    case Align::Left: return "left";
    case Align::Right: return "right";
    case Align::Client: return "client";
    default: return "";
  }
}

// A component built without an owner takes the session whose request is being served; outside such
// a request this throws.
Session& currentOrThrow() {
  if (auto* s = Session::current()) return *s;
  throw std::logic_error("a component needs a session: create it while serving a session's request");
}

}  // namespace

std::string Color::css() const {
  char buf[8];
  // Example: rgb 0x00FF00 gives "#00ff00".
  std::snprintf(buf, sizeof buf, "#%06x", static_cast<unsigned>(rgb));
  return buf;
}

// --- Component ---

Component::Component(Component* owner, std::string name)
    : session_(owner ? &owner->session() : &currentOrThrow()), owner_(owner), name_(std::move(name)) {
  // With an owner, the session comes from the owner, so a whole ownership tree shares one session.
  if (owner_) owner_->owned_.push_back(this);
}

Component::Component(Session& session, std::string name) : session_(&session), owner_(nullptr), name_(std::move(name)) {}

void Component::destroyComponents() {
  // Newest first, as they were built on the older ones.
  while (!owned_.empty()) {
    Component* c = owned_.back();
    // Clearing owner_ stops the child's destructor from searching owned_ for itself; its entry is
    // popped before the delete.
    c->owner_ = nullptr;
    owned_.pop_back();
    delete c;
  }
}

Component::~Component() {
  // Owned components are freed first. This component then leaves its owner's list, so the owner
  // cannot free it a second time.
  destroyComponents();
  if (owner_) {
    auto& list = owner_->owned_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
}

Component* Component::findComponent(std::string_view name) const {
  // On duplicate names, the first match in creation order wins.
  for (Component* c : owned_)
    if (equalsNoCase(c->name(), name)) return c;
  return nullptr;
}

// --- Control ---

Control::Control(Control* parent, std::string name)
    : Component(parent ? static_cast<Component*>(parent->form()) : nullptr, std::move(name)) {
  // The base part is owned by the parent's form; with no parent it is built without an owner, and
  // this throw destroys it again.
  if (!parent) throw std::invalid_argument("a control needs a parent");
  id_ = session().nextId();
  form_ = parent->form();
  session().registerControl(this);
  attach(parent);
  // A new control is marked changed so the session lists it for the next answer.
  changed();
}

Control::Control(Session& session, std::string name) : Component(session, std::move(name)) {
  id_ = session.nextId();
  // A form gets an id and a registration, but it has no parent and is not marked changed here.
  session.registerControl(this);
}

// Each child's destructor detaches it from children_, so deleting back() shrinks the list to
// empty; the child also leaves the form's owned list through Component's destructor.
Control::~Control() {
  // The controls drawn in this one go with it.
  dying_ = true;
  while (!children_.empty()) delete children_.back();
  // dying_ lets a child see that its parent is going, so only the topmost removed control sends
  // "remove". Nothing is sent for a control never built in the browser, for the form itself, or
  // while the form is being destroyed or is absent from the client.
  if (sent_ && form_ && form_ != this && !form_->destroying_ && form_->clientHas_ && !(parent_ && parent_->dying_)) {
    session().command("{\"c\":\"remove\",\"id\":" + std::to_string(id_) + "}");
  }
  // The control leaves its parent's list and the session's registry only after its children are
  // gone.
  detach();
  session().unregisterControl(this);
}

void Control::attach(Control* parent) {
  parent_ = parent;
  // Appending puts a new child last among its siblings.
  if (parent_) parent_->children_.push_back(this);
}

void Control::detach() {
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  parent_ = nullptr;
}

void Control::setParent(Control* parent) {
  // A form is its own form and never moves; moving a control to its current parent changes
  // nothing.
  if (parent == parent_ || this == form_) return;
  if (!parent || parent->form() != form_) throw std::invalid_argument("a control stays on its own form");
  // Walking up from the new parent finds this control if the move would make it its own ancestor.
  for (Control* p = parent; p; p = p->parent_)
    if (p == this) throw std::invalid_argument("a control cannot be drawn inside itself");
  detach();
  attach(parent);
  changed();
}

void Control::changed() {
  session().markChanged(this);
}

void Control::setVisible(bool v) {
  // Each setter returns early on an equal value, so only real changes mark the control.
  if (visible_ == v) return;
  visible_ = v;
  changed();
}

void Control::setEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  changed();
}

bool Control::reachable() const {
  // Walks up to the root; any hidden or disabled control on the way makes this false.
  for (const Control* c = this; c; c = c->parent_)
    if (!c->visible_ || !c->enabled_) return false;
  return true;
}

// Picked in the session's language on every call.
const std::string& Control::caption() const { return session().pick(caption_); }

void Control::setCaption(Text t) {
  if (caption_ == t) return;
  caption_ = std::move(t);
  changed();
}

const std::string& Control::hint() const { return session().pick(hint_); }

void Control::setHint(Text t) {
  if (hint_ == t) return;
  hint_ = std::move(t);
  changed();
}

void Control::setFont(const Font& f) {
  if (font_ == f) return;
  font_ = f;
  changed();
}

void Control::setColor(Color c) {
  if (color_ == c) return;
  color_ = c;
  changed();
}

void Control::setAlign(Align a) {
  if (align_ == a) return;
  align_ = a;
  changed();
}

void Control::setBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  // Negative sizes are clamped to 0; left and top may be negative.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  changed();
}

void Control::setFocus() {
  session().focus(this);
}

void Control::setEvent(EventType t, bool on) {
  // One bit for each EventType: Change (2) is the bit with value 4.
  uint32_t bit = 1u << static_cast<int>(t);
  uint32_t next = on ? (events_ | bit) : (events_ & ~bit);
  // An unchanged bit set leaves the control unmarked.
  if (next == events_) return;
  events_ = next;
  changed();
}

const ClientValue* EventArgs::find(std::string_view name) const {
  for (const auto& [k, v] : items)
    if (k == name) return &v;
  return nullptr;
}

std::optional<int64_t> EventArgs::integer(std::string_view name) const {
  const ClientValue* v = find(name);
  // Only a whole number counts; a flag or a numeric text gives nothing.
  if (auto* i = v ? std::get_if<int64_t>(v) : nullptr) return *i;
  return std::nullopt;
}

std::string EventArgs::text(std::string_view name) const {
  const ClientValue* v = find(name);
  auto* t = v ? std::get_if<std::string>(v) : nullptr;
  return t ? *t : std::string();
}

bool EventArgs::flag(std::string_view name) const {
  const ClientValue* v = find(name);
  auto* b = v ? std::get_if<bool>(v) : nullptr;
  // A missing item, a non-flag item or false all give false.
  return b && *b;
}

// By default a control refuses every own event and every client value; controls with a value or
// their own events override these.
bool Control::acceptsEvent(std::string_view, const EventArgs&) const { return false; }
void Control::fireEvent(std::string_view, const EventArgs&) {}
bool Control::passiveEvent(std::string_view) const { return false; }

bool Control::acceptsValue(const ClientValue&) const { return false; }
void Control::takeValue(const ClientValue&) {}

void Control::fire(EventType t) {
  // Click goes through click(), so an override of click() also runs for user clicks; other types
  // run the bound handler when there is one and are otherwise ignored.
  if (t == EventType::Click) click();
  else if (t == EventType::DblClick && dblClick_) dblClick_(*this);
  else if (t == EventType::Change && change_) change_(*this);
}

void Control::click() {
  if (click_) click_(*this);
}

void Control::writeJson(JsonWriter& w, bool deep) const {
  // updating_ records whether the browser had this control before this write, for writingUpdate()
  // inside writeProps; after this the control counts as built.
  updating_ = sent_;
  sent_ = true;
  w.beginObject();
  w.field("id", id_);
  w.field("k", kind());
  if (parent_) {
    w.field("p", parent_->id_);
    auto& sib = parent_->children_;
    // "i" is the control's position among its parent's children.
    w.field("i", static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin()));
  }
  writeProps(w);
  if (deep && !children_.empty()) {
    w.key("ch").beginArray();
    // Children are always written deep, with their own children as well.
    for (const Control* c : children_) c->writeJson(w);
    w.endArray();
  }
  w.endObject();
}

void Control::writeProps(JsonWriter& w) const {
  if (!name().empty()) w.field("n", name());
  bool ar = session().rtl();
  // Caption and hint are written in the session's language, and only when at least one language is
  // set.
  if (!caption_.en.empty() || !caption_.ar.empty()) w.field("cap", caption_.pick(ar));
  if (!hint_.en.empty() || !hint_.ar.empty()) w.field("hint", hint_.pick(ar));
  // Flags, sizes and colour are written only when they differ from their defaults.
  if (!visible_) w.field("vis", false);
  if (!enabled_) w.field("en", false);
  if (align_ != Align::None) w.field("al", alignName(align_));
  // "x" and "y" are written only for None and Client alignment; edge-aligned controls send no
  // position.
  if (align_ == Align::None || align_ == Align::Client) {
    w.field("x", left_).field("y", top_);
  }
  if (width_) w.field("w", width_);
  if (height_) w.field("h", height_);
  if (!color_.isNone()) w.field("bg", color_.css());
  // The font object appears only when some field differs from a default Font.
  if (!(font_ == Font{})) {
    w.key("f").beginObject();
    if (!font_.family.empty()) w.field("fam", font_.family);
    if (font_.size) w.field("sz", font_.size);
    if (font_.bold) w.field("b", true);
    if (font_.italic) w.field("i", true);
    if (font_.underline) w.field("u", true);
    if (!font_.color.isNone()) w.field("c", font_.color.css());
    w.endObject();
  }
  // "ev" is the bit set built by setEvent, written only when some handler is bound.
  if (events_) w.field("ev", static_cast<int64_t>(events_));
}

}  // namespace web
