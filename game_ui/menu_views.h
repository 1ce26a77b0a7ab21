/*
 * Carries a card from the pool into a list, through presses and selection, and back to the pool.
 * CreateNewView spawns a card, hooks its ViewClicked event and places it in Items; a press then
 * comes back through OnMiniViewClicked, where the derived manager applies a gate before selecting.
 * RemoveView takes the card out of Items and unhooks it at once, though the object may return to
 * the pool later. Selection is held as a card reference, and its index is worked out from Items on
 * each query.
 */
#pragma once
// Pooled lists of selectable cards. A mini view is a card that shows one
// model and reports presses; a menu view manager keeps its cards in order
// under a grid, takes them from a pool at (1000, 0, 0) out of sight, gives
// removed ones back after their hide routine, and remembers the selection.
//
// MiniViewBase<> is the untyped base every card shares; MiniViewBase<T> binds
// a model of type T.

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/prefab_pool.h"
#include "game_ui/game_view_button.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/quaternion.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::VARN {

// Whether the interrupt popup shows (the card gates ask it).
bool IsInterruptPopupShowing();

// Only declared here, with void as the default argument, so MiniViewBase<> names the untyped
// specialization below and one list can hold cards of different model types.
template <class T = void>
class MiniViewBase;

template <>
class MiniViewBase<void> : public ostrel::Behaviour {
 public:
  using ViewClickedDelegate = std::function<void(MiniViewBase<void>* miniView)>;

  ostrel::Event<MiniViewBase<void>*> ViewClicked;

  // Raises ViewClicked; the card's button calls it.
  virtual void OnMiniViewButtonClicked() { ViewClicked.Invoke(this); }
  // Shows or hides the card: the base switches the object in its first step.
  virtual ostrel::Routine CoroutineTweenVisibility(bool isVisible) {
    gameObject()->SetActive(isVisible);
    co_return;
  }

 protected:
  void OnDestroy() override { ViewClicked.Clear(); }
};

template <class T>
class MiniViewBase : public MiniViewBase<void> {
 public:
  static inline const ostrel::Color kSelectedTint = ostrel::Color(1, 1, 1, 1);
  static inline const ostrel::Color kUnselectedTint = ostrel::Color(0.5f, 0.5f, 0.5f, 1);

  ostrel::Ref<ostrel::GameObject> Image;

  virtual bool IsSelected() const { return _isSelected; }
  // The widget is looked up on first use and then kept. On a card without one, the flag is still
  // stored and just the tint is skipped.
  virtual void SetIsSelected(bool selected) {
    _isSelected = selected;
    if (!_widget) _widget = GetComponent<ostrel::ui::UIWidget>();
    if (_widget) _widget->SetColor(selected ? kSelectedTint : kUnselectedTint);
  }
  virtual void Refresh() { LoadModel(); }

  // The card keeps a plain pointer and does not own the model, so whoever calls SetModel must keep
  // it alive while the card uses it.
  T* Model() const { return _model; }
  // A new model is stored and loaded; the same one again is only refreshed.
  void SetModel(T* model) {
    // _hasModel tells "nothing set yet" from "set to null". On a fresh card SetModel(nullptr)
    // equals the stored pointer but still reaches LoadModel, so an override has to cope with a
    // null model.
    if (!_hasModel || model != _model) {
      _model = model;
      _hasModel = true;
      LoadModel();
      return;
    }
    Refresh();
  }

 protected:
  virtual void LoadModel() = 0;
  void OnDestroy() override {
    _model = nullptr;
    _hasModel = false;
    MiniViewBase<void>::OnDestroy();
  }

  T* _model = nullptr;
  bool _hasModel = false;
  ostrel::Ref<ostrel::ui::UIWidget> _widget;
  bool _isSelected = false;
};

template <class T>
class MenuViewManager : public ostrel::Behaviour {
 public:
  // This is the space reserved up front, not a limit: Items can grow past 32.
  static constexpr int kItemsCapacity = 32;
  static inline const ostrel::Vector3 kOutOfSight = ostrel::Vector3(1000, 0, 0);

  ostrel::Event<bool> VisibilityChanged;
  ostrel::Ref<GameViewButton> _buttonUnselect;
  ostrel::Ref<ostrel::ui::UIGrid> _grid;
  ostrel::Ref<Common::PrefabPool> _prefabPool;
  std::vector<ostrel::Ref<MiniViewBase<>>> Items;

  void Show() {
    if (gameObject()->activeInHierarchy()) return;
    gameObject()->SetActive(true);
    VisibilityChanged.Invoke(true);
  }
  void Hide() {
    if (!gameObject()->activeInHierarchy()) return;
    gameObject()->SetActive(false);
    VisibilityChanged.Invoke(false);
  }
  void ToggleVisibility() {
    if (IsVisible())
      Hide();
    else
      Show();
  }
  bool IsVisible() const { return gameObject()->activeInHierarchy(); }

  // Selects from code without asking CanClickMiniView. An uninitialized manager, an index outside
  // the list or an empty reference gives false and leaves the selection as it was.
  bool SelectIndex(int index) {
    if (!_isInitialized || index < 0 || index >= static_cast<int>(Items.size()) || !Items[static_cast<size_t>(index)])
      return false;
    SelectMiniView(Items[static_cast<size_t>(index)].get());
    return true;
  }

  // Works from the front until nothing is left. Empty references are erased here, and RemoveView
  // erases the live ones, so each pass shortens the list. On an active manager the cards may still
  // be running their hide routines when this returns.
  void Clear() {
    while (!Items.empty()) {
      ostrel::Ref<MiniViewBase<>> first = Items.front();
      if (!first) {
        Items.erase(Items.begin());
        continue;
      }
      RemoveView(first.get());
    }
  }

  virtual bool ViewsStartActive() const { return true; }
  virtual void Unselect() { _selectedMiniView.Reset(); }
  MiniViewBase<>* SelectedMiniView() const { return _selectedMiniView.get(); }

  MiniViewBase<T>* CreateNewView() { return CreateNewView(-1); }
  // A negative index or one at or past the end appends. With three cards, 0 puts the new card
  // first and 3 adds it last. The result is null when the grid, the pool, the spawned object or
  // its typed view is missing.
  MiniViewBase<T>* CreateNewView(int index) {
    // A card may be asked for before Awake has run, and the grid is looked up in Initialize.
    if (!_isInitialized) Initialize();
    if (!_grid || !_prefabPool) return nullptr;
    ostrel::GameObject* go = _prefabPool->Spawn(kOutOfSight, ostrel::Quaternion::identity);
    if (go == nullptr) return nullptr;
    go->SetActive(ViewsStartActive());
    auto* view = go->GetComponent<MiniViewBase<T>>();
    if (view == nullptr) return nullptr;
    // Pooled cards come back for reuse, so an older hook from this manager is dropped first;
    // otherwise one press would be handled twice.
    Unhook(view);
    const int id = view->ViewClicked.Add([this](MiniViewBase<>* pressed) { OnMiniViewClicked(pressed); });
    _hooks.push_back({ostrel::Ref<MiniViewBase<>>(view), id});
    go->transform()->SetParent(_grid->transform(), true);
    if (index < 0 || index >= static_cast<int>(Items.size())) {
      Items.emplace_back(view);
    } else {
      // The sibling index gets the same number as the list position, so the order under the grid
      // follows Items.
      go->transform()->SetSiblingIndex(index);
      Items.insert(Items.begin() + index, ostrel::Ref<MiniViewBase<>>(view));
    }
    go->transform()->SetLocalScale(ostrel::Vector3(1, 1, 1));
    return view;
  }

  // The card leaves the list and loses its hook before it hides, so presses during the hide
  // routine no longer reach this manager. An inactive manager skips the routine and returns the
  // card straight away.
  void RemoveView(MiniViewBase<>* view) {
    if (view == nullptr) return;
    Items.erase(std::remove(Items.begin(), Items.end(), ostrel::Ref<MiniViewBase<>>(view)), Items.end());
    Unhook(view);
    if (gameObject()->activeInHierarchy())
      StartCoroutine(CoroutineRemoveView(ostrel::Ref<MiniViewBase<>>(view)));
    else
      ReturnView(view);
  }

  int IndexOf(const MiniViewBase<>* miniView) const {
    for (size_t i = 0; i < Items.size(); ++i)
      if (Items[i].get() == miniView) return static_cast<int>(i);
    return -1;
  }

 protected:
  void Awake() override { Initialize(); }
  void OnDestroy() override { Shutdown(); }

  virtual void Initialize() {
    // Awake and the first CreateNewView can both arrive here, and the second call must not hook
    // the unselect button again.
    if (_isInitialized) return;
    if (!_grid) _grid = GetComponentInChildren<ostrel::ui::UIGrid>(true);
    if (_buttonUnselect) {
      if (_unselectHook != 0) _buttonUnselect->Clicked.Remove(_unselectHook);
      _unselectHook = _buttonUnselect->Clicked.Add([this](GameViewButton* b) { OnUnselectButtonClicked(b); });
    }
    Items.reserve(kItemsCapacity);
    _isInitialized = true;
  }
  virtual void Shutdown() {
    if (_buttonUnselect && _unselectHook != 0) _buttonUnselect->Clicked.Remove(_unselectHook);
    _unselectHook = 0;
    Clear();
    Items.clear();
    _selectedMiniView.Reset();
  }
  virtual void OnMiniViewClicked(MiniViewBase<>*) {}
  virtual void SelectMiniView(MiniViewBase<>* miniView) { _selectedMiniView = miniView; }
  virtual void OnUnselectButtonClicked(GameViewButton*) {}

  void SignalVisibilityChanged(bool isVisible) { VisibilityChanged.Invoke(isVisible); }

  // The reference is taken by value so the routine holds its own copy while suspended. It is
  // tested again after the wait because the card may have been destroyed meanwhile.
  ostrel::Routine CoroutineRemoveView(ostrel::Ref<MiniViewBase<>> view) {
    if (view) {
      ostrel::Routine hide = view->CoroutineTweenVisibility(false);
      co_await std::move(hide);
    }
    if (view) ReturnView(view.get());
  }

  ostrel::Ref<MiniViewBase<>> _selectedMiniView;
  bool _isInitialized = false;

 private:
  void ReturnView(MiniViewBase<>* view) {
    if (!_grid) return;
    // The card is detached before Reposition, so the grid lays out its remaining children.
    view->transform()->SetParent(nullptr, true);
    if (_prefabPool) _prefabPool->Return(view->gameObject());
    _grid->Reposition();
  }
  void Unhook(MiniViewBase<>* view) {
    // Erasing moves the later hooks down, so the loop continues from the iterator that erase
    // returns and steps forward just when nothing was removed.
    for (auto it = _hooks.begin(); it != _hooks.end();) {
      if (it->view.get() == view) {
        view->ViewClicked.Remove(it->id);
        it = _hooks.erase(it);
      } else {
        ++it;
      }
    }
  }
  struct Hook {
    ostrel::Ref<MiniViewBase<>> view;
    int id;
  };
  std::vector<Hook> _hooks;
  int _unselectHook = 0;
};

template <class T>
class VARN_MenuViewManager : public MenuViewManager<T> {
 public:
  // The cast gives null for an empty reference or a card of another model type, and such entries
  // are skipped.
  void Refresh() {
    for (const auto& item : this->Items)
      if (auto* view = dynamic_cast<MiniViewBase<T>*>(item.get())) view->Refresh();
  }
  // The selected card is searched for in Items at the time of the call. After RemoveView the
  // result is -1 even while _selectedMiniView still refers to the card that is hiding.
  int GetSelectedIndex() const {
    auto* selected = dynamic_cast<MiniViewBase<T>*>(this->_selectedMiniView.get());
    return selected != nullptr ? this->IndexOf(selected) : -1;
  }
  T* GetSelectedModel() const {
    const int index = GetSelectedIndex();
    if (index < 0) return nullptr;
    auto* view = dynamic_cast<MiniViewBase<T>*>(this->Items[static_cast<size_t>(index)].get());
    return view != nullptr ? view->Model() : nullptr;
  }
  bool IsConfirmationDialogOpen() const { return IsInterruptPopupShowing(); }

 protected:
  // The gate applies to presses alone. Selection is stored before the base handler runs, so code
  // called from there already sees the new selection.
  void OnMiniViewClicked(MiniViewBase<>* miniView) override {
    if (!CanClickMiniView(miniView)) return;
    this->SelectMiniView(miniView);
    MenuViewManager<T>::OnMiniViewClicked(miniView);
  }
  virtual bool CanClickMiniView(MiniViewBase<>*) { return true; }
};

}  // namespace MOSK::VARN
