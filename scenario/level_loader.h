#pragma once
// The scene loader's table of scenes and its scene helpers: the names under
// which the engine loads each scene, the current and launch scene, and the
// loads and unloads the transitions are built from.
//
// The engine counts a scene as unloaded as soon as its unload starts, so a
// load that follows an unload of the same name in one frame never sees the
// old copy (the hot load relies on it to keep "Tiles").

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/enums.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/scene.h"
#include "foundation/singleton_behaviour.h"
#include "foundation/widgets/ui_tween_show_hide.h"
#include "scenario/map_generation.h"
#include "scenario/services.h"

namespace MOSK::VARN {

class LevelLoaderScenes {
 public:
  // The engine's scene name; nullopt for DemoScene, Loading and values outside the table.
  static std::optional<std::string> GetSceneName(MOSK::VARN::Scene scene);
  // The environment scene of a battleboard skin (any unknown skin: the forest).
  static MOSK::VARN::Scene BattleboardScene(Battleboard::BattleboardSkins skin);

  static bool IsSceneLoaded(MOSK::VARN::Scene scene);
  static bool IsSceneLoaded(std::string_view name) { return ostrel::SceneManager::IsSceneLoaded(name); }
  // Starts unloading the scene when it is loaded (not waited for).
  static void UnloadScene(MOSK::VARN::Scene scene);
  // Makes the loaded scene the engine's active one and the current scene.
  static void SetActiveScene(MOSK::VARN::Scene scene);
  // Loads and waits, then releases the assets nothing uses any more and waits for that.
  static ostrel::Routine CoroutineLoadScene(MOSK::VARN::Scene scene, ostrel::LoadSceneMode mode);
  static ostrel::Routine CoroutineLoadScene(std::string name, ostrel::LoadSceneMode mode);

  static MOSK::VARN::Scene CurrentScene() { return s_currentScene; }
  static MOSK::VARN::Scene LaunchScene() { return s_launchScene; }
  static bool IsLoading() { return s_isLoading; }
  static void SetLaunchScene(MOSK::VARN::Scene scene) { s_launchScene = scene; }
  // The current scene without touching the engine (the loader's start value).
  static void SetCurrent(MOSK::VARN::Scene scene) { s_currentScene = scene; }
  static void SetIsLoading(bool loading) { s_isLoading = loading; }
  // Back to the start values (Titlescreen, not loading).
  static void ResetState();

 private:
  static inline MOSK::VARN::Scene s_currentScene = MOSK::VARN::Scene::Titlescreen;
  static inline MOSK::VARN::Scene s_launchScene = MOSK::VARN::Scene::Titlescreen;
  static inline bool s_isLoading = false;
};

class Adventure;
class AdventureModel;
class CampaignModel;
struct SerializedGame;

// The single-instance component that builds the game scene for an adventure.
// A game scene that cannot be built (unknown adventure, no object template,
// a map that cannot be generated) is reported to the user and the
// application goes back to the title screen without writing a save.
class LevelLoader : public MOSK::Common::SingletonBehaviour<LevelLoader> {
 public:
  // Makes the build attempts of an adventure's map; by default the
  // adventure's own map builder with its custom tiles.
  using BuildAttemptFactory = std::function<std::shared_ptr<IMapBuildAttempt>(Adventure*)>;

  void Initialize() override;

  static LevelLoader* Current() { return IsInitialized() ? Instance() : nullptr; }

  // Builds "Empty" with the adventure's environment and object, binds the
  // record, generates the map and begins the adventure. On failure, goes to
  // the title screen with an error message.
  ostrel::Routine CoroutineLoadGameScene(std::shared_ptr<SerializedGame> dataModel, AdventureModel* adventureModel,
                                         int seed);
  // Back to the title screen after a failed start: no save is written.
  ostrel::Routine CoroutineFailToTitlescreen(std::string logLine, std::string messageKey);
  // A move whose save failed stays where it is: the screen shows again, input
  // comes back and the failure is shown; the session is kept.
  ostrel::Routine CoroutineStayAfterFailedSave();
  // The session's last save failure in the message dialog.
  static ostrel::Routine ShowSaveFailed();

  // The rest-scene routine: "RestLocations" with "MapRoom", showing the rest
  // area (startingScene Rest) or the campaign map (MapRoom).
  ostrel::Routine CoroutineLoadRestScene(RestAreaTypes restAreaType, MOSK::VARN::Scene startingScene);
  // After a completed adventure: the rest scene's campaign map, then the
  // save with its backup copies (the only save that writes them).
  void GameToRestScene(AdventureModel* adventureFinished);
  ostrel::Routine CoroutineGameToRestScene();
  // Leaving the game scene: mid-campaign (campaignFinished null) the main save
  // is written; at the end of a campaign nothing is written.
  void GameToTitlescreenGameOver(CampaignModel* campaignFinished, bool wasVictory);
  void GameToTitlescreen();
  ostrel::Routine CoroutineGameToTitlescreen(bool showCutscene, CampaignModel* campaignFinished, bool wasVictory);

  // Resumes a saved game in the scene it was saved in: everything loaded is
  // unloaded, the record is bound, the slot's log reopened, and the game
  // scene restored (the adventure resumes) or the rest scene or campaign map shown.
  void Hotload(std::shared_ptr<SerializedGame> dataModel);
  ostrel::Routine CoroutineHotload(std::shared_ptr<SerializedGame> dataModel);

  // From the title screen: a new campaign (isNew) starts its first adventure
  // or its campaign map; a saved game (not isNew) is hot-loaded.
  void TitlescreenToGame(std::shared_ptr<SerializedGame> dataModel, AdventureModel* adventureToLoad, bool isNew);
  ostrel::Routine CoroutineTitlescreenToGame(std::shared_ptr<SerializedGame> dataModel, AdventureModel* adventureToLoad,
                                             bool isNew);
  void TitlescreenToRestScene(std::shared_ptr<SerializedGame> dataModel, bool isNewCampaign);
  ostrel::Routine CoroutineTitlescreenToRestScene(std::shared_ptr<SerializedGame> dataModel, bool isNew);
  // The rest scene's embark: the game-scene build of the next adventure.
  void RestSceneToGame(AdventureModel* adventureToLoad);
  ostrel::Routine CoroutineRestSceneToGame(AdventureModel* adventureToLoad);
  // Save and quit from the rest scene or the campaign map (the main save only).
  void RestSceneToTitlescreen();
  ostrel::Routine CoroutineRestSceneToTitlescreen();
  // Between the rest scene and the campaign map; IsLoading stays as it is.
  void MapSceneToRestScene();
  ostrel::Routine CoroutineMapSceneToRestScene();
  void RestSceneToMapScene();
  ostrel::Routine CoroutineRestSceneToMapScene();

  // Plays one cutscene on the cutscene panel, between a covered screen at the
  // start and a covered screen at the end.
  static ostrel::Routine CoroutineTweenCutscene(ICutsceneController* controller, const MOSK::Common::CutsceneModel* cutscene,
                                                std::string campaignTitleKey, bool isNew);

  // Joins and frames the battleboard environment scenes once they are loaded:
  // with two boards in two scenes, the second board's scenery moves under the
  // first and its object goes.
  static void InitializeBattleboardEnvironment(int boardCount);

  // The seed of a new build; the time seed unless a caller fixed it.
  int32_t NextSeed() const { return SeedSource ? SeedSource() : TimeSeedNow(); }

  BuildAttemptFactory MakeBuildAttempt;
  std::function<int32_t()> SeedSource;
  // True when the last game-scene build ended on the error path.
  bool LastLoadFailed() const { return _lastLoadFailed; }

  // An adventure's object and the adventure in it, as loaded for the game scene.
  struct LoadedAdventure;

  // Message keys of the failed starts.
  static constexpr const char* kErrorMapGeneration = "UI_ERROR_MAP_GENERATION";
  static constexpr const char* kErrorUnknownAdventure = "UI_ERROR_UNKNOWN_ADVENTURE";
  static constexpr const char* kErrorMissingTemplate = "UI_ERROR_MISSING_ADVENTURE_TEMPLATE";
  static constexpr const char* kErrorUnknownCampaign = "UI_ERROR_UNKNOWN_CAMPAIGN";
  static constexpr const char* kErrorUnknownSavedScene = "UI_ERROR_UNKNOWN_SAVED_SCENE";

 private:
  // The adventure's scenes, then its object; an object without an adventure
  // goes back to the title screen, leaving loaded->adventure empty.
  ostrel::Routine CoroutineLoadAdventure(AdventureModel* adventureModel, std::shared_ptr<LoadedAdventure> loaded);
  // The game-scene part of the hot load: scenes, object, restore, resume.
  ostrel::Routine CoroutineHotloadGameScene(std::shared_ptr<SerializedGame> dataModel, AdventureModel* adventureModel);
  // The game-scene build, then the uncovering and the loading picture's
  // release; a failed build leaves the screen to the error path.
  ostrel::Routine CoroutineBuildGameAndUncover(std::shared_ptr<SerializedGame> record, AdventureModel* adventure,
                                               CampaignModel* campaign);

  bool _lastLoadFailed = false;
};

// The mission selection dialog; it adds nothing to the show/hide tween.
class MissionSelect : public MOSK::Common::UITweenShowHide {};

}  // namespace MOSK::VARN
