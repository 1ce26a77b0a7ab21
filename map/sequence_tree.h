/*
 * Stores sequences as paths through a tree, one element per level, so sequences with a common
 * start share nodes. Walk follows a path down from the root, which stands for no element, and both
 * lookups rest on it, while AddSequence creates the nodes that are missing.
 */
#pragma once
// Choice sequences known to fail in a backtracking search. Adding a sequence
// drops its stored continuations, so each branch keeps its shortest failure.

#include <memory>
#include <vector>

namespace MOSK::VARN::Builders {

template <class T>
class SequenceTreeNode {
 public:
  T Data{};
  std::vector<std::unique_ptr<SequenceTreeNode<T>>> Children;

  SequenceTreeNode() = default;
  explicit SequenceTreeNode(const T& data) : Data(data) {}

  SequenceTreeNode* GetChild(const T& data) const {
    for (const auto& child : Children)
      if (child->Data == data) return child.get();
    return nullptr;
  }
  // Counts descendants but not the node itself, so an empty tree gives 0, and storing {1, 2} and
  // {1, 3} gives 3.
  int Count() const {
    int n = 0;
    for (const auto& child : Children) n += 1 + child->Count();
    return n;
  }
};

template <class T>
class SequenceTree {
 public:
  void Clear() { _root.Children.clear(); }
  int Count() const { return _root.Count(); }

  bool DoesSequenceExist(const std::vector<T>& path) const {
    // Walk returns the root for an empty path, which would otherwise count as found.
    if (path.empty()) return false;
    return Walk(path) != nullptr;
  }
  bool WouldSequenceExist(const std::vector<T>& path, const T& item) const {
    const SequenceTreeNode<T>* node = Walk(path);
    return node != nullptr && node->GetChild(item) != nullptr;
  }
  void AddSequence(const std::vector<T>& path) {
    SequenceTreeNode<T>* node = &_root;
    for (const T& element : path) {
      SequenceTreeNode<T>* child = node->GetChild(element);
      if (child == nullptr) {
        node->Children.push_back(std::make_unique<SequenceTreeNode<T>>(element));
        child = node->Children.back().get();
      }
      node = child;
    }
    // After {1, 2, 3} is stored, adding {1, 2} ends at node 2 and drops 3. An empty path ends at
    // the root and drops everything.
    node->Children.clear();
  }

 private:
  const SequenceTreeNode<T>* Walk(const std::vector<T>& path) const {
    const SequenceTreeNode<T>* node = &_root;
    for (const T& element : path) {
      node = node->GetChild(element);
      if (node == nullptr) return nullptr;
    }
    return node;
  }
  SequenceTreeNode<T> _root;
};

}  // namespace MOSK::VARN::Builders
