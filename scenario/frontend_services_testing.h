#pragma once
// Recording fakes of the front-end seams; each call goes to the shared trace
// of services_testing.h, and each fake registers itself while it lives.

#include "scenario/services.h"

namespace MOSK::VARN::testing {

class FakeMapRoom : public IMapRoomVisuals {
 public:
  FakeMapRoom() { FrontEndServices::SetMapRoom(this); }
  // Empties the slot without looking at what it holds. Two fakes of one kind should therefore not
  // overlap: the first to be destroyed would also unregister the other. The same goes for the
  // fakes below.
  ~FakeMapRoom() override { FrontEndServices::SetMapRoom(nullptr); }
  ostrel::GameObject* MapParent() override { return mapParent; }
  ostrel::GameObject* MapCameraParent() override { return mapCameraParent; }
  void SetCameraEffectsEnabled(bool enabled) override;
  void PlayMipMapAnimation(const std::string& clip) override;
  void RewindMipMapAnimation(const std::string& clip) override;
  void SetRoomActive(bool on) override;
  void LoadPaths(int upcomingAdventureId, const std::vector<int>& completedAdventureIds) override;
  void MapVisual(bool show) override;
  void PlaceLocationSockets(const std::vector<int>& adventureIds) override;
  void ResetCamera() override;
  void SetBlur(bool enabled) override;
  void SetCameraForGameSetup() override;
  // Scene objects a test gives the room (none by default).
  ostrel::GameObject* mapParent = nullptr;
  // Not owned by the fake; the test keeps the object alive for as long as callers may ask for it.
  ostrel::GameObject* mapCameraParent = nullptr;
};

class FakeRestArea : public IRestAreaVisuals {
 public:
  FakeRestArea() { FrontEndServices::SetRestArea(this); }
  ~FakeRestArea() override { FrontEndServices::SetRestArea(nullptr); }
  // Null until the test sets the field, which also covers callers that must cope with no parent.
  ostrel::GameObject* RestLocationsParent() override { return restLocationsParent; }
  void SetRestAreaType(RestAreaTypes type) override;
  ostrel::GameObject* restLocationsParent = nullptr;
};

class FakeStartUpMenu : public IStartUpMenu {
 public:
  FakeStartUpMenu() { FrontEndServices::SetStartUpMenu(this); }
  ~FakeStartUpMenu() override { FrontEndServices::SetStartUpMenu(nullptr); }
  void Show() override;
};

class FakeUIMapScene : public IUIMapScene {
 public:
  FakeUIMapScene() { FrontEndServices::SetUIMapScene(this); }
  ~FakeUIMapScene() override { FrontEndServices::SetUIMapScene(nullptr); }
  void Load(bool firstLoad) override;
  void Unload() override;
};

class FakeUIRestScene : public IUIRestScene {
 public:
  FakeUIRestScene() { FrontEndServices::SetUIRestScene(this); }
  ~FakeUIRestScene() override { FrontEndServices::SetUIRestScene(nullptr); }
  void ResetScene() override;
};

// A cutscene whose play takes `playFrames` frames.
class FakeCutscene : public ICutsceneController {
 public:
  FakeCutscene() { FrontEndServices::SetCutsceneController(this); }
  ~FakeCutscene() override { FrontEndServices::SetCutsceneController(nullptr); }
  void SetActive(bool on) override;
  // The title key is taken by value, so the coroutine has its own copy after the caller's string
  // is gone.
  ostrel::Routine CoroutineLoadCutscene(const MOSK::Common::CutsceneModel* cutscene, std::string campaignTitleKey,
                                        bool isNew) override;
  ostrel::Routine CoroutinePlayCutscene() override;
  void Unload() override;
  // With 2, a play writes its first line, lets two frames pass and then writes its last. A test
  // can raise it to act while the cutscene is still running.
  int playFrames = 2;
  // The cutscene of the last load.
  const MOSK::Common::CutsceneModel* lastLoaded = nullptr;
};

}  // namespace MOSK::VARN::testing
