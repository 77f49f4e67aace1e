/*
 * Keeps the tree as vectors of owned nodes (roots_ and each node's children_), so erasing a node
 * frees its whole subtree. Nodes take ids from a per-tree counter that only grows, and the browser
 * names nodes by those ids. Each change calls changed(), after which writeProps writes the whole
 * tree again together with the selected id. Selection and expansion come back from the browser as
 * custom events.
 */
#include "platform/web/TreeView.h"

#include "platform/web/Json.h"

#include <algorithm>
#include <functional>

namespace web {

void TreeNode::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  tree_->changed();
}

// Counts ancestors: a top-level node is 0, and a child of a top-level node is 1.
int TreeNode::level() const {
  int n = 0;
  for (TreeNode* p = parent_; p; p = p->parent_) ++n;
  return n;
}

int TreeNode::index() const {
  const auto& list = parent_ ? parent_->children_ : tree_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TreeNode::setExpanded(bool on) {
  if (on == expanded_) return;
  expanded_ = on;
  tree_->changed();
}

TreeView::TreeView(Control* parent, std::string name) : Control(parent, std::move(name)) {}

TreeView::~TreeView() = default;

TreeNode* TreeView::add(TreeNode* parent, std::string text) {
  // The counter is incremented first, so ids start at 1 and are never reused, even after remove or
  // clear; 0 is left free to mean no selection.
  auto node = std::unique_ptr<TreeNode>(new TreeNode(*this, parent, std::move(text), ++nextId_));
  TreeNode* raw = node.get();
  (parent ? parent->children_ : roots_).push_back(std::move(node));
  changed();
  return raw;
}

bool TreeView::contains(const TreeNode* node, const TreeNode* inside) const {
  for (const TreeNode* p = inside; p; p = p->parent_)
    if (p == node) return true;
  return false;
}

void TreeView::remove(TreeNode* node) {
  // A node of another tree is ignored.
  if (!node || &node->tree() != this) return;
  // The selection is cleared when it is the node itself or lies in its subtree, before the erase
  // frees those nodes, so selected_ never points at a freed node.
  if (selected_ && contains(node, selected_)) selected_ = nullptr;
  auto& list = node->parent_ ? node->parent_->children_ : roots_;
  list.erase(std::remove_if(list.begin(), list.end(), [node](const auto& p) { return p.get() == node; }), list.end());
  changed();
}

void TreeView::clear() {
  roots_.clear();
  selected_ = nullptr;
  changed();
}

std::vector<TreeNode*> TreeView::nodes() const {
  std::vector<TreeNode*> out;
  // A std::function is used so that the lambda can call itself; the walk is pre-order.
  std::function<void(const std::vector<std::unique_ptr<TreeNode>>&)> walk = [&](const auto& list) {
    for (const auto& n : list) {
      out.push_back(n.get());
      walk(n->children_);
    }
  };
  walk(roots_);
  return out;
}

int TreeView::count() const { return static_cast<int>(nodes().size()); }

// A linear search over a freshly built list of all nodes.
TreeNode* TreeView::findById(int id) const {
  for (TreeNode* n : nodes())
    if (n->id() == id) return n;
  return nullptr;
}

void TreeView::endUpdate() {
  if (updating_ > 0) --updating_;
  changed();
}

void TreeView::setSelected(TreeNode* node) {
  if (node && &node->tree() != this) return;
  if (node == selected_) return;
  selected_ = node;
  changed();
}

bool TreeView::acceptsEvent(std::string_view name, const EventArgs& args) const {
  auto n = args.integer("n");
  // n must lie between 1 and the last id handed out. A removed node's id still passes and is
  // handled in fireEvent; with nextId_ at 5, n = 7 is refused.
  return (name == "sel" || name == "exp" || name == "dbl") && n && *n > 0 && *n <= nextId_;
}

void TreeView::fireEvent(std::string_view name, const EventArgs& args) {
  TreeNode* node = findById(static_cast<int>(*args.integer("n")));
  if (!node) {
    changed();  // a node removed meanwhile: the browser gets the tree again
    return;
  }
  if (name == "exp") {
    // The expansion state is stored without changed(), since the browser already shows it.
    node->expanded_ = args.flag("e");
    return;
  }
  // Change fires only when the selection moves. A "dbl" on the already selected node fires
  // DblClick alone, while a "dbl" on another node fires Change and then DblClick.
  bool moved = node != selected_;
  selected_ = node;
  if (moved) Control::fire(EventType::Change);
  if (name == "dbl") Control::fire(EventType::DblClick);
}

void TreeView::writeNode(JsonWriter& w, const TreeNode& n) const {
  w.beginObject().field("n", n.id()).field("t", n.text());
  if (!n.children().empty()) {
    // Expanded is the default, so only a collapsed node writes "x"; a leaf writes neither "x" nor
    // "k".
    if (!n.expanded()) w.field("x", false);
    w.key("k").beginArray();
    for (const auto& c : n.children()) writeNode(w, *c);
    w.endArray();
  }
  w.endObject();
}

void TreeView::writeProps(JsonWriter& w) const {
  Control::writeProps(w);
  w.key("nodes").beginArray();
  for (const auto& n : roots_) writeNode(w, *n);
  w.endArray();
  w.field("sel", selected_ ? selected_->id() : 0);
}

}  // namespace web
