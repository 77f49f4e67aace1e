#pragma once
// The plain controls: label, edit, memo, buttons, check and radio boxes, lists, panels, image,
// progress bar and timer. Create them with their parent: `auto* b = new web::Button(panel, "btnOk");`
// the form frees them.
#include "platform/web/Control.h"

#include <memory>

namespace web {

enum class ModalResult : int;

class Label : public Control {
public:
  explicit Label(Control* parent, std::string name = {}) : Control(parent, std::move(name)) {}
  const char* kind() const override { return "label"; }
  TextAlign alignment() const { return alignment_; }
  void setAlignment(TextAlign a);
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool w);

protected:
  void writeProps(JsonWriter& w) const override;

private:
  TextAlign alignment_ = TextAlign::Left;
  bool wordWrap_ = false;
};

// A one-line text box.
class Edit : public Control {
public:
  explicit Edit(Control* parent, std::string name = {}) : Control(parent, std::move(name)) {}
  const char* kind() const override { return "edit"; }
  const std::string& text() const { return text_; }
  void setText(std::string t);
  bool passwordMask() const { return password_; }
  void setPasswordMask(bool on);
  int maxLength() const { return maxLength_; }  // characters; 0: no limit
  void setMaxLength(int n);
  // The characters the user may type (for instance "0123456789-/"); empty: any.
  const std::string& allowedChars() const { return allowed_; }
  void setAllowedChars(std::string chars);
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool r);
  TextAlign alignment() const { return alignment_; }
  void setAlignment(TextAlign a);
  // Runs after the user changed the text (when the control loses focus or Enter is pressed).
  using Control::onChange;

  bool acceptsValue(const ClientValue& v) const override;
  void takeValue(const ClientValue& v) override;
  bool editable() const override { return !readOnly_ && Control::editable(); }

protected:
  void writeProps(JsonWriter& w) const override;
  // The text as this control keeps it: only allowed characters, at most maxLength of them.
  std::string clean(std::string t) const;
  std::string text_;
  int maxLength_ = 0;
  bool readOnly_ = false;

private:
  std::string allowed_;
  TextAlign alignment_ = TextAlign::Left;
  bool password_ = false;
};

// A text box of several lines.
class Memo : public Edit {
public:
  explicit Memo(Control* parent, std::string name = {}) : Edit(parent, std::move(name)) {}
  const char* kind() const override { return "memo"; }
  std::vector<std::string> lines() const;
  void addLine(const std::string& line);
  void clear() { setText({}); }
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool w);

protected:
  void writeProps(JsonWriter& w) const override;

private:
  bool wordWrap_ = true;
};

class Button : public Control {
public:
  explicit Button(Control* parent, std::string name = {}) : Control(parent, std::move(name)) {}
  const char* kind() const override { return "button"; }
  // A picture shown beside the caption, from an image file (for instance imgs/save.bmp).
  // Returns false (and shows none) when the file cannot be read.
  bool loadGlyph(const std::string& path);
  void clearGlyph();
  const std::string& glyphUrl() const { return glyph_; }
  // Clicking the button closes its form with this result (after the click handler), when set.
  ModalResult modalResult() const;
  void setModalResult(ModalResult r);
  void click() override;

protected:
  void writeProps(JsonWriter& w) const override;

private:
  std::string glyph_;
  int modalResult_ = 0;
};

// A flat tool button, usually with a glyph.
class SpeedButton : public Button {
public:
  explicit SpeedButton(Control* parent, std::string name = {}) : Button(parent, std::move(name)) {}
  const char* kind() const override { return "speedbutton"; }
};

class CheckBox : public Control {
public:
  explicit CheckBox(Control* parent, std::string name = {}) : Control(parent, std::move(name)) {}
  const char* kind() const override { return "checkbox"; }
  bool checked() const { return checked_; }
  void setChecked(bool c);
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool r);
  // Runs after the user toggled the box; a click handler runs as well.
  using Control::onChange;

  bool acceptsValue(const ClientValue& v) const override;
  void takeValue(const ClientValue& v) override;
  bool editable() const override { return !readOnly_ && Control::editable(); }
  void fire(EventType t) override;
  void click() override;

protected:
  void writeProps(JsonWriter& w) const override;
  bool checked_ = false;
  bool readOnly_ = false;
};

// Checking a radio button unchecks the other radio buttons of the same parent.
class RadioButton : public CheckBox {
public:
  explicit RadioButton(Control* parent, std::string name = {}) : CheckBox(parent, std::move(name)) {}
  const char* kind() const override { return "radio"; }
  void setChecked(bool c);
  void takeValue(const ClientValue& v) override;
  void click() override;
};

// Shared by the controls that show a list of items and select one.
class ItemsControl : public Control {
public:
  using Control::Control;
  const std::vector<std::string>& items() const { return items_; }
  void setItems(std::vector<std::string> items);  // the selection is cleared
  void addItem(std::string item);
  void clearItems() { setItems({}); }
  int itemIndex() const { return itemIndex_; }  // -1: none
  void setItemIndex(int i);
  // The selected item's text; empty when none.
  std::string selectedText() const;
  std::string text() const { return selectedText(); }
  // Selects the first item equal to `text`; returns its index, -1 (selection unchanged) if none.
  int selectText(std::string_view text);
  using Control::onChange;

  bool acceptsValue(const ClientValue& v) const override;
  void takeValue(const ClientValue& v) override;

protected:
  void writeProps(JsonWriter& w) const override;
  std::vector<std::string> items_;
  int itemIndex_ = -1;
};

// A drop-down list (items such as "12: Cash").
class ComboBox : public ItemsControl {
public:
  explicit ComboBox(Control* parent, std::string name = {}) : ItemsControl(parent, std::move(name)) {}
  const char* kind() const override { return "combo"; }
};

class ListBox : public ItemsControl {
public:
  explicit ListBox(Control* parent, std::string name = {}) : ItemsControl(parent, std::move(name)) {}
  const char* kind() const override { return "list"; }
};

// A framed group of radio buttons, one per item; items are bilingual.
class RadioGroup : public ItemsControl {
public:
  explicit RadioGroup(Control* parent, std::string name = {}) : ItemsControl(parent, std::move(name)) {}
  const char* kind() const override { return "radiogroup"; }
  void setItems(std::vector<Text> items);
  int columns() const { return columns_; }
  void setColumns(int c);

protected:
  void writeProps(JsonWriter& w) const override;

private:
  std::vector<Text> texts_;
  int columns_ = 1;
};

class Panel : public Control {
public:
  explicit Panel(Control* parent, std::string name = {}) : Control(parent, std::move(name)) {}
  const char* kind() const override { return "panel"; }
  bool border() const { return border_; }
  void setBorder(bool b);
  // Drawn as a caption bar: the caption centred in a strong heading style.
  bool captionBar() const { return captionBar_; }
  void setCaptionBar(bool on);
  TextAlign alignment() const { return alignment_; }
  void setAlignment(TextAlign a);

protected:
  void writeProps(JsonWriter& w) const override;

private:
  TextAlign alignment_ = TextAlign::Center;
  bool border_ = false;
  bool captionBar_ = false;
};

// A frame with its caption on the top edge.
class GroupBox : public Panel {
public:
  explicit GroupBox(Control* parent, std::string name = {}) : Panel(parent, std::move(name)) {}
  const char* kind() const override { return "groupbox"; }
};

class Image : public Control {
public:
  explicit Image(Control* parent, std::string name = {});
  ~Image() override;
  const char* kind() const override { return "image"; }
  // A shipped picture file (shared by every session and cached by browsers). False when the file
  // cannot be read; the image is then empty.
  bool loadFromFile(const std::string& path);
  // Picture bytes of this session only (a customer's photo); `mime` such as "image/jpeg", or empty
  // to tell it from the bytes.
  void setData(std::string bytes, std::string mime = {});
  void clear();
  bool empty() const { return url_.empty(); }
  const std::string& url() const { return url_; }
  // The bytes set by setData (served to this session only).
  const std::string& data() const;
  const std::string& dataMime() const;
  bool stretch() const { return stretch_; }
  void setStretch(bool s);
  bool proportional() const { return proportional_; }
  void setProportional(bool p);
  bool center() const { return center_; }
  void setCenter(bool c);

protected:
  void writeProps(JsonWriter& w) const override;

private:
  struct Data;
  std::unique_ptr<Data> data_;
  std::string url_;
  int version_ = 0;
  bool stretch_ = false;
  bool proportional_ = false;
  bool center_ = false;
};

class ProgressBar : public Control {
public:
  explicit ProgressBar(Control* parent, std::string name = {}) : Control(parent, std::move(name)) {}
  const char* kind() const override { return "progress"; }
  int min() const { return min_; }
  int max() const { return max_; }
  int position() const { return position_; }
  void setMin(int v);
  void setMax(int v);
  void setPosition(int v);

protected:
  void writeProps(JsonWriter& w) const override;

private:
  int min_ = 0, max_ = 100, position_ = 0;
};

// Runs in the browser and fires its event on the server every `interval` milliseconds while it
// is enabled and its form is shown.
class Timer : public Control {
public:
  explicit Timer(Control* parent, std::string name = {});
  const char* kind() const override { return "timer"; }
  int interval() const { return interval_; }
  void setInterval(int ms);
  void onTimer(Handler h) { onTimer(wrap(std::move(h))); }
  void onTimer(SenderHandler h) { bind(EventType::Timer, timer_, std::move(h)); }
  void fire(EventType t) override;

protected:
  void writeProps(JsonWriter& w) const override;

private:
  SenderHandler timer_;
  int interval_ = 1000;
};

// Guesses a picture's type from its first bytes ("image/png", ...; "application/octet-stream").
std::string imageMimeType(std::string_view bytes);

}  // namespace web
