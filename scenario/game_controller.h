#pragma once
// The flow of rounds and the end of the game. GameController lives in the
// start scene with the other long-lived objects, so it outlives adventures:
// it holds the running adventure, the board, the two board cameras and the
// current phase. Each frame it keeps the threat display in step, ends the game
// in defeat when threat reaches the running limit and starts a last stand for
// a corrupted hero; at the end of the players' phase it runs the shadow phase,
// darkness, timers, threat and threat events, the rally and the next round.
//
// It registers what the map library and the localization packets ask of the
// running game, and the session's links, while it lives.

#include <memory>
#include <string>

#include "content/localization_packet.h"
#include "foundation/singleton_behaviour.h"
#include "map/section.h"
#include "map/services.h"
#include "map/tokens.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/routine.h"
#include "scenario/adventure.h"
#include "scenario/enemy_group.h"
#include "scenario/services.h"

namespace MOSK::VARN {

enum class GamePhases : int { HeroPhase = 0, ShadowPhase = 1 };

class GameController : public Common::SingletonBehaviour<GameController> {
 public:
  GameController();
  ~GameController() override;

  ostrel::Ref<Token3DManager> Tokens3DManager;
  ostrel::Ref<Map> GameMap;
  // Components implementing ICameraController.
  ostrel::Ref<ostrel::Component> CameraWorld;
  ostrel::Ref<ostrel::Component> CameraBattleboard;

  void Initialize() override;
  void Shutdown() override;
  void Update() override;

  Adventure* CurrentAdventure() const { return _currentAdventure.get(); }
  void SetCurrentAdventure(Adventure* adventure) { _currentAdventure = adventure; }
  GamePhases CurrentPhase() const { return _curPhase; }
  bool IsEndingRound() const { return _isEndingRound; }
  bool IsEndingGame() const { return _isEndingGame; }
  bool IsEnemyBarLocked() const { return _enemyBarLocked; }
  void SetIsEnemyBarLocked(bool locked) { _enemyBarLocked = locked; }
  bool IsInLastStand() const { return _lastStandTriggered; }
  ICameraController* CurrentCamera() const;
  ostrel::Component* CurrentCameraComponent() const;

  void EndRound();
  ostrel::Routine CoroutineEndRound();
  ostrel::Routine CoroutinePerformThreatEvent(ostrel::graphs::FsmComponent* threatEventForRound);
  void SignalEndGame(bool isVictory, bool hideMessage);
  void ProceedToNextGame();
  void EndCampaign(bool victory);
  void ResetGameState();
  bool IsAdventureOver() const;
  bool CheckIfGameOver() const;
  void LastStandDone() { _lastStandTriggered = false; }
  void RecordAdventureCompleted(bool) {}
  ostrel::Routine CoroutineAwardTitle(int titleId, int playerIndex, IMessagePopup* popupForMessage,
                                      IMessagePopup::ProgressDelegate callbackFinished);

  void OnEndRoundDecision(bool confirm);
  void OnThreatIncreaseMessageFinished() { CloseMessageDialog(); }
  void OnRallyPhaseFinished() { CloseMessageDialog(); }
  void OnTutorialMessageFinished() { CloseMessageDialog(); }
  void OnFearFromDarknessFinished() { CloseMessageDialog(); }
  void OnAdvModeInspirationBonusFinished() { CloseMessageDialog(); }

  // The threat an end of round adds now (2 per hero, threat nodes, visible unexplored tiles).
  int ThreatIncrease() const;
  // Whether darkness applies at this end of round.
  bool DarknessApplies() const;

  // The controller when one is registered (never searches or logs).
  static GameController* Current() { return IsInitialized() ? Instance() : nullptr; }

 private:
  class RunningGame;
  void CloseMessageDialog();
  // Shows a normal message on the main dialog once it is free (never dropped) and waits for it.
  ostrel::Routine ShowMessageAndWait(std::string text, void (GameController::*finished)());
  void LogKey(const std::string& key);
  void ShowPhase(const std::string& key, bool log);
  // The phase's title (logged) for two seconds, then a second with it hidden.
  ostrel::Routine CoroutineShowPhase(std::string key);
  ostrel::Routine CoroutineSendRoundEnd(ostrel::graphs::FsmComponent* graph);

  std::unique_ptr<IA_LocalizationPacket> _messageThreatIncrease;
  ::LocalizationPacket _messageDarknessDefault{"UI_APPLY_FEAR_FROM_DARKNESS"};
  ostrel::Ref<Adventure> _currentAdventure;
  GamePhases _curPhase = GamePhases::HeroPhase;
  bool _isEndingRound = false;
  bool _isEndingGame = false;
  bool _enemyBarLocked = false;
  bool _lastStandTriggered = false;
  static constexpr float kDelay1Second = 1.0f;
  static constexpr float kDelayHalfSecond = 0.5f;

  std::unique_ptr<RunningGame> _runningGame;
  EnemyGroupNames _enemyNames;
};

}  // namespace MOSK::VARN
