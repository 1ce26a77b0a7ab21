#pragma once
// The threat track of the heads-up display: the fill of the shown threat
// against the limit, running 15 points a second towards the adventure's
// threat, and one marker per pending threat event threshold, red once the
// shown threat has reached it.

#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/color.h"
#include "scenario/services.h"

namespace ostrel {
class MeshRenderer;
}

namespace ostrel::ui {
class UILabel;
class UITweener;
class UISprite;
class UIWidget;
}  // namespace ostrel::ui

namespace MOSK::Common {
class UITweenShowHide;
}

namespace MOSK::VARN {

class UILocalizationPacket;

class UIThreatMeter : public ostrel::Behaviour, public IThreatMeter {
 public:
  static constexpr float kFillRate = 15.0f;
  static constexpr float kTrackLength = 594.0f;
  static inline const ostrel::Color32 kYellowColor = ostrel::Color32(255, 207, 8, 255);
  static inline const ostrel::Color32 kRedColor = ostrel::Color32(191, 28, 28, 255);
  static constexpr const char* kFillPropertyName = "_FillAmount";

  struct ThreatMarker {
    int ThreatAmount = 0;
    // Threat events sharing the threshold: the marker goes with the last of them.
    int Events = 0;
    ostrel::Ref<ostrel::ui::UIWidget> Widget;
    ostrel::Ref<ostrel::ui::UILabel> Label;
    int _widgetDepth = 0;
    int _labelDepth = 0;
  };

  // Parts (the "UI" scene's builder sets them).
  // The fill: a quad whose shared material's "_FillAmount" cuts it at the shown share.
  ostrel::Ref<ostrel::MeshRenderer> LevelMeter;
  std::vector<ostrel::Ref<ostrel::ui::UIWidget>> Markers;
  ostrel::Ref<ostrel::GameObject> MarkerHighlight;
  ostrel::Ref<ostrel::ui::UILabel> ThreatValue;
  ostrel::Ref<ostrel::GameObject> ThreatMeterCapFX;
  ostrel::Ref<ostrel::GameObject> DarknessParent;
  ostrel::Ref<Common::UITweenShowHide> DialogThreatEventInfo;
  ostrel::Ref<UILocalizationPacket> LabelInfo;
  ostrel::Ref<ostrel::GameObject> ButtonThreatInfoPageLeft;
  ostrel::Ref<ostrel::GameObject> ButtonThreatInfoPageRight;

  // A click on a marker: the dialog with the first pending event of the marker's threshold.
  void OnThreatEventClicked(ostrel::ui::UIWidget* widget);
  void OnThreatEventInfoPageRightButtonClicked();
  void OnThreatEventInfoPageLeftButtonClicked();
  void OnThreatInfoCloseButtonClicked();
  void LoadThreatEventInfo(int index);
  int InfoIndex() const { return _infoIndex; }

  // --- IThreatMeter
  void AddMarker(int threat) override;
  void HighlightMarker(int threat, bool showFX) override;
  void RemoveMarker(int threat, bool tween) override;
  void Reset() override;
  void ResetHighlightMarker() override;
  void SetGlobalDarkness(bool on) override;
  void SetMaxThreat(int maxThreat) override;
  void SetThreat(int threat, bool instant) override;
  void UpdateMarkerPositions() override;

  const ThreatMarker* GetMarker(int threat) const;
  float ShownThreat() const { return _curThreat; }
  int TargetThreat() const { return _targetThreat; }
  int MaxThreat() const { return _maxThreat; }
  const std::vector<ThreatMarker>& ActiveMarkers() const { return _activeMarkers; }

  // Restarts the marker's scale tween: forward from its start, or backwards from its end.
  void TweenMarker(ostrel::ui::UIWidget* widget, bool forward);
  // Bound to the markers' scale tweens: a marker that shrank away is switched off.
  void OnTweenFinished(ostrel::ui::UITweener* tween);
  float FillAmount() const;

  static float GetPercentage(int threat, int maxThreat);
  static float GetXPositionOnTracker(float percentage) { return percentage * kTrackLength; }
  // The shown value as the label writes it: rounded, halves to even.
  static int Rounded(float shown);

 protected:
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void SetFillPercentage(float percentage);
  void SetThreatLabel(int cur, int max);
  void Place(const ThreatMarker& marker);
  void Free(ThreatMarker& marker, bool deactivate);

  std::vector<ThreatMarker> _activeMarkers;
  float _curThreat = 0.0f;
  int _targetThreat = 0;
  int _maxThreat = 1;
  int _infoIndex = 0;
};

}  // namespace MOSK::VARN
