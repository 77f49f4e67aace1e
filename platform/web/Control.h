#pragma once
// Components and controls of the forms layer. A form lives on the server, one set per browser
// session; the browser draws it from the controls' properties and sends the user's actions back.
// Every property setter marks its control changed, and the answer to the current request carries
// the changed controls to the browser, so screen code just sets properties.
//
// Ownership: every component has an owner that frees it (a control's owner is its form, whatever
// panel it sits on); a control also has a parent, the control it is drawn in.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace web {

class Session;
class Form;
class JsonWriter;

// A text in both languages; the session's language picks one. A single string serves both.
struct Text {
  std::string en;
  std::string ar;
  Text() = default;
  Text(std::string both) : en(both), ar(std::move(both)) {}
  Text(const char* both) : Text(std::string(both)) {}
  Text(std::string english, std::string arabic) : en(std::move(english)), ar(std::move(arabic)) {}
  const std::string& pick(bool arabic) const { return arabic ? ar : en; }
  bool operator==(const Text&) const = default;
};

// A colour as red-green-blue; `none` means the style's default.
struct Color {
  int32_t rgb = -1;
  static constexpr Color none() { return {}; }
  static constexpr Color fromRgb(uint32_t v) { return Color{static_cast<int32_t>(v & 0xFFFFFF)}; }
  // From the blue-green-red integer in which forms of the original kept colours (14475740 = #DCE1DC).
  static constexpr Color fromBgr(uint32_t v) {
    return fromRgb(((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF));
  }
  bool isNone() const { return rgb < 0; }
  std::string css() const;
  bool operator==(const Color&) const = default;
};

struct Font {
  std::string family;  // empty: the client's font stack
  int size = 0;        // pixels; 0: default
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Color color;
  bool operator==(const Font&) const = default;
};

// Where a control sits in its parent: stacked against an edge, filling the rest, or placed at its
// left/top position. Left and right follow the reading direction, so Arabic forms mirror.
enum class Align : uint8_t { None, Top, Bottom, Left, Right, Client };
// Text alignment inside a control; Left and Right follow the reading direction as well.
enum class TextAlign : uint8_t { Left, Center, Right };

// What the browser sends for a control's value: a text, a flag or an index.
using ClientValue = std::variant<std::monostate, bool, int64_t, std::string>;

enum class EventType : uint8_t { Click, DblClick, Change, Timer, Key, Close, Dialog, Custom };
enum class Key : uint8_t { Enter, Escape };
// The modifier keys held with a key (bits).
enum KeyShift : unsigned { ShiftDown = 1, CtrlDown = 2, AltDown = 4 };

// The arguments of a control's own event (a grid's page request, a tree's selection, an
// uploaded file): named texts, flags and whole numbers as the browser sent them.
struct EventArgs {
  std::vector<std::pair<std::string, ClientValue>> items;
  const ClientValue* find(std::string_view name) const;
  // The whole number named `name`; nothing when it is missing or not a number.
  std::optional<int64_t> integer(std::string_view name) const;
  // The text named `name`; empty when it is missing or not a text.
  std::string text(std::string_view name) const;
  bool flag(std::string_view name) const;
};

class Component {
public:
  // `owner` frees this component when it is freed itself.
  explicit Component(Component* owner, std::string name = {});
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  Component* owner() const { return owner_; }
  // The components this one owns, in creation order.
  const std::vector<Component*>& components() const { return owned_; }
  // An owned component by name, letter case ignored; nullptr when there is none.
  Component* findComponent(std::string_view name) const;
  template <class T>
  T* find(std::string_view name) const { return dynamic_cast<T*>(findComponent(name)); }

  Session& session() const { return *session_; }
  int tag = 0;  // free for the screen's own use

protected:
  // A root component (a form, the session module, a data module) of a session.
  Component(Session& session, std::string name);
  // Frees the owned components now (newest first); a derived destructor calls it when they
  // need the derived part still alive.
  void destroyComponents();

private:
  Session* session_;
  Component* owner_;
  std::vector<Component*> owned_;
  std::string name_;
};

class Control : public Component {
public:
  using Handler = std::function<void()>;
  using SenderHandler = std::function<void(Control& sender)>;

  // A control drawn in `parent` and owned by the parent's form.
  explicit Control(Control* parent, std::string name = {});
  ~Control() override;

  int id() const { return id_; }
  Form* form() const { return form_; }
  Control* parent() const { return parent_; }
  void setParent(Control* parent);
  // The controls drawn in this one, in creation order; they are freed with it.
  const std::vector<Control*>& controls() const { return children_; }
  virtual const char* kind() const = 0;

  bool visible() const { return visible_; }
  void setVisible(bool v);
  void show() { setVisible(true); }
  void hide() { setVisible(false); }
  bool enabled() const { return enabled_; }
  void setEnabled(bool v);
  // Visible and enabled here and in every parent up to the form.
  bool reachable() const;

  // Caption and hint in the session's language; set both languages or one text for both.
  const std::string& caption() const;
  const Text& captionText() const { return caption_; }
  void setCaption(Text t);
  void setCaption(std::string english, std::string arabic) { setCaption(Text(std::move(english), std::move(arabic))); }
  const std::string& hint() const;
  void setHint(Text t);
  void setHint(std::string english, std::string arabic) { setHint(Text(std::move(english), std::move(arabic))); }

  const Font& font() const { return font_; }
  void setFont(const Font& f);
  Color color() const { return color_; }
  void setColor(Color c);

  Align align() const { return align_; }
  void setAlign(Align a);
  int left() const { return left_; }
  int top() const { return top_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void setLeft(int v) { setBounds(v, top_, width_, height_); }
  void setTop(int v) { setBounds(left_, v, width_, height_); }
  void setWidth(int v) { setBounds(left_, top_, v, height_); }
  void setHeight(int v) { setBounds(left_, top_, width_, v); }
  void setBounds(int left, int top, int width, int height);

  // Moves the browser's focus to this control when the answer arrives.
  void setFocus();

  void onClick(Handler h) { onClick(wrap(std::move(h))); }
  void onClick(SenderHandler h) { bind(EventType::Click, click_, std::move(h)); }
  void onDblClick(Handler h) { onDblClick(wrap(std::move(h))); }
  void onDblClick(SenderHandler h) { bind(EventType::DblClick, dblClick_, std::move(h)); }

  // The protocol (the session and the browser client use these).
  void changed();  // the browser must get this control's properties again
  // This control and its properties, with its children when `deep`.
  void writeJson(JsonWriter& w, bool deep = true) const;
  virtual bool acceptsValue(const ClientValue& v) const;  // the type fits this control
  virtual void takeValue(const ClientValue& v);           // the user changed the value
  virtual bool editable() const { return reachable(); }   // may the user change the value now
  bool handles(EventType t) const { return (events_ >> static_cast<int>(t)) & 1u; }
  virtual void fire(EventType t);  // runs the bound handler of a user event
  // Performs a click as the user would, running the click handler (if any).
  virtual void click();
  // The control's own events (EventType::Custom, named): acceptsEvent checks the name and the
  // arguments before anything changes (a refusal is a bad request); fireEvent runs the event
  // inside the session's user action. A passive event (reading rows to draw) also runs while a
  // dialog or a modal window covers the control.
  virtual bool acceptsEvent(std::string_view name, const EventArgs& args) const;
  virtual void fireEvent(std::string_view name, const EventArgs& args);
  virtual bool passiveEvent(std::string_view name) const;

protected:
  // Controls with a value publish this (`using Control::onChange;`): it runs after the user
  // changed the value.
  void onChange(Handler h) { onChange(wrap(std::move(h))); }
  void onChange(SenderHandler h) { bind(EventType::Change, change_, std::move(h)); }
  // Subclasses write their own properties here (after the common ones).
  virtual void writeProps(JsonWriter& w) const;
  // Inside writeProps: true when the browser has this control built and gets an update (a control
  // with much data may then write only what changed); false when the browser builds it.
  bool writingUpdate() const { return updating_; }
  template <class F>
  void bind(EventType t, F& slot, F h) {
    slot = std::move(h);
    setEvent(t, static_cast<bool>(slot));
  }
  void setEvent(EventType t, bool on);
  static SenderHandler wrap(Handler h) {
    if (!h) return {};
    return [h = std::move(h)](Control&) { h(); };
  }
  // For forms, which are their own form and have no parent.
  Control(Session& session, std::string name);

private:
  friend class Form;
  friend class Session;
  void attach(Control* parent);
  void detach();

  int id_ = 0;
  Form* form_ = nullptr;
  Control* parent_ = nullptr;
  std::vector<Control*> children_;
  Text caption_;
  Text hint_;
  Font font_;
  Color color_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  uint32_t events_ = 0;
  Align align_ = Align::None;
  bool visible_ = true;
  bool enabled_ = true;
  bool dirty_ = false;         // listed among the session's changed controls
  bool dying_ = false;
  mutable bool sent_ = false;  // the browser has built this control
  mutable bool updating_ = false;
  SenderHandler click_;
  SenderHandler dblClick_;
  SenderHandler change_;
};

}  // namespace web
