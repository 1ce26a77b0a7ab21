/*
 * Builds a status panel in code, fills it from a monitor and shows it in a single toast at the top
 * centre. BuildStatusView makes a fixed pool of rows when the registered template is instantiated;
 * the view's Setup then fills them, and FitToShownRows closes the gaps of hidden ones before a
 * toast takes the panel. StatusToaster keeps the current toast, its view and the caller's
 * callback, and the toast's removal event is what clears them. Showing while a toast is up
 * therefore only updates it, and refreshing or dismissing without one does nothing.
 */
#include "sdk/ui/status_toast.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::UserInterface {

namespace {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;

constexpr float kWidth = 560.0f;
constexpr float kPad = 12.0f;
constexpr float kHeader = 48, kComponent = 30, kIncident = 54, kMaintenance = 76, kCaption = 28;

// Makes a child that hangs from the parent's top edge and spans its width less the left and right
// insets. Offsets below the top are negative: a top of 12 and a height of 48 give a lower offset
// of -60 and an upper one of -12. Stack later rewrites only these offsets and relies on the
// anchors set here.
RectTransform* Box(ostrel::GameObject& parent, const std::string& name, float top, float height, float left = kPad,
                   float right = kPad) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name, parent.scene());
  go->transform()->SetParent(parent.transform(), false);
  RectTransform* rect = RectTransform::Of(go);
  rect->SetAnchors(Vector2(0, 1), Vector2(1, 1));
  rect->SetPivot(Vector2(0.5f, 1));
  rect->SetOffsetMin(Vector2(left, -top - height));
  rect->SetOffsetMax(Vector2(-right, -top));
  return rect;
}

ostrel::canvas::Text* Label(RectTransform* rect, int size, ostrel::canvas::TextAnchor alignment =
                                                               ostrel::canvas::TextAnchor::MiddleLeft) {
  auto* label = rect->gameObject()->AddComponent<ostrel::canvas::RichTextLabel>();
  label->SetFontSize(size);
  label->SetColor(ostrel::Color(0.95f, 0.95f, 0.95f, 1.0f));
  label->SetAlignment(alignment);
  label->raycastTarget = false;
  return label;
}

ostrel::canvas::Text* Caption(ostrel::GameObject& section, const char* text) {
  ostrel::canvas::Text* label = Label(Box(section, "Caption", 0, 26, 0, 0), 18);
  label->SetColor(ostrel::Color(0.72f, 0.74f, 0.8f, 1.0f));
  label->SetText(std::string("<b>") + text + "</b>");
  return label;
}

// Sections stacked from the top: the header, 3 components, 2 incidents, 2 maintenances.
void BuildStatusView(ostrel::GameObject& root) {
  // The 3, 2 and 2 must match the loop counts below. The sections come to 118, 136 and 180, so the
  // panel is 12 + 48 + 118 + 136 + 180 + 12 = 506 high until hidden rows are taken out.
  constexpr float kComponents = kCaption + 3 * kComponent, kIncidents = kCaption + 2 * kIncident,
                  kMaintenances = kCaption + 2 * kMaintenance;
  RectTransform* rect = RectTransform::Of(&root);
  const float height = kPad + kHeader + kComponents + kIncidents + kMaintenances + kPad;
  rect->SetSizeDelta(Vector2(kWidth, height));
  auto* view = root.AddComponent<InfrastructureStatusController>();
  RectTransform* header = Box(root, "Header", kPad, kHeader);
  RectTransform* dot = Box(*header->gameObject(), "Indicator", 10, 28, 0, 0);
  // The dot must not stretch, so the placement from Box is replaced by a fixed 28 by 28 square at
  // the left edge. Ten units above and below centre it in the 48 high header.
  dot->SetAnchors(Vector2(0, 1), Vector2(0, 1));
  dot->SetPivot(Vector2(0, 1));
  dot->SetSizeDelta(Vector2(28, 28));
  dot->SetAnchoredPosition(Vector2(0, -10));
  view->_statusIndicator = ostrel::Ref<ostrel::canvas::Image>(dot->gameObject()->AddComponent<ostrel::canvas::Image>());
  view->_statusDescription = Label(Box(*header->gameObject(), "Description", 0, kHeader, 40, 0), 26);

  float top = kPad + kHeader;
  RectTransform* components = Box(root, "Components", top, kComponents);
  view->_componentContainer = ostrel::Ref<ostrel::GameObject>(components->gameObject());
  Caption(*components->gameObject(), "Services");
  for (int i = 0; i < 3; ++i) {
    RectTransform* cell = Box(*components->gameObject(), "Component" + std::to_string(i), kCaption + i * kComponent,
                              kComponent, 0, 0);
    ostrel::GameObject& c = *cell->gameObject();
    // The columns are cut from a cell 536 wide (560 less two pads of 12) by their left and right
    // insets, so the name keeps 536 - 380 = 156.
    auto* name = Label(Box(c, "Name", 0, kComponent, 0, 380), 20);
    auto* description = Label(Box(c, "Description", 0, kComponent, 160, 180), 16);
    auto* status = Label(Box(c, "Status", 0, kComponent, 340, 0), 20, ostrel::canvas::TextAnchor::MiddleRight);
    view->_componentCells.push_back({ostrel::Ref<ostrel::GameObject>(&c), name, description, status});
  }
  top += kComponents;
  RectTransform* incidents = Box(root, "Incidents", top, kIncidents);
  view->_incidentContainer = ostrel::Ref<ostrel::GameObject>(incidents->gameObject());
  Caption(*incidents->gameObject(), "Incidents");
  for (int i = 0; i < 2; ++i) {
    RectTransform* cell = Box(*incidents->gameObject(), "Incident" + std::to_string(i), kCaption + i * kIncident,
                              kIncident, 0, 0);
    ostrel::GameObject& c = *cell->gameObject();
    auto* name = Label(Box(c, "Name", 0, 28, 0, 180), 20);
    auto* status = Label(Box(c, "Status", 0, 28, 360, 0), 20, ostrel::canvas::TextAnchor::MiddleRight);
    auto* description = Label(Box(c, "Description", 28, kIncident - 28, 0, 0), 16);
    view->_incidentCells.push_back({ostrel::Ref<ostrel::GameObject>(&c), name, description, status});
  }
  top += kIncidents;
  RectTransform* maintenances = Box(root, "Maintenances", top, kMaintenances);
  view->_scheduledMaintenanceContainer = ostrel::Ref<ostrel::GameObject>(maintenances->gameObject());
  Caption(*maintenances->gameObject(), "Maintenance");
  for (int i = 0; i < 2; ++i) {
    RectTransform* cell = Box(*maintenances->gameObject(), "Maintenance" + std::to_string(i),
                              kCaption + i * kMaintenance, kMaintenance, 0, 0);
    ostrel::GameObject& c = *cell->gameObject();
    auto* name = Label(Box(c, "Name", 0, 26, 0, 180), 20);
    auto* status = Label(Box(c, "Status", 0, 26, 360, 0), 20, ostrel::canvas::TextAnchor::MiddleRight);
    auto* date = Label(Box(c, "Date", 26, 24, 0, 0), 16);
    auto* description = Label(Box(c, "Description", 50, kMaintenance - 50, 0, 0), 16);
    // The braces fill the cell by position: the date goes between the name and the description.
    view->_scheduledMaintenanceCells.push_back({ostrel::Ref<ostrel::GameObject>(&c), name, date, description, status});
  }
}

// Stacks the shown sections and rows from the top and fits the view's height
// to them, so that the toast has no empty band.
template <typename Cell>
float Stack(const ostrel::Ref<ostrel::GameObject>& section, const std::vector<Cell>& cells, float rowHeight,
            float top) {
  // A hidden section takes no space, so the next one starts at the same top.
  if (!section || !section->activeSelf()) return top;
  // Hidden rows do not advance y, so later rows move up. Two shown components give y = 28 + 2 * 30
  // = 88, and a section that starts at 60 ends at 148. A shown section without shown rows still
  // keeps its caption's 28.
  float y = kCaption;
  for (const Cell& cell : cells) {
    if (!cell.container || !cell.container->activeSelf()) continue;
    RectTransform* rect = RectTransform::Of(cell.container.get());
    rect->SetOffsetMin(ostrel::Vector2(0, -y - rowHeight));
    rect->SetOffsetMax(ostrel::Vector2(0, -y));
    y += rowHeight;
  }
  RectTransform* rect = RectTransform::Of(section.get());
  rect->SetOffsetMin(ostrel::Vector2(kPad, -top - y));
  rect->SetOffsetMax(ostrel::Vector2(-kPad, -top));
  return top + y;
}

// Must run after Setup, since it reads which sections and rows are active. Each call returns its
// section's bottom edge as the next one's top, so the calls follow the order on screen. With just
// two components shown, the height is 148 + 12 = 160.
void FitToShownRows(InfrastructureStatusController& view) {
  float top = kPad + kHeader;
  top = Stack(view._componentContainer, view._componentCells, kComponent, top);
  top = Stack(view._incidentContainer, view._incidentCells, kIncident, top);
  top = Stack(view._scheduledMaintenanceContainer, view._scheduledMaintenanceCells, kMaintenance, top);
  RectTransform::Of(view.gameObject())->SetSizeDelta(ostrel::Vector2(kWidth, top + kPad));
}

}  // namespace

void RegisterInfrastructureStatusTemplate() {
  static std::once_flag once;
  std::call_once(once, [] { ostrel::ObjectTemplate::Register(std::string(kInfrastructureStatusTemplate), BuildStatusView); });
}

StatusToaster& StatusToaster::Instance() {
  static StatusToaster toaster;
  return toaster;
}

bool StatusToaster::ShowStatusToast(const Network::InfrastructureStatusMonitor& monitor,
                                    std::function<void()> onRemoved) {
  // With a toast already up, the new callback replaces the earlier one, which is then not called.
  if (_toaster) {
    RefreshStatusToast(monitor);
    _onRemoved = std::move(onRemoved);
    return true;
  }
  RegisterInfrastructureStatusTemplate();
  std::shared_ptr<ostrel::ObjectTemplate> tmpl = ostrel::ObjectTemplate::Load(kInfrastructureStatusTemplate);
  // A missing template, a failed instance and an absent component all end in a null view, so one
  // check below covers them.
  ostrel::GameObject* go = tmpl ? ostrel::Instantiate(tmpl) : nullptr;
  auto* view = go != nullptr ? go->GetComponent<InfrastructureStatusController>() : nullptr;
  if (view == nullptr) {
    Utils::KelvLogger::Debug(_kModuleName, "Status view template incomplete");
    if (go != nullptr) ostrel::Object::Destroy(go);
    return false;
  }
  view->Setup(monitor, InfrastructureStatusController::All);
  FitToShownRows(*view);
  Toaster* toaster = ToasterController::InstantiateToaster(RectTransform::Of(go), true, Anchor::TopCenter);
  // Without a toast nothing else holds the panel, so it is destroyed here. On both failure paths
  // onRemoved is neither stored nor called.
  if (toaster == nullptr) {
    ostrel::Object::Destroy(go);
    return false;
  }
  _toaster = ostrel::Ref<Toaster>(toaster);
  _view = ostrel::Ref<InfrastructureStatusController>(view);
  _onRemoved = std::move(onRemoved);
  toaster->OnToasterWillBeRemoved.Add([this, toaster](Toaster* removed) {
    // Ignores an event for another toast, or for one this object no longer tracks.
    if (removed != toaster || _toaster.get() != toaster) return;
    // The references are cleared before the callback runs, so a callback that calls
    // ShowStatusToast gets a new toast instead of updating the one going away. Moving the callback
    // into a local also keeps it intact if such a call assigns _onRemoved.
    _toaster = ostrel::Ref<Toaster>();
    _view = ostrel::Ref<InfrastructureStatusController>();
    if (auto done = std::move(_onRemoved)) done();
  });
  return true;
}

void StatusToaster::RefreshStatusToast(const Network::InfrastructureStatusMonitor& monitor) {
  if (_view) _view->Setup(monitor, InfrastructureStatusController::All);
}

void StatusToaster::DismissStatusToast() {
  // The references stay set here; the removal handler clears them, whatever made the toast go.
  if (_toaster) ToasterController::DismissToaster(_toaster.get());
}

}  // namespace KelvaneNet::UserInterface
