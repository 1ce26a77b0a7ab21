/*
 * Shows a long list of texts through a small pool of reusable rows. A load rebuilds the pool,
 * binds a window of entries to it and, one frame later, lays out and scrolls the list. From then
 * on Update polls the rows while the list has momentum, and a row that leaves the view makes the
 * list move rows from the far end to the other and give them new entries. dataTracker ties this
 * together by mapping a data index to the pool number of the row showing it, and the order of the
 * table's children must match the order of the data.
 */
#include "game_ui/infinite_list.h"

#include <algorithm>
#include <utility>

#include "content/globals.h"
#include "foundation/mosktools.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/physics.h"
#include "platform/widgets/spring_panel.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_tools.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {

using ostrel::Transform;
using ostrel::Vector3;

// --- Rows -------------------------------------------------------------------------------------------

ostrel::ui::UIWidget* InfiniteItemBehavior::MeasuringWidget() const {
  // The background is preferred over the label as the row's measure. The result is null when a row
  // has neither, so callers have to check.
  if (backgroundSprite) return backgroundSprite.get();
  return label.get();
}

float InfiniteItemBehavior::Height() const {
  const ostrel::ui::UIWidget* w = MeasuringWidget();
  return w != nullptr ? static_cast<float>(w->height()) : 0.0f;
}

// Records the starting visibility, so that OnUpdate reports changes from here on and not the first
// state.
void InfiniteItemBehavior::Start() {
  transform()->SetLocalScale(Vector3::one);
  const ostrel::ui::UIWidget* w = MeasuringWidget();
  isVisible = panel && w != nullptr && panel->IsVisible(w);
}

// Called by the list's Update for its active rows. A change that happens while the list is still
// is not recorded either, so it is reported in the first frame that has momentum again.
void InfiniteItemBehavior::OnUpdate() {
  if (!listPopulator || !listPopulator->draggablePanel) return;
  // A still list recycles nothing.
  if (listPopulator->draggablePanel->currentMomentum().y == 0.0f) return;
  const ostrel::ui::UIWidget* w = MeasuringWidget();
  const bool v = panel && w != nullptr && panel->IsVisible(w);
  if (v == isVisible) return;
  // Stored before the list is told, because the call below may rebind rows.
  isVisible = v;
  if (v)
    listPopulator->OnItemIsVisible(itemNumber);
  else
    listPopulator->OnItemIsInvisible(itemNumber);
}

void InfiniteItemBehavior::OnRoundButtonClicked() {
  // Data indices count from 0 and rounds from 1: the row with index 4 reports round 5.
  if (listPopulator) listPopulator->OnRoundClicked(itemDataIndex + 1);
}

bool InfiniteSectionBehavior::verifyVisibility() const { return panel && label && panel->IsVisible(label.get()); }

void InfiniteSectionBehavior::Start() {
  thisCollider = GetComponent<ostrel::BoxCollider>();
  transform()->SetLocalScale(Vector3::one);
}

// Works like the rows' visibility check, but measures the label and switches the collider along
// with it, so a header out of view takes no pointer hits. The list hears of it only when the
// header disappears.
void InfiniteSectionBehavior::Update() {
  if (!listPopulator || !listPopulator->draggablePanel) return;
  if (listPopulator->draggablePanel->currentMomentum().y == 0.0f) return;
  const bool v = verifyVisibility();
  if (v == isVisible) return;
  isVisible = v;
  if (auto* collider = dynamic_cast<ostrel::Behaviour*>(thisCollider.get())) collider->SetEnabled(v);
  if (!v) listPopulator->OnItemIsInvisible(itemNumber);
}

// --- The list ---------------------------------------------------------------------------------------

void InfiniteListPopulator::StartLoad(ostrel::Routine routine) {
  // On the application object, so a load runs on while the list's own object is hidden.
  ostrel::Behaviour* host = PersistentGameObject::IsInitialized()
                                ? static_cast<ostrel::Behaviour*>(PersistentGameObject::Instance())
                                : static_cast<ostrel::Behaviour*>(this);
  // A hidden host runs no coroutines, so the request is dropped here and not kept for later.
  if (!host->gameObject()->activeInHierarchy()) return;
  ostrel::Coroutine handle = host->StartCoroutine(std::move(routine));
  // Forgets loads that have finished or whose host is gone, so the list does not grow with each
  // load.
  _loads.erase(std::remove_if(_loads.begin(), _loads.end(), [](const Load& l) { return !l.host || l.handle.isDone(); }),
               _loads.end());
  // A routine can finish during the start itself. Unfinished ones are kept with their host,
  // because Close must stop them on the object they run on.
  if (!handle.isDone()) _loads.push_back({host, handle});
}

int InfiniteListPopulator::PendingLoads() const {
  int n = 0;
  for (const Load& l : _loads) n += l.host && !l.handle.isDone() ? 1 : 0;
  return n;
}

void InfiniteListPopulator::LoadMessages(const std::vector<std::string>* messages) {
  if (messages == nullptr) return;
  // The routine takes the messages by value, so the caller may change or free its vector while the
  // load waits.
  StartLoad(CoroutineLoadMessages(*messages));
}

void InfiniteListPopulator::LoadRoundIndices(int roundCount, int roundSelected) {
  // Without a round nothing is loaded and the rows stay as they are.
  if (roundCount <= 0) return;
  StartLoad(CoroutineLoadRounds(roundCount, roundSelected));
}

// Binds entries from start onward until the entries or the pool run out: 30 entries with start 20
// and 10 rows put entries 20 to 29 on rows 0 to 9. RefreshPool must come first, since it leaves
// all rows inactive and spare rows have to stay that way. The start must not be negative.
void InfiniteListPopulator::Fill(std::vector<std::string> entries, int start) {
  dataTracker.clear();
  dataList = std::move(entries);
  startIndex = start;
  const int count = static_cast<int>(dataList.size());
  for (int i = 0; startIndex + i < count; ++i) {
    Transform* row = GetItemFromPool(i);
    if (row == nullptr) break;
    InitListItemWithIndex(row, startIndex + i);
  }
}

ostrel::Routine InfiniteListPopulator::CoroutineLoadMessages(std::vector<std::string> messages) {
  // The routine may run on the application object and so outlive the list. This reference is
  // checked after the wait, before a member is touched.
  ostrel::Ref<InfiniteListPopulator> self(this);
  if (draggablePanel) draggablePanel->SetCurrentMomentum(Vector3::zero);
  RefreshPool();
  // Counted before the vector is moved away.
  const int count = static_cast<int>(messages.size());
  Fill(std::move(messages), std::max(0, count - poolSize));
  // The rows were just created and filled, so the table is laid out a frame later.
  co_await ostrel::NextFrame{};
  if (!self) co_return;
  if (table) table->Reposition();
  // The newest message at the bottom.
  if (draggablePanel) draggablePanel->SetDragAmount(0.0f, 1.0f, false);
}

ostrel::Routine InfiniteListPopulator::CoroutineLoadRounds(int roundCount, int roundSelected) {
  ostrel::Ref<InfiniteListPopulator> self(this);
  ParkHighlight();
  if (draggablePanel) draggablePanel->SetCurrentMomentum(Vector3::zero);
  RefreshPool();
  std::vector<std::string> rounds;
  rounds.reserve(static_cast<size_t>(roundCount));
  // Entry r - 1 holds the numeral of round r, which is why the rest of the class converts between
  // the two by one.
  for (int r = 1; r <= roundCount; ++r) rounds.push_back(Common::MOSKTools::GetNumeralString(r));
  // A selected round beyond the newest rows starts the window early enough to give it a row.
  const int start = std::min(std::max(0, roundCount - poolSize), std::max(0, roundSelected - 1));
  // With 30 rounds and 10 rows the newest window starts at 20. Selecting round 25 keeps 20, since
  // 24 is larger; selecting round 5 moves the start to 4; a selection of 0 gives 0.
  Fill(std::move(rounds), start);
  co_await ostrel::NextFrame{};
  if (!self) co_return;
  if (table) table->Reposition();
  // A selection of 0 looks up index -1, finds no row and leaves the highlight hidden.
  if (InfiniteItemBehavior* row = RowOfDataIndex(roundSelected - 1)) HighlightItem(row->transform());
  if (draggablePanel) draggablePanel->ResetPosition();
}

// Takes the highlight off its row and hides it under the list's own object. While it is a child of
// a row it would be destroyed along with that row.
void InfiniteListPopulator::ParkHighlight() {
  if (!itemHighlight) return;
  itemHighlight->SetParent(transform(), false);
  itemHighlight->gameObject()->SetActive(false);
}

void InfiniteListPopulator::RefreshPool() {
  ParkHighlight();
  // Destroyed immediately, so that the old rows are out of the table before new ones join it;
  // recycling relies on the first and last child.
  for (auto& row : itemsPool)
    if (row) ostrel::Object::DestroyImmediate(row->gameObject());
  itemsPool.clear();
  // Without a template or table the pool stays empty, and Fill then binds nothing.
  if (!itemPrefab || !table) return;
  for (int i = 0; i < poolSize; ++i) {
    ostrel::GameObject* go = ostrel::Instantiate(*itemPrefab, table->transform());
    if (go == nullptr) break;
    go->SetActive(false);
    // The pool number is fixed for the row's life, whereas its data index and place in the table
    // change as it is recycled.
    if (auto* item = go->GetComponent<InfiniteItemBehavior>()) item->itemNumber = i;
    go->transform()->SetLocalPosition(Vector3::zero);
    go->transform()->SetLocalScale(Vector3::one);
    itemsPool.emplace_back(go->transform());
  }
}

// Hands out the row with this pool number and activates it, or returns null when the number is out
// of range or the row is gone.
Transform* InfiniteListPopulator::GetItemFromPool(int i) {
  if (i < 0 || i >= poolSize || i >= static_cast<int>(itemsPool.size()) || !itemsPool[static_cast<size_t>(i)])
    return nullptr;
  Transform* row = itemsPool[static_cast<size_t>(i)].get();
  row->gameObject()->SetActive(true);
  return row;
}

void InfiniteListPopulator::InitListItemWithIndex(Transform* row, int dataIndex) {
  auto* item = row->GetComponent<InfiniteItemBehavior>();
  if (item == nullptr) return;
  item->listPopulator = this;
  item->itemDataIndex = dataIndex;
  item->panel = draggablePanel ? draggablePanel->panel() : nullptr;
  if (item->label) item->label->SetText(dataList[static_cast<size_t>(dataIndex)]);
  dataTracker[dataIndex] = item->itemNumber;
}

// Rebinds a row from oldIndex to newIndex and moves it to the matching end of the table. The old
// index must be tracked, which the callers check first.
void InfiniteListPopulator::PrepareListItemWithIndex(Transform* row, int newIndex, int oldIndex) {
  auto* item = row->GetComponent<InfiniteItemBehavior>();
  if (item == nullptr || !table) return;
  item->itemDataIndex = newIndex;
  if (item->label) item->label->SetText(dataList[static_cast<size_t>(newIndex)]);
  // The pool number is carried over before the old entry is erased, so lookups keep finding the
  // same row under its new index.
  dataTracker[newIndex] = dataTracker[oldIndex];
  dataTracker.erase(oldIndex);
  const float p = static_cast<float>(static_cast<int>(table->padding.y));
  Transform* t = table->transform();
  // A smaller index goes above the first child. For a row of height 40 hanging from its top edge
  // (centre -20, extent 20) and a padding of 2, the offset is 20 + 20 + 4 = 44 upward; the branch
  // below gives 44 downward.
  if (newIndex < oldIndex) {
    const ostrel::Bounds b = ostrel::ui::UITools::CalculateRelativeWidgetBounds(row);
    Transform* first = t->childCount() > 0 ? t->GetChild(0) : nullptr;
    if (first != nullptr)
      row->SetLocalPosition(first->localPosition() + Vector3(0, b.extents.y - b.center.y + 2 * p, 0));
    row->SetAsFirstSibling();
  } else {
    const int last = std::min(poolSize, t->childCount()) - 1;
    Transform* end = last >= 0 ? t->GetChild(last) : nullptr;
    if (end != nullptr) {
      const ostrel::Bounds b = ostrel::ui::UITools::CalculateRelativeWidgetBounds(end);
      row->SetLocalPosition(end->localPosition() + Vector3(0, b.center.y - b.extents.y - 2 * p, 0));
    }
    // Keeps child order equal to data order. OnItemIsInvisible depends on it when it picks the
    // first or last child without checking its index.
    row->SetAsLastSibling();
  }
}

// Null when no row currently shows this entry, which is normal for entries outside the window.
InfiniteItemBehavior* InfiniteListPopulator::RowOfDataIndex(int dataIndex) const {
  auto it = dataTracker.find(dataIndex);
  if (it == dataTracker.end() || it->second < 0 || it->second >= static_cast<int>(itemsPool.size())) return nullptr;
  const auto& row = itemsPool[static_cast<size_t>(it->second)];
  return row ? row->GetComponent<InfiniteItemBehavior>() : nullptr;
}

void InfiniteListPopulator::OnRoundClicked(int round) {
  // Listeners run before the row is looked up, so rows they have rebound are found in their new
  // state.
  RoundClicked.Invoke(round);
  if (InfiniteItemBehavior* row = RowOfDataIndex(round - 1)) HighlightItem(row->transform());
}

void InfiniteListPopulator::HighlightItem(Transform* row) {
  if (!itemHighlight || row == nullptr) return;
  itemHighlight->gameObject()->SetActive(true);
  itemHighlight->SetParent(row, false);
  itemHighlight->SetLocalPosition(Vector3::zero);
  itemHighlight->SetLocalScale(Vector3::one);
  // All active rows are tinted back first and the chosen one after them; it is among those rows,
  // so the reverse order would wipe its colour.
  if (table)
    for (Transform* child : table->transform()->children())
      if (child->gameObject()->activeSelf())
        for (ostrel::ui::UILabel* l : child->gameObject()->GetComponentsInChildren<ostrel::ui::UILabel>())
          l->SetColor(Globals::BeigeTint);
  for (ostrel::ui::UILabel* l : row->gameObject()->GetComponentsInChildren<ostrel::ui::UILabel>())
    l->SetColor(Globals::GoldenHighlight);
}

void InfiniteListPopulator::Close() {
  StopAllCoroutines();
  // StopAllCoroutines reaches the routines on this object alone, so loads running on the
  // application object are stopped through their own host.
  for (Load& l : _loads)
    if (l.host && !l.handle.isDone()) l.host->StopCoroutine(l.handle);
  _loads.clear();
  // Ends the scrolling, and with it the rows' recycling; the spring is removed so that it cannot
  // move the list again.
  if (draggablePanel) draggablePanel->SetCurrentMomentum(Vector3::zero);
  if (auto* spring = GetComponent<ostrel::ui::SpringPanel>()) ostrel::Object::Destroy(spring);
}

void InfiniteListPopulator::Update() {
  for (auto& row : itemsPool)
    if (row && row->gameObject()->activeInHierarchy())
      if (auto* item = row->GetComponent<InfiniteItemBehavior>()) item->OnUpdate();
}

void InfiniteListPopulator::OnItemIsVisible(int itemNumber) {
  if (itemNumber < 0 || itemNumber >= static_cast<int>(itemsPool.size()) || !itemsPool[static_cast<size_t>(itemNumber)])
    return;
  // The label may have received a new text while it was out of view, so its collider is fitted
  // again.
  if (auto* item = itemsPool[static_cast<size_t>(itemNumber)]->GetComponent<InfiniteItemBehavior>())
    if (item->label) item->label->ResizeCollider();
}

void InfiniteListPopulator::OnItemIsInvisible(int itemNumber) {
  const int count = static_cast<int>(dataList.size());
  // When the pool covers all entries, each already has its row and nothing needs to move.
  if (count <= poolSize || !table) return;
  if (itemNumber < 0 || itemNumber >= static_cast<int>(itemsPool.size()) || !itemsPool[static_cast<size_t>(itemNumber)])
    return;
  auto* item = itemsPool[static_cast<size_t>(itemNumber)]->GetComponent<InfiniteItemBehavior>();
  if (item == nullptr) return;
  const int d = item->itemDataIndex;
  const int p = poolSize;
  // A row that has left the view cannot tell on which side it left, so the neighbours are asked:
  // the next entry in view means it left at the top, the previous one that it left at the bottom.
  const auto visibleRow = [this](int index) {
    InfiniteItemBehavior* r = RowOfDataIndex(index);
    const ostrel::ui::UIWidget* w = r != nullptr ? r->MeasuringWidget() : nullptr;
    return r != nullptr && r->panel && w != nullptr && r->panel->IsVisible(w);
  };
  Transform* t = table->transform();
  // With 30 entries, 10 rows showing 0 to 9, and entry 2 leaving, indices -8 to 1 are tried; 0 and
  // 1 are tracked and become 10 and 11. The row that left stays as a spare. The count check stops
  // this at the last entry.
  if (visibleRow(d + 1)) {
    // The list moved up: the rows above went out of view and go to the end.
    for (int o = d - p; o <= d - 1; ++o)
      if (dataTracker.count(o) && o + p < count && t->childCount() > 0) PrepareListItemWithIndex(t->GetChild(0), o + p, o);
    if (draggablePanel) draggablePanel->InvalidateBounds();
  } else if (visibleRow(d - 1)) {
    // The list moved down: the rows below go to the front.
    for (int o = d + p; o >= d + 1; --o)
      if (dataTracker.count(o) && o - p >= 0 && t->childCount() > 0)
        PrepareListItemWithIndex(t->GetChild(t->childCount() - 1), o - p, o);
    // The mirrored case: with rows on 10 to 19 and entry 17 leaving at the bottom, 19 and 18
    // become 9 and 8, highest first so that each is the last child in its turn. The rows have
    // moved, so the panel has to measure its content again.
    if (draggablePanel) draggablePanel->InvalidateBounds();
  }
}

}  // namespace MOSK::VARN
