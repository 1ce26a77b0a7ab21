/*
 * Checks the order of events, the blocker, the visibility and the final alpha of the show/hide
 * base class, then a few dialogs, material tweens and the title scenery built near it. The
 * fixture's dialog, its two events and a fake audio service all write short strings to one log
 * through Note, so a test compares whole sequences. Reach brings the dialog to a starting state,
 * Apply makes one call, and Take reads the log and empties it. Time moves only through Frames, in
 * steps of 0.1 seconds.
 */
#include "foundation/widgets/ui_tween_show_hide.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/widgets/interface_services.h"
#include "foundation/widgets/titlescreen_visuals.h"
#include "foundation/widgets/tween_material_property.h"
#include "foundation/widgets/tweened_dialogs.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_widget.h"

namespace MOSK::Common {
namespace {

using namespace ostrel;
using namespace ostrel::ui;
using V = std::vector<std::string>;

// Global so that classes and lambdas outside the fixture can write to it; while it is null, notes
// are dropped.
std::vector<std::string>* g_log = nullptr;
void Note(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

// Logs the protected hook separately from the public event, which makes their order visible: the
// hook comes first.
class TestDialog : public UITweenShowHide {
 protected:
  void OnVisibilityChangeFinished(bool isVisible) override { Note(std::string("hook ") + (isVisible ? "1" : "0")); }
};

class FakeAudio : public IAudioCues {
 public:
  void PlayFx(const std::string& sound, float) override { Note("fx " + sound); }
  void PlayDefaultWindowClose() override { Note("sound"); }
};

// Showing and Hiding mean stopped in the middle of the tween; the other two are settled states.
enum class Start { Hidden, Showing, Shown, Hiding };
enum class Op { ShowTween, ShowNow, HideTween, HideNow };

class ShowHideTest : public ::testing::Test {
 protected:
  // Also called by hand between table cases, so it must build everything anew and not rely on what
  // an earlier case left.
  void SetUp() override {
    g_log = &log;
    InGameInterface::SetAudio(&audio);
    canvas = GameObject::Create("canvas");
    blocker = GameObject::Create("blocker");  // outside the dialog's hierarchy
    blocker->SetActive(false);
    dialogGo = UITools_AddChild(canvas, "dialog");
    widget = dialogGo->AddComponent<UIWidget>();
    tween = dialogGo->AddComponent<TweenAlpha>();
    tween->from = 0.0f;
    tween->to = 1.0f;
    tween->duration = 0.3f;
    // Keeps the tween from playing by itself; only the dialog should start it.
    tween->SetEnabled(false);
    dialog = dialogGo->AddComponent<TestDialog>();
    dialog->Tweener = tween;
    dialog->InputBlocker = blocker;
    dialog->VisibilityChanging.Add([](bool v) { Note(std::string("changing ") + (v ? "1" : "0")); });
    // Records the state as a listener sees it at the moment of the event, which differs from the
    // state after the call: the dialog updates its visibility and lowers the blocker afterwards.
    dialog->VisibilityChangeFinished.Add([this](bool forward, bool interrupted) {
      Note(std::string("finished ") + (forward ? "1" : "0") + (interrupted ? " 1" : " 0") +
           " vis=" + (dialog->IsVisible() ? "1" : "0") + " blk=" + (blocker->activeSelf() ? "1" : "0"));
    });
    dialogGo->SetActive(false);
  }
  // Clears the globals while the fixture still lives, because they point to its members. The log
  // and the audio are destroyed before the engine, so nothing may write to them during its
  // teardown.
  void TearDown() override {
    InGameInterface::SetAudio(nullptr);
    g_log = nullptr;
  }
  static GameObject* UITools_AddChild(GameObject* parent, const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  // The tween lasts 0.3 seconds, so one frame leaves it in the middle and six carry it well past
  // the end.
  void Frames(int n) { engine.TickFrames(n, 0.1f); }
  void Reach(Start s) {
    switch (s) {
      case Start::Hidden:
        break;
      case Start::Showing:
        dialog->Show(true);
        Frames(1);
        break;
      case Start::Shown:
        dialog->Show(true);
        Frames(6);
        break;
      case Start::Hiding:
        dialog->Show(true);
        Frames(6);
        dialog->Hide(true);
        Frames(1);
        break;
    }
    // Drops what the setup steps logged, so a case sees only the events of its own call.
    log.clear();
  }
  void Apply(Op op) {
    switch (op) {
      case Op::ShowTween:
        dialog->Show(true);
        break;
      case Op::ShowNow:
        dialog->Show(false);
        break;
      case Op::HideTween:
        dialog->Hide(true);
        break;
      case Op::HideNow:
        dialog->Hide(false);
        break;
    }
  }
  // Emptying the log on each read lets a test split events into those raised during the call and
  // those raised in later frames.
  V Take() {
    V out = log;
    log.clear();
    return out;
  }
  Engine engine;
  FakeAudio audio;
  std::vector<std::string> log;
  GameObject* canvas = nullptr;
  GameObject* blocker = nullptr;
  GameObject* dialogGo = nullptr;
  UIWidget* widget = nullptr;
  TweenAlpha* tween = nullptr;
  TestDialog* dialog = nullptr;
};

// Covers the four starting states against the four calls. The atOnce list must appear before any
// frame passes, the later list during the next eight frames.
TEST_F(ShowHideTest, EventSequencesFromEachState) {
  struct Case {
    const char* name;
    Start start;
    Op op;
    V atOnce;
    V later;
    bool visible, active;
  };
  // A show that is cut short reports vis=0 because visibility turns true only at its end; a cut
  // hide reports vis=1 for the same reason. In both the blocker is still up.
  const V cutShow = {"hook 1", "finished 1 1 vis=0 blk=1"};
  const V cutHide = {"hook 0", "finished 0 1 vis=1 blk=1"};
  // Takes the first list by value, so the shared cut lists stay unchanged for the other cases.
  auto cat = [](V a, const V& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // A hide logs the sound, then the announcement, then the end of the older transition. A hide
  // that interrupts a show later finishes with vis=0, since that show never got to set visibility,
  // while one from the shown state finishes with vis=1.
  const std::vector<Case> cases = {
      {"hidden, tweened show", Start::Hidden, Op::ShowTween, {"changing 1"}, {"hook 1", "finished 1 0 vis=0 blk=1"}, true, true},
      {"hidden, immediate show", Start::Hidden, Op::ShowNow, {"changing 1"}, {}, true, true},
      {"hidden, tweened hide", Start::Hidden, Op::HideTween, {}, {}, false, false},
      {"hidden, immediate hide", Start::Hidden, Op::HideNow, {}, {}, false, false},
      {"showing, tweened show", Start::Showing, Op::ShowTween, cat({"changing 1"}, cutShow),
       {"hook 1", "finished 1 0 vis=0 blk=1"}, true, true},
      {"showing, immediate show", Start::Showing, Op::ShowNow, cat({"changing 1"}, cutShow), {}, true, true},
      {"showing, tweened hide", Start::Showing, Op::HideTween, cat({"sound", "changing 0"}, cutShow),
       {"hook 0", "finished 0 0 vis=0 blk=1"}, false, false},
      {"showing, immediate hide", Start::Showing, Op::HideNow, cat({"sound", "changing 0"}, cutShow), {}, false, false},
      {"shown, tweened show", Start::Shown, Op::ShowTween, {}, {}, true, true},
      {"shown, immediate show", Start::Shown, Op::ShowNow, {}, {}, true, true},
      {"shown, tweened hide", Start::Shown, Op::HideTween, {"sound", "changing 0"},
       {"hook 0", "finished 0 0 vis=1 blk=1"}, false, false},
      {"shown, immediate hide", Start::Shown, Op::HideNow, {"sound", "changing 0"}, {}, false, false},
      {"hiding, tweened show", Start::Hiding, Op::ShowTween, cat({"changing 1"}, cutHide),
       {"hook 1", "finished 1 0 vis=1 blk=1"}, true, true},
      {"hiding, immediate show", Start::Hiding, Op::ShowNow, cat({"changing 1"}, cutHide), {}, true, true},
      {"hiding, tweened hide", Start::Hiding, Op::HideTween, cat({"sound", "changing 0"}, cutHide),
       {"hook 0", "finished 0 0 vis=1 blk=1"}, false, false},
      {"hiding, immediate hide", Start::Hiding, Op::HideNow, cat({"sound", "changing 0"}, cutHide), {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from new objects, so a leftover tween or coroutine cannot influence the
    // next one.
    TearDown();
    SetUp();
    Reach(c.start);
    Apply(c.op);
    EXPECT_EQ(Take(), c.atOnce);
    // Eight frames are 0.8 seconds, long enough for an interrupted 0.3 second transition to do
    // harm if it were still running.
    Frames(8);
    EXPECT_EQ(Take(), c.later);
    EXPECT_EQ(dialog->IsVisible(), c.visible);
    EXPECT_EQ(dialogGo->activeSelf(), c.active);
    EXPECT_FALSE(blocker->activeSelf());  // every transition ends with the blocker down
    EXPECT_FALSE(dialog->IsTransitioning());
    if (c.start != Start::Hidden || c.visible) {  // a hide of a dialog never shown samples nothing
      EXPECT_EQ(widget->alpha(), c.visible ? 1.0f : 0.0f);
    }
  }
}

TEST_F(ShowHideTest, TheBlockerIsUpOnlyWhileATransitionPlays) {
  dialog->Show(true);
  EXPECT_TRUE(blocker->activeSelf());
  EXPECT_FALSE(dialog->IsVisible());
  // At 0.2 of 0.3 seconds the show is still playing; four more frames take it past its end.
  Frames(2);
  EXPECT_TRUE(blocker->activeSelf());
  Frames(4);
  EXPECT_FALSE(blocker->activeSelf());
  EXPECT_TRUE(dialog->IsVisible());
  // A tweened hide cut short by an immediate one does not leave the screen blocked.
  dialog->Hide(true);
  Frames(1);
  dialog->Hide(false);
  EXPECT_FALSE(blocker->activeSelf());
  Frames(5);
  EXPECT_FALSE(blocker->activeSelf());
  EXPECT_FALSE(dialogGo->activeSelf());
}

// With the parent inactive no coroutine is started, so a tweened show sets the final alpha during
// the call and raises no finished event. Activating the parent later must not replay anything.
TEST_F(ShowHideTest, AnInactiveParentTakesTheImmediatePath) {
  canvas->SetActive(false);
  dialog->Show(true);
  EXPECT_EQ(Take(), (V{"changing 1"}));
  EXPECT_TRUE(dialog->IsVisible());
  EXPECT_EQ(widget->alpha(), 1.0f);
  EXPECT_FALSE(blocker->activeSelf());
  canvas->SetActive(true);
  Frames(5);
  EXPECT_TRUE(Take().empty());
}

// With no tween to play, CoroutineTween skips the playback together with both notifications and
// goes straight to the final state.
TEST_F(ShowHideTest, WithoutATweenATweenedShowCompletesAtOnceWithoutTheFinishedEvent) {
  dialog->Tweener.Reset();
  dialog->Show(true);
  EXPECT_EQ(Take(), (V{"changing 1"}));
  EXPECT_TRUE(dialog->IsVisible());
  dialog->Hide(true);
  EXPECT_EQ(Take(), (V{"sound", "changing 0"}));
  EXPECT_FALSE(dialogGo->activeSelf());
}

TEST_F(ShowHideTest, QuestionDialogAnswersBeforeItHides) {
  // Removes the fixture's own dialog setup from play, then puts back only the log and the audio
  // that this test needs.
  TearDown();
  g_log = &log;
  InGameInterface::SetAudio(&audio);
  GameObject* go = GameObject::Create("question");
  auto* q = go->AddComponent<UICancelConfirmDialog>();
  q->VisibilityChanging.Add([](bool v) { Note(std::string("changing ") + (v ? "1" : "0")); });
  q->Show(false);
  log.clear();
  q->CancelConfirmDecision = [](bool confirm) { Note(confirm ? "confirm" : "cancel"); };
  q->OnConfirmButtonClicked();
  // The answer must come before the hide's sound and announcement, so the callback runs while the
  // dialog is still showing.
  EXPECT_EQ(Take(), (V{"confirm", "sound", "changing 0"}));
  q->Show(false);
  log.clear();
  q->OnCancelButtonClicked();
  EXPECT_EQ(Take(), (V{"cancel", "sound", "changing 0"}));
  // Without a callback the button must still close the dialog.
  q->CancelConfirmDecision = nullptr;
  q->Show(false);
  q->OnConfirmButtonClicked();
  EXPECT_FALSE(q->IsVisible());

  Localization::Reset();
  Localization::LoadCSV("KEY,English\nUI_SURE,Are you sure?\n");
  GameObject* labelGo = GameObject::Create("label");
  labelGo->AddComponent<UILabel>();
  q->LabelMessage = labelGo->AddComponent<UILocalize>();
  q->SetMessage("UI_SURE");
  EXPECT_EQ(labelGo->GetComponent<UILabel>()->text(), "Are you sure?");
  auto* err = GameObject::Create("error")->AddComponent<UIErrorDialog>();
  err->SetErrorMessage("UI_SURE");  // no label: nothing happens
  // The localization table is global, so it is cleared to keep these keys out of other tests.
  Localization::Reset();
}

TEST(MaterialTweenTest, ClampsOvershootAndNeedsAMaterialOrRenderer) {
  Engine engine;
  GameObject* go = GameObject::Create("m");
  auto* t = go->AddComponent<TweenMaterialProperty>();
  t->SetEnabled(false);
  t->from = 2.0f;
  t->to = 4.0f;
  t->PropertyName = "_Glow";
  EXPECT_EQ(t->value(), 0.0f);  // no material
  // This early write is deliberate: it makes the component look up its property identifier while
  // there is no material, which the check below depends on.
  t->SetValue(9.0f);
  t->_mat = std::make_shared<Material>("Standard");
  t->SetValue(3.0f);
  EXPECT_EQ(t->_mat->GetFloat("_Glow"), 0.0f);  // the identifier was looked up without a material
  // A new component is needed because the first one keeps the identifier it looked up too early.
  auto* t2 = go->AddComponent<TweenMaterialProperty>();
  t2->SetEnabled(false);
  t2->from = 2.0f;
  t2->to = 4.0f;
  t2->PropertyName = "_Glow";
  t2->_mat = t->_mat;
  // An easing curve that overshoots both ends.
  t2->animationCurve = AnimationCurve({Keyframe(0.0f, -0.5f), Keyframe(0.5f, 1.5f), Keyframe(1.0f, 1.5f)});
  // Unclamped, the curve value -0.5 would give 2 - 0.5 * 2 = 1, and 1.5 at the other end would
  // give 2 + 1.5 * 2 = 5; the results must stop at 2 and 4.
  t2->Sample(0.0f, false);
  EXPECT_EQ(t2->value(), 2.0f);
  t2->Sample(1.0f, true);
  EXPECT_EQ(t2->value(), 4.0f);

  auto* block = go->AddComponent<TweenMaterialPropertyBlock>();
  block->SetEnabled(false);
  block->PropertyName = "_Glow";
  block->from = 0.0f;
  block->to = 1.0f;
  block->Sample(1.0f, true);
  EXPECT_EQ(block->value(), 0.0f);  // no renderer: reads 0, writes nothing

  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  // Both renderers share one material, so a write to the material itself would show on both. The
  // tween must put its 0.5 in the first renderer's property block only.
  auto shared = std::make_shared<Material>("Standard");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  ra->SetSharedMaterial(shared);
  rb->SetSharedMaterial(shared);
  auto* tb = a->AddComponent<TweenMaterialPropertyBlock>();
  tb->SetEnabled(false);
  tb->PropertyName = "_Glow";
  tb->from = 0.0f;
  tb->to = 0.5f;
  tb->Sample(1.0f, true);
  MaterialPropertyBlock got;
  ra->GetPropertyBlock(got);
  EXPECT_EQ(got.GetFloat("_Glow"), 0.5f);
  EXPECT_FALSE(rb->HasPropertyBlock());  // the other renderer keeps the shared value
  EXPECT_EQ(shared->GetFloat("_Glow"), 0.0f);
}

TEST(TitlescreenVisualsTest, TheSceneryIsReachedThroughItsSingleInstance) {
  Engine engine;
  GameObject* scenery = GameObject::Create("scenery");
  auto* visuals = scenery->AddComponent<TitlescreenVisuals>();
  EXPECT_EQ(TitlescreenVisuals::Instance(), visuals);
  TitlescreenVisuals::Instance()->gameObject()->SetActive(false);
  EXPECT_FALSE(scenery->activeSelf());
  // Immediate destruction is used so that the instance is already gone at the next check, without
  // a tick.
  Object::DestroyImmediate(scenery);
  EXPECT_FALSE(TitlescreenVisuals::IsInitialized());
}

}  // namespace
}  // namespace MOSK::Common
