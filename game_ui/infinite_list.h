#pragma once
// A scrolling list of any number of texts drawn with a fixed pool of rows
// (the chronicle's messages and its round numbers): only the rows near the
// visible area exist, and rows that leave it while the list moves are
// re-labelled with the next entries and moved to the other end.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"

namespace ostrel {
class ObjectTemplate;
class Transform;
namespace ui {
class UILabel;
class UIPanel;
class UIScrollView;
class UISprite;
class UITable;
class UIWidget;
}  // namespace ui
}  // namespace ostrel

namespace MOSK::VARN {

class InfiniteListPopulator;

// One row: its label, an optional background that measures it, and the data index it shows.
class InfiniteItemBehavior : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::UILabel> label;
  ostrel::Ref<ostrel::ui::UISprite> backgroundSprite;
  ostrel::Ref<ostrel::ui::UIPanel> panel;
  ostrel::Ref<InfiniteListPopulator> listPopulator;
  int itemNumber = 0;
  int itemDataIndex = 0;
  bool isVisible = true;

  ostrel::ui::UIWidget* MeasuringWidget() const;
  float Height() const;
  void OnUpdate();
  // Bound to the row's button: the list's OnRoundClicked with the round it shows.
  void OnRoundButtonClicked();

 protected:
  void Start() override;
};

// A section-header row (no list binds one; its template may).
class InfiniteSectionBehavior : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::UILabel> label;
  ostrel::Ref<ostrel::ui::UIPanel> panel;
  ostrel::Ref<InfiniteListPopulator> listPopulator;
  int itemNumber = 0;
  int itemDataIndex = 0;
  bool isVisible = true;

  bool verifyVisibility() const;

 protected:
  void Start() override;
  void Update() override;

 private:
  ostrel::Ref<ostrel::Component> thisCollider;
};

class InfiniteListPopulator : public ostrel::Behaviour {
 public:
  static constexpr int kDataCapacity = 512;

  // The row template; its root carries an InfiniteItemBehavior.
  std::shared_ptr<ostrel::ObjectTemplate> itemPrefab;
  ostrel::Ref<ostrel::ui::UITable> table;
  ostrel::Ref<ostrel::ui::UIScrollView> draggablePanel;
  ostrel::Ref<ostrel::Transform> itemHighlight;
  int poolSize = 10;
  std::vector<ostrel::Ref<ostrel::Transform>> itemsPool;
  int startIndex = 0;
  std::map<int, int> dataTracker;
  std::vector<std::string> dataList;
  ostrel::Event<int> RoundClicked;

  void LoadMessages(const std::vector<std::string>* messages);
  void LoadRoundIndices(int roundCount, int roundSelected);
  void OnRoundClicked(int round);
  void HighlightItem(ostrel::Transform* row);
  ostrel::Transform* GetItemFromPool(int i);
  // Stops the loads it started (on the application object too) and the list's motion.
  void Close();

  void OnItemIsVisible(int itemNumber);
  void OnItemIsInvisible(int itemNumber);
  // The row showing a data index, or null.
  InfiniteItemBehavior* RowOfDataIndex(int dataIndex) const;
  // Loads started and not yet finished.
  int PendingLoads() const;

 protected:
  void Awake() override { dataList.reserve(kDataCapacity); }
  void Update() override;

 private:
  void RefreshPool();
  void ParkHighlight();
  void Fill(std::vector<std::string> entries, int start);
  void InitListItemWithIndex(ostrel::Transform* row, int dataIndex);
  void PrepareListItemWithIndex(ostrel::Transform* row, int newIndex, int oldIndex);
  ostrel::Routine CoroutineLoadMessages(std::vector<std::string> messages);
  ostrel::Routine CoroutineLoadRounds(int roundCount, int roundSelected);
  void StartLoad(ostrel::Routine routine);

  struct Load {
    ostrel::Ref<ostrel::Behaviour> host;
    ostrel::Coroutine handle;
  };
  std::vector<Load> _loads;
};

}  // namespace MOSK::VARN
