/*
 * Turns each call on a fake into one line of text in the shared trace, so that a test can compare
 * a whole sequence of calls, in order and with arguments, against a list of strings. The wording
 * of these lines is therefore part of the tests: changing a prefix or a space breaks the
 * comparisons.
 */
#include "scenario/frontend_services_testing.h"

#include "content/models.h"
#include "scenario/services_testing.h"

namespace MOSK::VARN::testing {

namespace {
std::string B(bool v) { return v ? "true" : "false"; }
// Joins without spaces: 1 and 3 give "1,3", and an empty list gives an empty string, which
// LoadPaths then shows as "[]".
std::string Ids(const std::vector<int>& ids) {
  std::string out;
  for (int id : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
  return out;
}
void Note(std::string line) { Trace().push_back(std::move(line)); }
}  // namespace

void FakeMapRoom::SetCameraEffectsEnabled(bool enabled) { Note("mapRoom.cameraEffects " + B(enabled)); }
void FakeMapRoom::PlayMipMapAnimation(const std::string& clip) { Note("mapRoom.mipMap " + clip); }
void FakeMapRoom::RewindMipMapAnimation(const std::string& clip) { Note("mapRoom.mipMapRewind " + clip); }
void FakeMapRoom::SetRoomActive(bool on) { Note("mapRoom.active " + B(on)); }
void FakeMapRoom::LoadPaths(int upcoming, const std::vector<int>& completed) {
  Note("mapRoom.paths " + std::to_string(upcoming) + " [" + Ids(completed) + "]");
}
void FakeMapRoom::MapVisual(bool show) { Note("mapRoom.visual " + B(show)); }
void FakeMapRoom::PlaceLocationSockets(const std::vector<int>& ids) { Note("mapRoom.sockets [" + Ids(ids) + "]"); }
void FakeMapRoom::ResetCamera() { Note("mapRoom.resetCamera"); }
void FakeMapRoom::SetBlur(bool enabled) { Note("mapRoom.blur " + B(enabled)); }
void FakeMapRoom::SetCameraForGameSetup() { Note("mapRoom.cameraForGameSetup"); }
void FakeRestArea::SetRestAreaType(RestAreaTypes type) { Note("restArea.type " + std::to_string(static_cast<int>(type))); }
void FakeStartUpMenu::Show() { Note("startUpMenu.show"); }
void FakeUIMapScene::Load(bool firstLoad) { Note("uiMapScene.load " + B(firstLoad)); }
void FakeUIMapScene::Unload() { Note("uiMapScene.unload"); }
void FakeUIRestScene::ResetScene() { Note("uiRestScene.reset"); }

void FakeCutscene::SetActive(bool on) { Note("cutscene.active " + B(on)); }
ostrel::Routine FakeCutscene::CoroutineLoadCutscene(const MOSK::Common::CutsceneModel* cutscene,
                                                    std::string campaignTitleKey, bool isNew) {
  lastLoaded = cutscene;
  // A null cutscene is written as "none", so a test can tell it from a real id.
  Note("cutscene.load " + (cutscene != nullptr ? std::to_string(cutscene->Id()) : std::string("none")) + " " +
       campaignTitleKey + " " + B(isNew));
  // Gives way for one frame, so callers have to wait for the load as they would for a slow one.
  co_await ostrel::NextFrame();
}
ostrel::Routine FakeCutscene::CoroutinePlayCutscene() {
  Note("cutscene.play");
  // The second line is written after the wait, so the trace shows whether a caller let the play
  // finish. With playFrames at 0 both lines come in the same frame.
  for (int i = 0; i < playFrames; ++i) co_await ostrel::NextFrame();
  Note("cutscene.played");
}
void FakeCutscene::Unload() { Note("cutscene.unload"); }

}  // namespace MOSK::VARN::testing
