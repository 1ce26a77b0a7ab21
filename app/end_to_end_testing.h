#pragma once
// Drives the whole application headless from a script, for end-to-end tests.
// Nothing here is reachable from the shipped program: a test program embeds
// the application through RunApplication's hooks and hands them a driver.
//
// A script is one command per line ('#' starts a comment). Arguments are
// words or key=value pairs:
//
//   answer confirm | cancel | choice:N     queued at once for the next question; for a challenge
//          | sum:N | hero:N | spot:N | skip  sum:N (+ N times, then confirm), for a hero choice hero:N
//                                           (portrait N, confirm), for a board-spot choice spot:N;
//                                           skip (or cancel) passes on any of the three
//   seed value=<n>                          fixes the map builds' seed and seeds the shared generator
//   click <path>                            a real click on an interface object (below); a display
//                                           button the tutorial gate refuses fails the run
//   type <path> text=<t>                    clicks, erases the label's text, types
//   screenshot name=<n> check=<a>,<b>       windowed runs: <home>/screens/<n>.png and .json
//   summary slot=<n>                        records the slot's summary
//   to_title                                saves and quits to the title screen (in a game:
//                                           the menu button and the menu page's Save and quit)
//   embark [adventure=<asset>] [seed=<n>]   from the campaign map or the rest scene into the next
//                                           adventure or an alternative the campaign offers
//   tap explore=<tile code>                 a tap on the tile's visible explore node, or on the
//   tap encounter=<asset>                   encounter's node, once the input delay has run out
//   end_round [shot=<n>]                    the heads-up display's end-round button (gated like
//                                           click; windowed runs capture its question as <n>)
//   player_attack view=<n> damage=<d> [abilities=pierce,smite,lethal,sunder,stun,cleave]
//                                           clicks the enemy bar's view n, combat, + d times,
//                                           the abilities and both confirmations; [shot=<n>]
//                                           captures the calculator before the confirmation
//   sign_in login=<l> password=<p>          once the start-up's connect chain has ended, asks the
//                                           OAuth gate for a private token, which opens the sign-in
//                                           dialog; clicks and types through it, accepts the
//                                           acknowledgement when asked and closes the account page
//   quit                                    (for scripts that stop away from the title)
//   cloud_idle                              waits until the cloud save is idle (no sync, no
//                                           transfer, no question of its own)
//
// A script with a cloud command is a cloud run: the network counts as
// reachable and a frame lasts at least 20 ms of wall time. A running sync
// counts as busy for every command.
//
// A path names objects below the interface root, each looked for among the
// descendants of the one before ("Title/SavedGames/Slot_0/TabResume"). A
// click waits until the object is active, drawn at full alpha, its button
// enabled and the event camera's ray at its centre hits it or a child; it
// fails after 300 frames with the last reason ("covered by
// Panel_InputBlocker", "inactive", "alpha 0.40", "button disabled").
//
// Every command but `answer` waits until no scene move, save, adventure setup
// or end of round runs and no dialog shows, then runs once. The interface's
// popups are answered by clicks through its event system: a message by its
// continue control, a question by the control the next queued answer names,
// each once the control is drawn, opaque, enabled and not covered (a press
// the input delay drops is repeated). A message without a continue control
// or a callback is left to the code that closes it and does not hold commands.
// A command that cannot run, an answer that does not fit its question, a
// control that never answers, or a question left without an answer ends the
// run with a failure.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_application.h"
#include "platform/engine/core/object.h"
#include "platform/engine/web/web_request.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/world/input.h"
#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL_events.h>
#endif
#include "scenario/scene_id.h"

namespace ostrel {
class GameObject;
class ScriptedInputSource;
}  // namespace ostrel
namespace MOSK::VARN {
class GameNode;
}  // namespace MOSK::VARN

namespace varn::testing {

struct ScriptCommand {
  int line = 0;
  std::string name;
  std::vector<std::string> words;
  std::map<std::string, std::string> named;

  // The named argument, or the fallback.
  std::string Get(const std::string& key, const std::string& fallback = {}) const;
};

// Null, with the line and the reason in `error`, for a script with an unknown
// command, a missing argument or a malformed value.
std::optional<std::vector<ScriptCommand>> ParseEndToEndScript(std::string_view text, std::string* error);

class PopupAnswers;

// A question's show and the click that answered it, in game seconds.
struct AnswerTiming {
  std::string what;  // "<dialog> <key>"
  double shownAt = 0.0;
  double answeredAt = 0.0;
  int shownFrame = 0;
  int answeredFrame = 0;
};

class EndToEndDriver {
 public:
  explicit EndToEndDriver(std::vector<ScriptCommand> commands);
  ~EndToEndDriver();
  EndToEndDriver(const EndToEndDriver&) = delete;
  EndToEndDriver& operator=(const EndToEndDriver&) = delete;

  // The hooks of one run: the interface registered before the first scene,
  // one step of the script after every frame, `fixedFrameSeconds` game time
  // per frame. The run gives up after `maxFrames` frames.
  // Windowed runs click through the window's events instead of the scripted input.
  RunHooks Hooks(float fixedFrameSeconds, int maxFrames, bool windowed = false);

  int CommandsLeft() const { return static_cast<int>(commands_.size() - next_); }
  bool Failed() const { return !failures_.empty(); }
  const std::vector<std::string>& Failures() const { return failures_; }
  // Every message and question the dialogs showed, in order ("<dialog> <kind>: <text>").
  const std::vector<std::string>& Shown() const;
  // The commands run, with the frame each one started in.
  const std::vector<std::string>& Trace() const { return trace_; }
  // The slot summaries the script's summary commands took, in order.
  const std::vector<std::string>& Summaries() const { return summaries_; }
  // The screenshots written (windowed runs).
  const std::vector<std::string>& Screenshots() const { return screenshots_; }
  // Answers queued and not used.
  const std::deque<std::string>& AnswersLeft() const;
  // Every answered popup, in order.
  const std::vector<AnswerTiming>& Answers() const { return *timings_; }

 private:
  enum class Step { Done, Wait, Fail };
  void BeforeStart();
  void AfterFrame(int frame);
  bool Busy() const;
  bool IsCloudRun() const;
  Step Run(const ScriptCommand& command, int phase);
  Step Click(const ScriptCommand& command, int phase);
  Step Screenshot(const ScriptCommand& command, int phase);
  Step PlayerAttack(const ScriptCommand& command, int phase);
  // The campaign map's embark: the next adventure or one of the alternatives offered.
  Step Embark(const ScriptCommand& command, int phase);
  // A tap on a visible explore or encounter node of the board.
  Step Tap(const ScriptCommand& command, int phase);
  // Why the display's gate refuses a click on the object now ("the element X is gated off"), or empty.
  std::string GatedOff(ostrel::GameObject* go, const std::string& what) const;
  // The game scene's way to the title screen: the menu button, then Save and quit.
  Step QuitThroughMenu(int phase);
  // Captures the screen as <home>/screens/<name>.png with the rectangles of the listed objects.
  // extra: more entries of the capture's rectangle list (JSON objects, comma-led).
  Step CaptureWithChecks(const std::string& name, const std::string& check, const std::string& extra = {});
  // A windowed run's capture of a command's own moment (`shot=<name>`), once the object is drawn.
  Step Shot(const ScriptCommand& command, const std::string& check, int phase, bool* done);
  // Empty when the object can be clicked (and its centre's screen point set), else why not.
  // A disabled button still counts as shown without needsEnabled.
  std::string WhyNotClickable(ostrel::GameObject* go, ostrel::Vector2* screen, bool needsEnabled = true) const;
  void PressAt(ostrel::Vector2 screen);
  // kind 0 moves the mouse there, 1 presses the left button, 2 releases it.
  void SendPointer(int kind, ostrel::Vector2 screen);
  Step Pan(const ScriptCommand& command, int phase);
  Step SignIn(const ScriptCommand& command, int phase);
  // `hero_menu tab=`: opens the hero menu by the display's button, clicks the
  // tab, records what the page shows (the chronicle: its rounds and rows, which
  // must be the running round's messages) and closes the menu again.
  Step HeroMenu(const ScriptCommand& command, int phase);
  // Clicks the continue button of a playing cutscene (once it can be clicked).
  void ContinueCutscene();
  void Fail(const std::string& why);
  Step Failed(const std::string& why);

  std::vector<ScriptCommand> commands_;
  bool cloudRun_ = false;
  // The reachability a cloud run pinned over, given back at its end.
  std::optional<ostrel::NetworkReachability> reachabilityBefore_;
  std::chrono::steady_clock::time_point lastFrame_{};
  size_t next_ = 0;
  int phase_ = 0;
  int idleFrames_ = 0;
  int maxFrames_ = 0;
  std::vector<std::string> failures_;
  std::vector<std::string> trace_;
  std::vector<std::string> summaries_;
  std::vector<std::string> screenshots_;
  bool windowed_ = false;
  int clickSent_ = -1;
  int typeFrames_ = 0;
#ifdef VARN_HAS_WINDOW_BACKEND
  SDL_Event pendingRelease_{};
  int pendingReleaseFrame_ = -1;
#endif
  // Where the move the last command started must end.
  std::optional<MOSK::VARN::Scene> expectedScene_;
  std::shared_ptr<std::deque<std::string>> answers_;
  std::shared_ptr<std::vector<std::string>> shown_;
  std::shared_ptr<std::vector<std::string>> problems_;
  std::shared_ptr<std::vector<AnswerTiming>> timings_;
  // The run's input: the driver's clicks.
  std::shared_ptr<ostrel::ScriptedInputSource> input_;
  // The players that answer the popups.
  std::unique_ptr<PopupAnswers> players_;
  // The frame of the last click a command made, and how many it made.
  int clickFrame_ = 0;
  int clickAttempts_ = 0;
  // The game time a `wait` ends at.
  float waitUntil_ = 0.0f;
  // A player attack's clicks (paths under the info dialog; "" is the bar's view) and the next one.
  std::vector<std::string> attackClicks_;
  size_t attackNext_ = 0;
  int attackRetries_ = 0;
  int quitStep_ = 0;
  int quitRetries_ = 0;
  bool attackConfirmed_ = false;
  bool shotTaken_ = false;
  int shotStart_ = -1;
  // A `pan`: where its drag starts, the focal point before it, and the settling watch.
  std::optional<ostrel::Vector2> panStart_;
  ostrel::Vector3 panFrom_;
  ostrel::Vector3 panLast_;
  int panStill_ = 0;
  // The node a `tap` clicked, while its graph runs; when the tap came, whether the graph has
  // left its rest and for how many frames it has rested since.
  ostrel::Ref<MOSK::VARN::GameNode> tapped_;
  int tapPhase_ = 0;
  bool tapLeftRest_ = false;
  int tapSettled_ = 0;
  // The frame of the last click on a cutscene's continue button, -1 for none.
  int cutsceneClick_ = -1;
  // A `sign_in`: its clicks and typing, the one running, the phase it began at
  // and the gate's answer (0 waiting, 1 signed in, -1 failed).
  std::vector<ScriptCommand> signInSteps_;
  size_t signInNext_ = 0;
  int signInPhase_ = 0;
  std::shared_ptr<int> signInOutcome_;
  // A `hero_menu`: its stage (open, tab, record, close) and the frame of its last press.
  int heroMenuStage_ = 0;
  int heroMenuPress_ = -1;
};

// The click helper: why an object of the interface cannot take a click now
// ("inactive", "alpha 0.40", "button disabled", "covered by <object>"), or
// empty when it can, with the screen point of its centre in *screenPoint.
std::string WhyNotClickable(ostrel::GameObject* go, ostrel::Vector2* screenPoint);

// The canonical summary of a save slot under the current persistent-data
// folder: its files, whether the backups equal the main files, the record's
// fields, the chosen global variables and the message log's pages with their
// rounds and keys. A file that is missing or does not read says so.
std::string SlotSummary(int slotIndex);

}  // namespace varn::testing
