#pragma once
// A tree of nodes with texts, each able to carry data of the screen's own (a record of ids).
#include "platform/web/Control.h"

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace web {

class TreeView;

class TreeNode {
public:
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  TreeNode* parent() const { return parent_; }
  const std::vector<std::unique_ptr<TreeNode>>& children() const { return children_; }
  int level() const;  // 0 for a top-level node
  // The node's position among its parent's children.
  int index() const;
  bool expanded() const { return expanded_; }
  void setExpanded(bool on);
  TreeView& tree() const { return *tree_; }
  int id() const { return id_; }

  // The screen's data (any copyable value); dataAs<T>() is nullptr when it holds no T.
  std::any data;
  template <class T>
  T* dataAs() { return std::any_cast<T>(&data); }

private:
  friend class TreeView;
  TreeNode(TreeView& tree, TreeNode* parent, std::string text, int id)
      : tree_(&tree), parent_(parent), text_(std::move(text)), id_(id) {}
  TreeView* tree_;
  TreeNode* parent_;
  std::vector<std::unique_ptr<TreeNode>> children_;
  std::string text_;
  int id_;
  bool expanded_ = true;
};

class TreeView : public Control {
public:
  explicit TreeView(Control* parent, std::string name = {});
  ~TreeView() override;
  const char* kind() const override { return "tree"; }

  // A node added as the last child of `parent` (nullptr: a top-level node).
  TreeNode* add(TreeNode* parent, std::string text);
  void remove(TreeNode* node);
  void clear();
  // Every node in tree order: each node followed by its children.
  std::vector<TreeNode*> nodes() const;
  int count() const;
  const std::vector<std::unique_ptr<TreeNode>>& roots() const { return roots_; }
  TreeNode* findById(int id) const;
  // Changes between beginUpdate and endUpdate reach the browser together (as all changes of one
  // action do); the pair is kept for screens that bracket a long fill.
  void beginUpdate() { ++updating_; }
  void endUpdate();

  TreeNode* selected() const { return selected_; }
  void setSelected(TreeNode* node);
  // Runs after the user selected another node.
  using Control::onChange;

  // "sel" (n: node id), "exp" (n, e: expanded), "dbl" (n).
  bool acceptsEvent(std::string_view name, const EventArgs& args) const override;
  void fireEvent(std::string_view name, const EventArgs& args) override;

protected:
  void writeProps(JsonWriter& w) const override;

private:
  friend class TreeNode;
  void writeNode(JsonWriter& w, const TreeNode& n) const;
  bool contains(const TreeNode* node, const TreeNode* inside) const;
  std::vector<std::unique_ptr<TreeNode>> roots_;
  TreeNode* selected_ = nullptr;
  int nextId_ = 0;
  int updating_ = 0;
};

}  // namespace web
