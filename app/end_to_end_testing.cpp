/*
 * Parses a text script into commands and plays it against the running game, one step per frame,
 * much as a player would. ParseEndToEndScript checks the whole script first, so later code
 * dereferences parsed numbers without testing them. EndToEndDriver::AfterFrame then lets the popup
 * players answer messages, waits for the game to go idle, and calls Run with a phase that counts
 * the frames of the current command. The driver and the popup players share the answer queue and
 * the lists of shown messages, problems and timings. Presses go through scripted input or the
 * window's event queue, and SlotSummary prints a save slot as text.
 */
#include "app/end_to_end_testing.h"

#include "foundation/mosktools.h"
#include "platform/engine/math/random.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_tools.h"
#include "platform/widgets/ui_widget.h"
#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <set>
#include <sstream>

#include "content/content_loader.h"
#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/graphs/yieldable.h"
#include "frontend/interlude.h"
#include "frontend/map_room_visuals.h"
#include "game_ui/cutscene_controller.h"
#include "game_ui/enemy_info_dialog.h"
#include "game_ui/enemy_menu.h"
#include "game_ui/hero_menu.h"
#include "game_ui/infinite_list.h"
#include "game_ui/item_mini_view.h"
#include "game_ui/game_view_highlight.h"
#include "game_ui/game_view_button.h"
#include "game_ui/hud_widgets.h"
#include "game_ui/sliding_element.h"
#include "game_ui/interface_scene.h"
#include "game_ui/message_button_controller.h"
#include "game_ui/message_popup.h"
#include "game_ui/ui_game.h"
#include "platform/audio/audio_services.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/graphs/fsm_component.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/camera.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_widget.h"
#include "foundation/widgets/widget_variants.h"
#include "map/nodes.h"
#include "map/tile.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/game_data.h"
#include "scenario/level_loader.h"
#include "scenario/master_message_cache.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"
#include "scenario/services.h"
#include "startup/persistent_game_object.h"
#include "online/cloud_save_controller.h"
#include "platform/engine/web/web_request.h"
#include <chrono>
#include <thread>
#include "frontend/widget_sso_manager.h"
#include "online/oauth_gate.h"
#include "platform/widgets/tweens.h"
#include "sdk/core/core_application.h"

namespace varn::testing {

using namespace MOSK::VARN;

// --- Script ------------------------------------------------------------------------------

std::string ScriptCommand::Get(const std::string& key, const std::string& fallback) const {
  // An absent key and a key given the fallback's own value look alike to the caller. Code that
  // must tell them apart, such as the choice between explore= and encounter=, asks named.count
  // instead.
  auto it = named.find(key);
  return it != named.end() ? it->second : fallback;
}

namespace {
// Two decimals, with no "-0.00".
std::string Fixed2(float v) {
  // Rounding comes before the sign test: -0.004 rounds to -0.0, which compares equal to 0.0f and
  // is replaced by a plain zero, so it prints as "0.00". Testing the unrounded value would miss
  // that case.
  const float r = std::round(v * 100.0f) / 100.0f;
  std::ostringstream out;
  out << std::fixed << std::setprecision(2) << (r == 0.0f ? 0.0f : r);
  return out.str();
}
// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadSlotFile(const std::string& path);
}  // namespace

namespace {

// The whole text must be one number. "12x" fails because the parse stops before the x, and an
// empty text or a value outside int fails through the error code. A leading plus sign is refused
// as well, since from_chars does not accept one.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// What the parser demands of a command before the more specific checks run: a known name and the
// presence of its named arguments.
struct CommandShape {
  const char* name;
  // Only presence is tested against this list. "seconds=" passes here with an empty value and is
  // refused afterwards by ParseSeconds. Positional words, such as the object path of a click, are
  // checked separately in the parser.
  std::vector<const char*> required;
};

// A new command needs an entry here and a branch in EndToEndDriver::Run. Without the entry the
// parser refuses the script; without the branch the run fails when it gets there. "answer" is the
// exception, as AfterFrame queues it and it does not reach Run.
const std::vector<CommandShape>& CommandShapes() {
  static const std::vector<CommandShape> shapes = {
      {"answer", {}},
      {"end_round", {}},
      {"player_attack", {"view", "damage"}},
      {"embark", {}},
      {"tap", {}},
      {"click", {}},
      {"type", {"text"}},
      {"screenshot", {"name"}},
      {"summary", {"slot"}},
      {"seed", {"value"}},
      {"to_title", {}},
      {"wait", {"seconds"}},
      {"pan", {"dx", "dy"}},
      {"camera", {"slot"}},
      {"hero_menu", {"tab"}},
      {"quit", {}},
      {"cloud_idle", {}},
      {"sign_in", {"login", "password"}},
  };
  return shapes;
}

// A wait's length: 0 to 600 seconds, so that a typo cannot stall a run for hours.
std::optional<float> ParseSeconds(std::string_view text) {
  float value = 0.0f;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The range is written as a negated "inside" test so that NaN, which from_chars can parse, fails
  // both comparisons and is refused. Two plain tests for "below 0" and "above 600" would let it
  // through.
  if (ec != std::errc() || ptr != end || text.empty() || !(value >= 0.0f && value <= 600.0f)) return std::nullopt;
  return value;
}

// Ties an ability's script word to the toggle that PlayerAttack clicks and to the type it then
// asks the dialog about, to see whether the click took effect.
struct ScriptAbility {
  const char* name;
  AttackAbilityType type;
  const char* toggle;  // under the info dialog
};
const ScriptAbility kScriptAbilities[] = {
    {"pierce", AttackAbilityType::Pierce, "CombatPanel/Ability_UI_ABILITY_PIERCE"},
    {"smite", AttackAbilityType::Smite, "CombatPanel/Ability_UI_ABILITY_SMITE"},
    {"lethal", AttackAbilityType::Lethal, "CombatPanel/Ability_UI_ABILITY_LETHAL"},
    {"sunder", AttackAbilityType::Sunder, "CombatPanel/Ability_UI_ABILITY_SUNDER"},
    {"stun", AttackAbilityType::Stun, "CombatPanel/Ability_UI_ABILITY_STUN"},
    {"cleave", AttackAbilityType::Cleave, "CombatPanel/Ability_UI_ABILITY_CLEAVE"},
};
// The result points into the static table, so it stays valid for the whole run. The parser has
// already refused unknown names, which is why PlayerAttack uses the result without a null test.
const ScriptAbility* FindAbility(const std::string& name) {
  for (const ScriptAbility& a : kScriptAbilities)
    if (name == a.name) return &a;
  return nullptr;
}

// Empty items are dropped: "a,,b" gives a and b, and an empty text gives an empty list, so an
// optional argument that was left out needs no special case in the callers. Nothing is trimmed, as
// script words cannot contain blanks.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) out.push_back(item);
  return out;
}

// The number after an answer's "<prefix>:", when the answer has that form and the number is in range.
std::optional<int> AnswerNumber(const std::string& a, std::string_view prefix, int most) {
  // The answer must be strictly longer than the prefix because the character right after it is
  // read next. For "sum:5" and the prefix "sum", a[3] is the colon and the text from index 4, "5",
  // is parsed. "sum:" leaves an empty text, which ParseInt refuses.
  if (a.size() <= prefix.size() || a.compare(0, prefix.size(), prefix) != 0 || a[prefix.size()] != ':')
    return std::nullopt;
  auto n = ParseInt(std::string_view(a).substr(prefix.size() + 1));
  if (!n || *n < 0 || *n > most) return std::nullopt;
  return n;
}

// Checks only the form of an answer; whether it suits the popup on screen is decided in
// PopupPlayer::Decide when the question appears. The optionals are tested for holding a value, so
// "hero:0" is accepted even though its number is zero.
bool ValidAnswer(const std::string& a) {
  if (a == "confirm" || a == "cancel" || a == "skip") return true;
  // A challenge's counter stops at 99; the popups offer at most a few heroes and board spots.
  return AnswerNumber(a, "choice", 99) || AnswerNumber(a, "sum", 99) || AnswerNumber(a, "hero", 7) ||
         AnswerNumber(a, "spot", 31);
}

}  // namespace

std::optional<std::vector<ScriptCommand>> ParseEndToEndScript(std::string_view text, std::string* error) {
  std::vector<ScriptCommand> out;
  std::istringstream in{std::string(text)};
  std::string raw;
  int lineNo = 0;
  // Returns nullopt so that each check can report and leave in one statement. The caller may pass
  // no error string, so the pointer is tested before the write.
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    // The cut is made before the line is split into words, so a # starts a comment even inside a
    // value. A text or a password in a script therefore cannot contain one.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    std::string word;
    ScriptCommand command;
    command.line = lineNo;
    while (words >> word) {
      // The first word is taken as the command's name whatever it looks like, even when it
      // contains an equals sign.
      if (command.name.empty()) {
        command.name = word;
      } else if (auto eq = word.find('='); eq != std::string::npos && eq > 0) {
        // Splits at the first equals sign, so "text=a=b" stores "a=b" under text. A key given
        // twice keeps its last value. A word that begins with the sign has no key and lands among
        // the positional words.
        command.named[word.substr(0, eq)] = word.substr(eq + 1);
      } else {
        command.words.push_back(word);
      }
    }
    if (command.name.empty()) continue;
    auto shape =
        std::find_if(CommandShapes().begin(), CommandShapes().end(), [&](const CommandShape& s) { return command.name == s.name; });
    // Refusing an unknown name here reports a typo before the game has started, not halfway
    // through a long run.
    if (shape == CommandShapes().end()) return fail("unknown command \"" + command.name + "\"");
    for (const char* key : shape->required)
      if (command.named.find(key) == command.named.end()) return fail(command.name + " needs " + key + "=");
    if (command.name == "answer" && (command.words.size() != 1 || !ValidAnswer(command.words[0])))
      return fail("answer needs one of confirm, cancel, choice:N, sum:N, hero:N, spot:N, skip");
    // Run dereferences the parsed value with no test of its own, so this check is what makes that
    // valid. The same holds for the checks of wait, embark, player_attack, pan, summary and camera
    // below.
    if (command.name == "seed" && !ParseInt(command.Get("value"))) return fail("seed is not a number");
    if (command.name == "screenshot" && command.named.count("during") != 0 && command.Get("during") != "hold")
      return fail("during must be hold");
    if (command.name == "wait") {
      auto seconds = ParseSeconds(command.Get("seconds"));
      if (!seconds) return fail("seconds must be a number from 0 to 600");
    }
    if ((command.name == "click" || command.name == "type") && command.words.size() != 1)
      return fail(command.name + " needs one object path");
    if (command.name == "embark" && command.named.count("seed") != 0 && !ParseInt(command.Get("seed")))
      return fail("seed is not a number");
    // The two counts add up to 0 when neither target is given and to 2 when both are. Tap handles
    // exactly one, so both sums are refused.
    if (command.name == "tap" && command.named.count("explore") + command.named.count("encounter") != 1)
      return fail("tap needs explore=<tile code> or encounter=<asset>");
    // These ranges bound what a script may ask for, not what the board holds. PlayerAttack
    // compares the view with the enemy bar's current number of views once the command runs.
    if (command.name == "player_attack") {
      auto view = ParseInt(command.Get("view"));
      auto damage = ParseInt(command.Get("damage"));
      if (!view || *view < 0 || *view > 31) return fail("view must be 0 to 31");
      if (!damage || *damage < 0 || *damage > 99) return fail("damage must be 0 to 99");
      // The abilities argument is optional: when it is left out, the list is empty and the loop
      // checks nothing.
      for (const std::string& a : SplitList(command.Get("abilities")))
        if (FindAbility(a) == nullptr) return fail("unknown ability " + a);
    }
    if (command.name == "pan") {
      auto dx = ParseInt(command.Get("dx")), dy = ParseInt(command.Get("dy"));
      // The limit applies to each axis by itself. Pan adds the vector to its start point, so
      // negative values are as valid as positive ones.
      if (!dx || !dy || std::abs(*dx) > 400 || std::abs(*dy) > 400) return fail("dx and dy must be -400 to 400 pixels");
    }
    if (command.name == "hero_menu" && command.Get("tab") != "status" && command.Get("tab") != "chronicle" &&
        command.Get("tab") != "inventory")
      return fail("tab must be status, chronicle or inventory");
    if (command.name == "summary" || command.name == "camera") {
      auto slot = ParseInt(command.Get("slot"));
      if (!slot || *slot < 0 || *slot > 99) return fail("slot must be 0 to 99");
    }
    // The command is moved from, which is fine because each pass of the loop builds a fresh one.
    out.push_back(std::move(command));
  }
  return out;
}

// --- The scripted interface --------------------------------------------------------------

namespace {

// The key of a shown text: the English string tables of the data folder read
// backwards. A text that is no table's (a key without a text) is its own key.
class KeysByText {
 public:
  // Fills the map from English text to key. Both the iterator and its increment take an error
  // code, so a folder that cannot be read ends the loop without an exception. With no tables
  // loaded, KeyOf returns each text unchanged.
  void Load(const std::string& dataFolder) {
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::path(dataFolder) / "localization";
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const std::string file = it->path().filename().string();
      // The size test must come before the comparison: "_en.csv" has 7 characters, and for a
      // shorter name the unsigned subtraction would wrap round to a huge offset.
      if (!it->is_regular_file() || file.size() < 7 || file.compare(file.size() - 7, 7, "_en.csv") != 0) continue;
      auto text = ostrel::File::ReadAllText(it->path().string());
      if (!text) continue;
      // Column 0 holds the key and column 1 the English text, stored here in reverse. The header
      // row and rows with fewer than two columns are skipped. emplace does not overwrite, so when
      // two keys share a text the one read first is kept.
      for (const auto& row : ostrel::ui::Localization::ParseCSV(*text))
        if (row.size() >= 2 && row[0] != "KEY") keys_.emplace(row[1], row[0]);
    }
  }
  std::string KeyOf(const std::string& text) const {
    auto it = keys_.find(text);
    return it != keys_.end() ? it->second : text;
  }

 private:
  std::map<std::string, std::string> keys_;
};

}  // namespace

// Returns an empty string when a click at the object's position would land on it, else the reason
// why not. The screen point is written only after the earlier tests have passed, so a caller may
// use it only with an empty result. The popup players use this function; the driver has a member
// of the same name with looser rules.
std::string WhyNotClickable(ostrel::GameObject* go, ostrel::Vector2* at) {
  if (!go->activeInHierarchy()) return "inactive";
  auto* widget = go->GetComponent<ostrel::ui::UIWidget>();
  if (widget == nullptr) return "no widget";
  // A control that is still fading in counts as not clickable, so the popup players keep waiting
  // for it and do not press it half shown.
  if (widget->finalAlpha() < 0.99f) return "alpha " + std::to_string(widget->finalAlpha());
  auto* button = go->GetComponent<ostrel::ui::UIButton>();
  if (button == nullptr || !button->isEnabled()) return "button disabled";
  // The point has to be projected through the camera that draws the object's own layer. Another
  // camera would give a screen position where the object is not seen.
  ostrel::ui::UICamera* camera = ostrel::ui::UICamera::FindCameraForLayer(go->layer());
  ostrel::Camera* view = camera != nullptr ? camera->cachedCamera() : nullptr;
  if (view == nullptr) return "no interface camera";
  const ostrel::Vector3 s = view->WorldToScreenPoint(go->transform()->position());
  *at = ostrel::Vector2(s.x, s.y);
  // An object can be active and opaque and still lie under another one. The ray shows what a press
  // would really hit, and that must belong to the object's own hierarchy.
  ostrel::GameObject* hit = ostrel::ui::UICamera::Raycast(*at);
  if (hit == nullptr || !hit->transform()->IsChildOf(go->transform()))
    return "covered by " + (hit != nullptr ? hit->name() : std::string("nothing"));
  return {};
}

namespace {

// One player at one of the interface's popups: it reads each message the
// popup shows (its label, keyed back through the string tables, and the
// layout it offers) and answers it by clicking the layout's control: the
// continue control of a message, or the control the next queued answer names.
class PopupPlayer {
 public:
  PopupPlayer(std::string name, std::function<MessagePopup*()> popup, std::shared_ptr<const KeysByText> keys,
              std::shared_ptr<std::deque<std::string>> answers, std::shared_ptr<std::vector<std::string>> shown,
              std::shared_ptr<std::vector<std::string>> problems, std::shared_ptr<std::vector<AnswerTiming>> timings,
              std::function<void(ostrel::Vector2)> press)
      : name_(std::move(name)),
        popup_(std::move(popup)),
        keys_(std::move(keys)),
        answers_(std::move(answers)),
        shown_(std::move(shown)),
        problems_(std::move(problems)),
        timings_(std::move(timings)),
        press_(std::move(press)) {}

  MessagePopup* Popup() const { return popup_(); }
  bool IsShowingMessage() const {
    MessagePopup* p = Popup();
    return p != nullptr && p->IsShowingMessage();
  }
  // Grows by one on each frame in which a question is open and the answer queue is empty, and
  // returns to zero when a new message shows or the popup closes.
  int UnansweredFrames() const { return unansweredFrames_; }
  const std::string& Text() const { return text_; }

  // Advances one popup by a frame: it notices a new message, picks the control that answers it,
  // then presses until the press is seen to work. The caller must pass the frame counter that
  // PressAt schedules by, since the waits below compare the two.
  void Step(int frame) {
    MessagePopup* popup = Popup();
    if (popup == nullptr || !popup->IsShowingMessage()) {
      // Returning to Idle here also ends an answer that was still being clicked when the popup
      // closed for another reason.
      state_ = State::Idle;
      unansweredFrames_ = 0;
      return;
    }
    // A new message is recognised by the popup's show count and not by its text, because the same
    // question can be asked twice in a row and each showing needs an answer of its own.
    if (popup->ShowCount() != seenShows_) {
      seenShows_ = popup->ShowCount();
      text_ = keys_->KeyOf(popup->_textLabel ? popup->_textLabel->text() : std::string());
      kind_ = KindOf(*popup);
      // Kept until the answer has been accepted, when Click records them as the start of the
      // timing entry.
      shownAt_ = ostrel::Time::time();
      shownFrame_ = frame;
      const std::string line = name_ + " " + kind_ + ": " + text_;
      shown_->push_back(line);
      ostrel::Debug::Log("End-to-end: " + line);
      state_ = State::Deciding;
      unansweredFrames_ = 0;
    }
    // Two separate tests and not an else: Decide may move the state to Clicking, and the first
    // attempt at the press then happens in the same frame.
    if (state_ == State::Deciding) Decide();
    if (state_ == State::Clicking) Click(*popup, frame);
  }

 private:
  // Idle means that no message is open. Deciding looks for a control or waits for a queued answer,
  // and Clicking presses it. Answered means nothing more to do until the next showing, and it is
  // entered after a reported problem too.
  enum class State { Idle, Deciding, Clicking, Answered };
  // How many presses of one control may go without effect before the run is told that it does not
  // answer.
  static constexpr int kRetries = 10;
  // How many frames a control may stay unclickable, for instance while the popup fades in. The
  // count is compared with "greater than", so the 301st such frame reports the problem.
  static constexpr int kReadyFrames = 300;

  // A path that does not exist in the popup counts as not shown, so callers can probe for a layout
  // without checking first that it has the part.
  static bool On(MessagePopup& popup, const std::string& path) {
    ostrel::Transform* t = popup.transform()->Find(path);
    return t != nullptr && t->gameObject()->activeInHierarchy();
  }
  // The layout the popup offers, named as the script's log names it.
  static std::string KindOf(MessagePopup& popup) {
    // The first match decides, so the order matters: the layouts with more special controls are
    // tested before the plain question, and a popup with none of them is taken for a simple
    // message.
    if (On(popup, "Buttons/ButtonIncrease")) return "challenge";
    if (On(popup, "Buttons/PlayerChoice")) return "hero choice";
    if (On(popup, "Buttons/HighlightChoice")) return "spot choice";
    if (On(popup, "Buttons/ButtonConfirmAdditionalInfo")) return "information";
    if (On(popup, "Buttons/ButtonConfirm")) return "question";
    // A list of choices has no fixed control to look for. It is recognised by an active linked
    // button or, when there is none, by its cancel button alone.
    if (MessageButtonController* c = popup._buttonController.get()) {
      for (const auto& b : c->_linkedButtons)
        if (b && b->gameObject()->activeInHierarchy()) return "choice";
      if (c->_buttonCancelMultipleChoice && c->_buttonCancelMultipleChoice->gameObject()->activeInHierarchy())
        return "choice";
    }
    return "message";
  }

  // Turns the message's kind and the next queued answer into a list of preparatory presses and one
  // final control. The popup is dereferenced without a test because Step calls this only after
  // finding it open.
  void Decide() {
    MessagePopup& popup = *Popup();
    // A plain message uses up no queued answer. When it has no continue control, the empty path
    // tells Target that there is nothing to click.
    if (kind_ == "message") return Target(On(popup, "Buttons/ButtonNext") ? "Buttons/ButtonNext" : "");
    if (kind_ == "information") return Target("Buttons/ButtonConfirmAdditionalInfo");
    if (answers_->empty()) {
      // Waiting for the script: the driver notices a question left unanswered.
      ++unansweredFrames_;
      return;
    }
    const std::string answer = answers_->front();
    // The answer leaves the queue before it is known to fit. An answer that does not fit is
    // therefore not offered to a later question; it ends in Problem, which fails the run.
    answers_->pop_front();
    ostrel::Debug::Log("End-to-end: " + name_ + " answers \"" + text_ + "\" with " + answer);
    std::string path;
    // Drops presses left from an earlier message that closed before all of them were made.
    presses_.clear();
    MessageButtonController* c = popup._buttonController.get();
    const auto number = [&](std::string_view prefix) { return AnswerNumber(answer, prefix, 99); };
    // Each branch sets a path only for the answers its layout accepts. For the others the path
    // stays empty, and the test at the end reports that the answer does not fit.
    if (kind_ == "question") {
      if (answer == "confirm") path = "Buttons/ButtonConfirm";
      if (answer == "cancel") path = "Buttons/ButtonCancel";
    } else if (kind_ == "challenge") {
      // The counter starts at 0: one + a point, then the counter's confirm.
      if (auto sum = number("sum"); sum && c != nullptr) {
        // One press is queued for each missing point, together with the total it must produce.
        // With the counter at 0, "sum:3" queues presses that must show 1, 2 and 3, while "sum:0"
        // queues none and goes straight to the confirm control.
        for (int v = c->Sum() + 1; v <= *sum; ++v)
          presses_.push_back({"Buttons/ButtonIncrease", [c, v] { return c->Sum() == v; }, nullptr});
        path = "Buttons/CounterFrame/ButtonConfirmChallenge";
      } else if (answer == "skip" || answer == "cancel") {
        // A challenge has a single control for backing out, so skip and cancel mean the same here.
        path = "Buttons/CounterFrame/GridConfirmCancelChallenge/ButtonCancelChallenge";
      }
    } else if (kind_ == "hero choice") {
      if (auto hero = number("hero"); hero && c != nullptr) {
        const std::string portrait = "Buttons/PlayerChoice/GridPlayerChoice/Portrait_" + std::to_string(*hero);
        // Checked before the portrait is looked up by position below, so the pointer captured for
        // the marker test is known to have been found.
        if (!On(popup, portrait)) return Problem("the answer " + answer + " does not fit \"" + text_ + "\" on " + name_);
        // The reference is copied into the check because the check runs some frames later, after
        // the press has reached the interface.
        ostrel::Ref<ostrel::GameObject> marker = c->_highlightPlayerChoice;
        ostrel::Transform* at = popup.transform()->Find(portrait);
        // The marker moves onto the picked portrait.
        presses_.push_back({portrait, [marker, at] {
                              return marker && marker->activeSelf() &&
                                     (marker->transform()->position() - at->position()).magnitude() < 0.5f;
                            },
                            nullptr});
        path = "Buttons/PlayerChoice/GridPlayerChoiceConfirmation/ButtonConfirmPlayerChoice";
      } else if (answer == "skip") {
        path = "Buttons/PlayerChoice/GridPlayerChoiceConfirmation/ButtonSkipPlayerChoice";
      }
    } else if (kind_ == "spot choice") {
      if (auto spot = number("spot"); spot && c != nullptr) {
        // The script's number is an index into the spots of this very question, counted from 0.
        // The error names how many there are, since that depends on the state of the board.
        const size_t index = static_cast<size_t>(*spot);
        if (index >= c->_selectableHighlightsChoice.size() || !c->_selectableHighlightsChoice[index])
          return Problem("the answer " + answer + " does not fit \"" + text_ + "\" on " + name_ + " (" +
                         std::to_string(c->_selectableHighlightsChoice.size()) + " spots)");
        // The spots are board highlights: the tap on one reaches it as the board's tap does.
        ostrel::Ref<GameViewHighlight> highlight = c->_selectableHighlightsChoice[index];
        // Path and check are left empty because Press calls the highlight directly and needs
        // neither. The confirm control set below is still clicked in the usual way.
        presses_.push_back({"", nullptr, [highlight] {
                              if (highlight) highlight->OnHighlightClicked();
                            }});
        path = "Buttons/HighlightChoice/ButtonConfirmHighlightChoice";
      } else if (answer == "skip") {
        path = "Buttons/HighlightChoice/ButtonSkipHighlightChoice";
      }
    } else if (answer == "cancel") {
      path = "Buttons/GridMultipleChoice/ButtonCancelMultipleChoice";
    } else if (answer.rfind("choice:", 0) == 0) {
      // The first 7 characters are "choice:", so "choice:2" names the control Choice_2.
      path = "Buttons/GridMultipleChoice/Choice_" + answer.substr(7);
    }
    // The control must be drawn: a choice the popup does not offer does not fit.
    if (path.empty() || !On(popup, path)) return Problem("the answer " + answer + " does not fit \"" + text_ + "\" on " + name_);
    // The queued presses still run first; Click turns to this target only when their list is
    // empty.
    Target(path);
  }

  // Sets the control that finishes the answer and clears the counters, so that tries spent on an
  // earlier control do not count against this one.
  void Target(const std::string& path) {
    if (path.empty()) {
      // A message without its continue control is closed by its asker.
      state_ = State::Answered;
      return;
    }
    target_ = path;
    state_ = State::Clicking;
    attempts_ = 0;
    readyFrames_ = 0;
    clickedFrame_ = -1;
  }

  // Runs once per frame until the answer is accepted. The preparatory presses go first, and only
  // then is the target pressed and watched.
  void Click(MessagePopup& popup, int frame) {
    MessageButtonController* controller = popup._buttonController.get();
    if (!presses_.empty()) return Press(popup, frame);
    if (clickedFrame_ >= 0) {
      // A scripted click made in frame 100 presses in 101 and releases in 102, so its effect is
      // first judged in 103. Looking sooner would take a click still on its way for a dropped one.
      if (frame < clickedFrame_ + 3) return;  // the press and the release are still to come
      // The controller lets go of its hook once an answer has been taken, which is the sign that
      // the click worked. A controller that is gone altogether counts the same way.
      if (controller == nullptr || !controller->IsHooked()) {
        timings_->push_back({name_ + " " + text_, shownAt_, ostrel::Time::time(), shownFrame_, frame});
        state_ = State::Answered;
        return;
      }
      // The press was dropped (the input delay ran): press again.
      if (++attempts_ >= kRetries) return Problem("the button " + target_ + " of " + name_ + " did not answer");
      // Clearing the frame lets the code below press again at once, in this same call.
      clickedFrame_ = -1;
    }
    ostrel::Transform* t = popup.transform()->Find(target_);
    if (t == nullptr) return Problem("the popup " + name_ + " has no " + target_);
    ostrel::Vector2 at;
    const std::string why = WhyNotClickable(t->gameObject(), &at);
    if (!why.empty()) {
      // Problem sets the state to Answered, so the message is reported once even though the popup
      // stays open.
      if (++readyFrames_ > kReadyFrames) Problem("the button " + target_ + " of " + name_ + " cannot be clicked: " + why);
      return;
    }
    press_(at);
    clickedFrame_ = frame;
  }

  // The answer's clicks before its last (the counter's +, a portrait, a board spot), each checked by its effect.
  void Press(MessagePopup& popup, int frame) {
    // This refers to the front of the queue, so it must not be used after pop_front. The branches
    // below return right after popping.
    PopupPress& press = presses_.front();
    if (press.direct) {
      // As the popup's own controls: not while the input delay runs or another popup is on top.
      if (ScenarioServices::InputDelay() > 0.0f || !MessagePopup::IsPopupOnTop(&popup)) return;
      press.direct();
      // Popped without a check, unlike the pointer presses: a direct call cannot be dropped on its
      // way, so there is nothing to repeat.
      presses_.pop_front();
      return;
    }
    if (clickedFrame_ >= 0) {
      if (frame < clickedFrame_ + 3) return;
      clickedFrame_ = -1;
      // The press leaves the queue only when its effect is seen, for instance when the counter
      // stands at the expected total. Going on after a dropped press would confirm the wrong sum.
      if (press.took()) {
        presses_.pop_front();
        // The next press gets its full number of tries and its full waiting time.
        attempts_ = 0;
        readyFrames_ = 0;
        return;
      }
      // Dropped by the input delay: press again.
      if (++attempts_ >= kRetries) return Problem("the button " + press.path + " of " + name_ + " did not answer");
    }
    // Looked up again on each attempt, so no pointer to the control is kept from one frame to the
    // next.
    ostrel::Transform* t = popup.transform()->Find(press.path);
    if (t == nullptr) return Problem("the popup " + name_ + " has no " + press.path);
    ostrel::Vector2 at;
    const std::string why = WhyNotClickable(t->gameObject(), &at);
    if (!why.empty()) {
      if (++readyFrames_ > kReadyFrames) Problem("the button " + press.path + " of " + name_ + " cannot be clicked: " + why);
      return;
    }
    press_(at);
    clickedFrame_ = frame;
  }

  // Does not end the run itself. The driver reads the shared list at its next AfterFrame and fails
  // there, while the Answered state keeps this player from reporting the same trouble again.
  void Problem(const std::string& why) {
    problems_->push_back(why);
    state_ = State::Answered;
  }

  std::string name_;
  // Asked on each frame and not stored as a pointer, because the popups belong to the interface
  // scene and can go away or be replaced during a run.
  std::function<MessagePopup*()> popup_;
  std::shared_ptr<const KeysByText> keys_;
  // One queue for all three popups, also filled by the driver. The answers go out in script order
  // to whichever popup asks next, without naming it.
  std::shared_ptr<std::deque<std::string>> answers_;
  std::shared_ptr<std::vector<std::string>> shown_;
  // Written here, read and cleared by the driver's AfterFrame.
  std::shared_ptr<std::vector<std::string>> problems_;
  std::shared_ptr<std::vector<AnswerTiming>> timings_;
  // A click at a screen point, through the run's input (scripted or the window's).
  std::function<void(ostrel::Vector2)> press_;
  // One press that must come before the final control. It is either a path with a check of its
  // effect, or a direct call that has neither.
  struct PopupPress {
    std::string path;
    // Tells whether the press has had its effect. It is asked only for presses that go through the
    // pointer, so it may be empty when direct is set.
    std::function<bool()> took;
    std::function<void()> direct;  // a press that is no interface click
  };
  std::deque<PopupPress> presses_;
  State state_ = State::Idle;
  int seenShows_ = 0;
  std::string text_;
  std::string kind_;
  std::string target_;
  double shownAt_ = 0.0;
  int shownFrame_ = 0;
  int attempts_ = 0;
  int readyFrames_ = 0;
  // Frame of the press whose effect is being waited for, or -1 when none is under way. The
  // preparatory presses and the final one share it, as they never overlap.
  int clickedFrame_ = -1;
  int unansweredFrames_ = 0;
};

}  // namespace

// The players of the "UI" scene's main, enemy-activation and game-tutorial
// popups, which answer the display's messages by clicks.
class PopupAnswers {
 public:
  // Reads the string tables once and shares them among the players, since loading walks the whole
  // localization folder.
  PopupAnswers(std::shared_ptr<std::deque<std::string>> answers, std::shared_ptr<std::vector<std::string>> shown,
               std::shared_ptr<std::vector<std::string>> problems, std::shared_ptr<std::vector<AnswerTiming>> timings,
               std::function<void(ostrel::Vector2)> press) {
    auto keys = std::make_shared<KeysByText>();
    keys->Load(ostrel::Application::dataPath());
    // A pointer to a member stands for each popup, so the player can fetch the popup afresh from
    // the current interface. It gets null while no interface scene is loaded and picks up the new
    // popups when one returns.
    auto make = [&](const char* name, ostrel::Ref<MessagePopup> InterfacePopups::*field) {
      return std::make_unique<PopupPlayer>(
          name,
          [field]() -> MessagePopup* {
            InterfacePopups* popups = InterfacePopups::Current();
            return popups != nullptr ? (popups->*field).get() : nullptr;
          },
          keys, answers, shown, problems, timings, press);
    };
    players_.push_back(make("MessageDialog", &InterfacePopups::MessageDialog));
    players_.push_back(make("MessageDialogEnemyActivation", &InterfacePopups::MessageDialogEnemyActivation));
    players_.push_back(make("MessageDialogTutorialGameScene", &InterfacePopups::MessageDialogTutorialGameScene));
  }
  // The order is fixed: when two popups ask in the same frame, the one created first takes the
  // next queued answer.
  void Step(int frame) {
    for (auto& p : players_) p->Step(frame);
  }
  // The largest count and not the sum, since the limit is meant for a single question. Several
  // popups waiting a short time each do not fail the run.
  int UnansweredFrames() const {
    int most = 0;
    for (const auto& p : players_) most = std::max(most, p->UnansweredFrames());
    return most;
  }
  // The question that waits longest for an answer.
  std::string Unanswered() const {
    const PopupPlayer* longest = nullptr;
    for (const auto& p : players_)
      if (longest == nullptr || p->UnansweredFrames() > longest->UnansweredFrames()) longest = p.get();
    return longest != nullptr ? longest->Text() : std::string();
  }

 private:
  std::vector<std::unique_ptr<PopupPlayer>> players_;
};

// --- Driver ---------------------------------------------------------------------------------

namespace {

// Frames a question may wait for an answer before the run fails.
constexpr int kUnansweredLimit = 200;
// Idle frames before the next command runs, so that a routine that pauses
// between its steps is not taken for the end of a move.
constexpr int kIdleFrames = 3;

// Null covers both cases, no content loaded and no asset of that name, so callers report the same
// failure for either.
template <class T>
T* FindContent(const std::string& name) {
  ContentSet* content = ContentSet::Current();
  return content != nullptr ? content->Find<T>(name) : nullptr;
}

}  // namespace

// The shared lists are created here, before the popup players that write to them, and the driver
// keeps its own hold on them. What was shown can therefore still be read after the shutdown hook
// has destroyed the players.
EndToEndDriver::EndToEndDriver(std::vector<ScriptCommand> commands)
    : commands_(std::move(commands)),
      answers_(std::make_shared<std::deque<std::string>>()),
      shown_(std::make_shared<std::vector<std::string>>()),
      problems_(std::make_shared<std::vector<std::string>>()),
      timings_(std::make_shared<std::vector<AnswerTiming>>()) {}

EndToEndDriver::~EndToEndDriver() = default;

const std::vector<std::string>& EndToEndDriver::Shown() const { return *shown_; }
const std::deque<std::string>& EndToEndDriver::AnswersLeft() const { return *answers_; }

// The hooks hold a pointer to this driver, so it must live until the run has ended. A maxFrames of
// zero or less means no limit, as AfterFrame checks the limit only when it is positive.
RunHooks EndToEndDriver::Hooks(float fixedFrameSeconds, int maxFrames, bool windowed) {
  maxFrames_ = maxFrames;
  windowed_ = windowed;
  RunHooks hooks;
  hooks.fixedFrameSeconds = fixedFrameSeconds;
  hooks.beforeStart = [this](ostrel::Engine&) { BeforeStart(); };
  hooks.afterFrame = [this](ostrel::Engine&, int frame) { AfterFrame(frame); };
  // Undoes what BeforeStart set up: the network override goes back to its former value, the
  // players go away and the input source is cleared.
  hooks.beforeShutdown = [this](ostrel::Engine&) {
    if (cloudRun_) ostrel::NetworkStatus::SetOverride(reachabilityBefore_);
    players_.reset();
    ostrel::Input::SetSource(nullptr);
  };
  return hooks;
}

namespace {
// The live cloud save; never searches the scenes.
MOSK::Core::CloudSave::CloudSaveController* CloudSave() {
  using Singleton = MOSK::Common::SingletonBehaviour<MOSK::Core::CloudSave::CloudSaveController>;
  return Singleton::IsInitialized() ? Singleton::Instance() : nullptr;
}
}  // namespace

// These two commands alone mark a run against servers, which turns on the forced online state and
// the minimum frame time.
bool EndToEndDriver::IsCloudRun() const {
  return std::any_of(commands_.begin(), commands_.end(),
                     [](const ScriptCommand& c) { return c.name == "cloud_idle" || c.name == "sign_in"; });
}

// Runs before the first frame. It must install the input source and the players here, since
// AfterFrame uses both from the start.
void EndToEndDriver::BeforeStart() {
  cloudRun_ = IsCloudRun();
  // Against servers: the device counts as online whatever its interfaces say.
  if (cloudRun_) {
    // The former value is read before it is replaced, so that the shutdown hook can put it back.
    reachabilityBefore_ = ostrel::NetworkStatus::Override();
    ostrel::NetworkStatus::SetOverride(ostrel::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  // With a window, presses go through the window's own event queue and the input source is left
  // alone. input_ then stays null, which the typing code relies on to choose its path.
  if (!windowed_) {
    input_ = std::make_shared<ostrel::ScriptedInputSource>();
    ostrel::Input::SetSource(input_);
  }
  players_ = std::make_unique<PopupAnswers>(answers_, shown_, problems_, timings_,
                                            [this](ostrel::Vector2 at) { PressAt(at); });
}

// Lets a command report its failure and hand back the matching step in one return statement.
EndToEndDriver::Step EndToEndDriver::Failed(const std::string& why) {
  Fail(why);
  return Step::Fail;
}

// Names the command that next_ points at. A failure found between two commands, such as a move
// that ended in the wrong scene, is thus reported under the command that was about to run, and the
// message speaks of the previous move. After the last command only the reason is given.
void EndToEndDriver::Fail(const std::string& why) {
  const std::string line = next_ < commands_.size() ? "line " + std::to_string(commands_[next_].line) + " (" +
                                                          commands_[next_].name + "): " + why
                                                    : why;
  failures_.push_back(line);
  ostrel::Debug::LogError("End-to-end: " + line);
  // The exit status 3 sets a failed run apart from the 0 of the quit command. From then on
  // AfterFrame leaves early on the quit request, so the remaining commands do not run.
  ostrel::Application::Quit(3);
}

// Tells whether the game is still working on something the next command must wait for. The order
// of the tests is part of the result: an open message that waits for the script returns false
// before the round, the adventure's set-up and the other popups are looked at.
bool EndToEndDriver::Busy() const {
  if (LevelLoaderScenes::IsLoading()) return true;
  // A front-end transition holds the input blocker until the next screen is up.
  if (ScenarioServices::InputHolds() > 0) return true;
  if (GameData* data = GameData::Current(); data != nullptr && data->IsSaving()) return true;
  if (auto* cloud = CloudSave(); cloud != nullptr && cloud->IsSyncing()) return true;
  UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
  InterfacePopups* popups = InterfacePopups::Current();
  // Without an interface scene the list is empty and both loops below do nothing.
  const std::vector<MessagePopup*> shown =
      popups != nullptr ? std::vector<MessagePopup*>{popups->MessageDialog.get(), popups->MessageDialogEnemyActivation.get(),
                                                     popups->MessageDialogTutorialGameScene.get()}
                        : std::vector<MessagePopup*>{};
  // A message that waits for code to close it (a tutorial's "click there") waits for the script's
  // click, even inside the game event that showed it.
  for (MessagePopup* popup : shown)
    if (popup != nullptr && popup->IsOpenMessage()) return false;
  // An ending round or a running set-up can pause between its steps with no message and no input
  // hold, so both are asked for directly.
  if (GameController* gc = GameController::Current()) {
    if (gc->IsEndingRound()) return true;
    if (Adventure* adventure = gc->CurrentAdventure(); adventure != nullptr && adventure->IsRunningSetup()) return true;
  }
  // On the title screen or the map there is no game display to ask, so the general message state
  // decides alone.
  if (hud == nullptr || popups == nullptr) return ScenarioServices::IsShowingMessage();
  if (hud->IsSpawnRandomAnimating) return true;
  // Reached only when no open message is waiting for a click. A message that still shows here is
  // the popup players' to answer.
  for (MessagePopup* popup : shown)
    if (popup != nullptr && popup->IsShowingMessage()) return true;
  return false;
}

// The driver's work for one frame, in a fixed order: release a pending press, look for a quit or a
// problem, let the popup players act, then start or continue a command. Popups come before
// commands so that a question raised by one command is answered while the next one waits.
void EndToEndDriver::AfterFrame(int frame) {
  // Against servers a frame lasts at least 20 ms, so replies come within a
  // few frames as they would in a played game.
  if (cloudRun_) {
    const auto now = std::chrono::steady_clock::now();
    // Measured from the end of the previous wait, so a frame that already took 20 ms is not
    // delayed further.
    const auto due = lastFrame_ + std::chrono::milliseconds(20);
    if (now < due) std::this_thread::sleep_until(due);
    lastFrame_ = std::chrono::steady_clock::now();
  }
  // A window press (a command's or a popup answer's) is released on the next frame.
#ifdef VARN_HAS_WINDOW_BACKEND
  if (pendingReleaseFrame_ >= 0 && ostrel::Time::frameCount() >= pendingReleaseFrame_) {
    // A copy of the press with only its type changed, so the release reaches the same pixel with
    // the same button.
    SDL_Event up = pendingRelease_;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&up);
    pendingReleaseFrame_ = -1;
  }
#endif
  // Comes before the other checks so that nothing more is pressed or reported while the
  // application closes. It also stops the run after Fail, which asks for the quit itself.
  if (ostrel::Application::quitRequested()) {
    // A click that quit the application (the title's Quit) has done its work.
    if (clickSent_ >= 0 && failures_.empty() && next_ < commands_.size()) {
      clickSent_ = -1;
      phase_ = 0;
      // Counts the click as done, since there will be no further frame in which its command could
      // finish. With a recorded failure this is skipped, so a failed command is not passed over.
      ++next_;
    }
    return;
  }
  if (!problems_->empty()) {
    // Only the first problem is reported. Others found in the same frame are cleared with it, as
    // they often follow from the first.
    const std::string problem = problems_->front();
    problems_->clear();
    return Fail(problem);
  }
  // The players get the engine's own frame counter and not the hook's argument, because PressAt
  // schedules its clicks by that counter and the players compare the two.
  if (players_) players_->Step(ostrel::Time::frameCount());
  ContinueCutscene();
  if (players_ && players_->UnansweredFrames() > kUnansweredLimit)
    return Fail("the question \"" + players_->Unanswered() + "\" waits for an answer");
  if (maxFrames_ > 0 && frame >= maxFrames_)
    return Fail("the run took more than " + std::to_string(maxFrames_) + " frames");
  // The application is up once its start-up sequence has shown the title menu.
  if (!PersistentGameObject::IsInitialized() || !PersistentGameObject::Instance()->IsLoaded()) return;
  // Only answers go round this loop more than once, so several can be queued in a single frame.
  // Any other command returns from inside it and takes at least one frame.
  while (next_ < commands_.size()) {
    const ScriptCommand& command = commands_[next_];
    if (command.name == "answer") {
      // Queued at once, without waiting for the game to be idle. The question may already be open,
      // and waiting for it to close before supplying its answer would never end.
      answers_->push_back(command.words[0]);
      trace_.push_back(std::to_string(frame) + " answer " + command.words[0]);
      ++next_;
      continue;
    }
    // Phase 0 means that the command has not started. The idle wait applies only then; a running
    // command does its own waiting.
    if (phase_ == 0) {
      // Counts idle frames in a row; a single busy frame sets it back to 0.
      idleFrames_ = Busy() ? 0 : idleFrames_ + 1;
      // A capture of an effect is taken while the effect holds the input.
      const bool duringHold = command.name == "screenshot" && command.Get("during") == "hold";
      // The phase stays 0 on this return, so the command's first call still sees phase 0 when it
      // finally runs.
      if (idleFrames_ < kIdleFrames && !duringHold) return;
      // The move the previous command started ended where it should.
      if (expectedScene_) {
        // The expectation is cleared before it is tested, so it is used once, for the first
        // command after the move. A move made by the last command of a script is not checked here.
        const Scene expected = *expectedScene_;
        expectedScene_.reset();
        GameController* gc = GameController::Current();
        if (LevelLoaderScenes::CurrentScene() != expected)
          return Fail("the previous move ended in scene " +
                      std::to_string(static_cast<int>(LevelLoaderScenes::CurrentScene())) + ", not " +
                      std::to_string(static_cast<int>(expected)));
        // The right scene alone is not enough: the game scene can be up with no adventure in it,
        // and the game commands would then have nothing to act on.
        if (expected == Scene::Game && (gc == nullptr || gc->CurrentAdventure() == nullptr))
          return Fail("the previous move ended in the game scene without an adventure");
      }
      trace_.push_back(std::to_string(frame) + " " + command.name);
      ostrel::Debug::Log("End-to-end: " + command.name + " (line " + std::to_string(command.line) + ")");
    }
    // The command is called once per frame with phases 0, 1, 2 and so on until it no longer
    // returns Wait. Most commands use phase 0 to reset the members they keep between calls.
    const Step step = Run(command, phase_);
    if (step == Step::Fail) return;
    if (step == Step::Wait) {
      ++phase_;
      return;
    }
    // Leaves nothing of this command's counting behind, so the next one starts at phase 0 and
    // needs a new row of idle frames.
    phase_ = 0;
    idleFrames_ = 0;
    ++next_;
    // The command has started something; the next one waits for it.
    return;
  }
}

// Performs one frame's worth of a command. Arguments are dereferenced straight from ParseInt
// because the parser has already refused scripts where that would fail. Commands that work in any
// scene come first; those below the adventure check need a running game.
EndToEndDriver::Step EndToEndDriver::Run(const ScriptCommand& command, int phase) {
  GameController* gc = GameController::Current();
  LevelLoader* loader = LevelLoader::Current();
  const std::string& name = command.name;

  if (name == "quit") {
    // Ends the run with status 0, the successful result.
    ostrel::Application::Quit(0);
    return Step::Done;
  }

  if (name == "seed") {
    if (loader == nullptr) return Failed("no scene loader");
    const int32_t seed = *ParseInt(command.Get("value"));
    // The source returns the same number each time it is asked, so each load that draws a seed
    // from it gets this one until another seed or embark command replaces it.
    loader->SeedSource = [seed] { return seed; };
    // Spawns and dealt encounters draw on the shared generator: the run repeats them too.
    ostrel::Random::InitState(seed);
    return Step::Done;
  }

  if (name == "cloud_idle") {
    // No sync, no transfer in flight and no question of the sync waiting.
    auto* cloud = CloudSave();
    if (cloud == nullptr) return Failed("no cloud save");
    // Both conditions are needed: a sync that stopped to ask the player something is not finished,
    // even if nothing is being transferred. The step has no time limit of its own and relies on
    // the run's frame limit.
    return cloud->IsSynced() && !cloud->WaitingForUserInput() ? Step::Done : Step::Wait;
  }

  if (name == "summary") {
    summaries_.push_back(SlotSummary(*ParseInt(command.Get("slot"))));
    return Step::Done;
  }

  if (name == "click" || name == "type") return Click(command, phase);

  if (name == "screenshot") return Screenshot(command, phase);

  if (name == "sign_in") return SignIn(command, phase);

  if (name == "wait") {
    // Game time, as the routines the script waits on count it.
    if (phase == 0) waitUntil_ = ostrel::Time::time() + *ParseSeconds(command.Get("seconds"));
    // A wait of zero seconds is done on its first call, as the time already equals the target.
    return ostrel::Time::time() >= waitUntil_ ? Step::Done : Step::Wait;
  }

  if (name == "camera") {
    // The live camera of a resumed game is where its save left it.
    const int slot = *ParseInt(command.Get("slot"));
    // The file is read again for this command, so the comparison is with what is on disk and not
    // with the record the game holds in memory.
    const auto file = ReadSlotFile(SaveLoadUtility::GetFilePath(slot, false));
    std::string error;
    // With no file the reader is not called and the record stays empty, so a missing and an
    // unreadable save give the same failure.
    std::optional<SerializedGame> record = file ? ReadSavedGame(*file, &error) : std::nullopt;
    if (!record) return Failed("slot " + std::to_string(slot) + " holds no readable game");
    // The resumed game's scene and its rig may still be on their way.
    ICameraController* cam = gc != nullptr ? gc->CurrentCamera() : nullptr;
    Adventure* resumed = gc != nullptr ? gc->CurrentAdventure() : nullptr;
    // The conditions hold together only once loading and set-up are over. Comparing earlier would
    // read the camera before the save's position had been applied.
    if (cam == nullptr || resumed == nullptr || LevelLoaderScenes::CurrentScene() != Scene::Game ||
        resumed->IsRunningSetup() || LevelLoaderScenes::IsLoading()) {
      if (phase > 1200) return Failed("no board camera");
      return Step::Wait;
    }
    const ostrel::Vector4& saved = record->AdventureData.CameraFocalPoint;
    const ostrel::Vector3 live = cam->FocalPoint();
    // The saved vector packs two things: x, y and z are the focal point and w is the zoom. The
    // tolerance of 0.01 absorbs the rounding of numbers that went through a text file.
    if ((live - ostrel::Vector3(saved.x, saved.y, saved.z)).magnitude() > 0.01f ||
        std::fabs(cam->ZoomPercentage() - saved.w) > 0.01f)
      return Failed("the live camera (" + Fixed2(live.x) + ", " + Fixed2(live.y) + ", zoom " +
                    Fixed2(cam->ZoomPercentage()) + ") is not the saved one (" + Fixed2(saved.x) + ", " +
                    Fixed2(saved.y) + ", zoom " + Fixed2(saved.w) + ")");
    return Step::Done;
  }

  if (name == "embark") return Embark(command, phase);

  if (name == "to_title") {
    if (loader == nullptr) return Failed("no scene loader");
    const Scene scene = LevelLoaderScenes::CurrentScene();
    // From a game the way out is through the menu, clicked as a player would. That takes several
    // frames, so the phase is handed on and QuitThroughMenu sets the expected scene itself.
    if (scene == Scene::Game) return QuitThroughMenu(phase);
    if (scene == Scene::MapRoom || scene == Scene::Rest) loader->RestSceneToTitlescreen();
    else return Failed("the title screen is reached from a game, the map or the rest scene only");
    // Not checked now, as the load has only just begun. AfterFrame compares the scene before the
    // next command starts.
    expectedScene_ = Scene::Titlescreen;
    return Step::Done;
  }

  // The game-scene commands.
  Adventure* adventure = gc != nullptr ? gc->CurrentAdventure() : nullptr;
  // The commands below rely on this check and use gc and the adventure without testing them again.
  if (adventure == nullptr || LevelLoaderScenes::CurrentScene() != Scene::Game)
    return Failed("no adventure is running");

  if (name == "end_round") {
    // The display's end-round button, clicked; its question shows on the main popup.
    const int frame = ostrel::Time::frameCount();
    // These members are shared with other commands, so they must be reset before the first press
    // or an earlier command's counts would carry over.
    if (phase == 0) {
      clickAttempts_ = 0;
      clickFrame_ = -1;
      shotTaken_ = false;
      shotStart_ = -1;
    }
    if (clickFrame_ >= 0) {
      if (frame < clickFrame_ + 3) return Step::Wait;  // the press and the release are still to come
      InterfacePopups* popups = InterfacePopups::Current();
      // The question is looked for before the round's own state, since a shot has to be taken
      // while the question is still open. The command is done as soon as the question shows; the
      // answer is left to the popup player.
      if (popups != nullptr && popups->MessageDialog && popups->MessageDialog->IsShowingMessage()) {
        bool taken = false;
        const Step shot = Shot(command, "MessageDialog/Buttons/ButtonConfirm", phase, &taken);
        // A finished or failed shot decides the step. Until then the command waits, even though
        // the question is already open.
        return taken || shot == Step::Fail ? shot : Step::Wait;
      }
      // The round can be ending with no question seen, for example when the popup player has
      // answered it already. That is a success unless a window run still owes a picture of the
      // question.
      if (gc->IsEndingRound()) {
        if (command.named.count("shot") && windowed_ && !shotTaken_) return Failed("the question closed before its shot");
        return Step::Done;
      }
      if (++clickAttempts_ >= 10) return Failed("the end-round button did not answer");
      // Forgets the press without effect, so the code below presses again in the same call. The
      // tenth try without a result has already failed above.
      clickFrame_ = -1;
    }
    UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
    ostrel::GameObject* button = hud != nullptr && hud->ButtonEndRound ? hud->ButtonEndRound->gameObject() : nullptr;
    if (button == nullptr) return Failed("the display has no end-round button");
    // A button the game refuses at this moment is an error in the script's course and fails at
    // once. One that is merely covered or fading is waited for below.
    if (const std::string gated = GatedOff(button, button->name()); !gated.empty()) return Failed(gated);
    ostrel::Vector2 at;
    if (const std::string why = WhyNotClickable(button, &at); !why.empty()) {
      if (phase > 300) return Failed("the end-round button cannot be clicked: " + why);
      return Step::Wait;
    }
    PressAt(at);
    // The effect is judged no sooner than three frames later, once the press and the release have
    // arrived.
    clickFrame_ = frame;
    return Step::Wait;
  }

  if (name == "pan") return Pan(command, phase);

  if (name == "hero_menu") return HeroMenu(command, phase);

  if (name == "player_attack") return PlayerAttack(command, phase);

  if (name == "tap") return Tap(command, phase);

  // Reached only when the command table accepts a name that has no branch above.
  return Failed("unknown command");
}

// --- Clicks on the interface -----------------------------------------------------------------

namespace {

// Frames a click waits for its object to become clickable.
constexpr int kClickLimit = 300;

// The object at a path of names below the interface root: each name is
// looked for among the descendants of the one before it.
ostrel::GameObject* FindUnder(ostrel::Transform* root, const std::string& path) {
  ostrel::Transform* at = root;
  std::stringstream names(path);
  std::string name;
  // A name that is not found ends the walk with null. An empty path takes no step and returns the
  // root itself.
  while (at != nullptr && std::getline(names, name, '/')) {
    // Looks through all direct children first and then goes down into each in turn, so a match one
    // level down wins over deeper ones. Names in a path may skip levels: "Panel/Button" finds a
    // Button at any depth below the first Panel, without trying a second Panel if that fails.
    // Inactive objects match too, which lets the caller report "inactive".
    std::function<ostrel::Transform*(ostrel::Transform*)> find = [&](ostrel::Transform* t) -> ostrel::Transform* {
      for (int i = 0; i < t->childCount(); ++i) {
        ostrel::Transform* c = t->GetChild(i);
        if (c->gameObject()->name() == name) return c;
      }
      for (int i = 0; i < t->childCount(); ++i)
        if (ostrel::Transform* deeper = find(t->GetChild(i))) return deeper;
      return nullptr;
    };
    at = find(at);
  }
  return at != nullptr ? at->gameObject() : nullptr;
}

// The display's root, which holds every panel and popup.
ostrel::GameObject* InterfaceRoot() {
  UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
  return hud != nullptr ? hud->gameObject() : nullptr;
}

// Walks from the hit object up through its parents. The object itself counts, so a collider on the
// button and one on a child of it are both accepted.
bool IsUnder(const ostrel::GameObject* hit, const ostrel::GameObject* go) {
  for (const ostrel::Transform* t = hit != nullptr ? hit->transform() : nullptr; t != nullptr; t = t->parent())
    if (t->gameObject() == go) return true;
  return false;
}

// The world centre of an object: its collider, else its widgets.
ostrel::Vector3 CentreOf(ostrel::GameObject* go) {
  if (auto* box = go->GetComponent<ostrel::BoxCollider>()) return box->bounds().center;
  return ostrel::ui::UITools::CalculateAbsoluteWidgetBounds(go->transform()).center;
}

}  // namespace

// Works through four stages, one frame at a time: open the menu, press the tab, read the page and
// write a line about it, then close the menu. The stage and the frame of the last press are
// members because they must last from call to call.
EndToEndDriver::Step EndToEndDriver::HeroMenu(const ScriptCommand& command, int phase) {
  UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
  UIHeroMenuDialog* menu = hud != nullptr ? hud->HeroMenu.get() : nullptr;
  if (menu == nullptr || !hud->ButtonHeroMenu) return Failed("the display has no hero menu");
  const int frame = ostrel::Time::frameCount();
  if (phase == 0) {
    heroMenuStage_ = 0;
    heroMenuPress_ = -1;
  }
  // One limit covers all stages together, and it is how a button that never becomes clickable ends
  // the command, as the press helper below only waits.
  if (phase > 1200) return Failed("the hero menu did not answer at stage " + std::to_string(heroMenuStage_));
  // A press and its release take the next frames; a tween a few more.
  if (heroMenuPress_ >= 0 && frame < heroMenuPress_ + 3) return Step::Wait;
  // Returns Wait in all cases. A missing or covered button is tried again on a later frame, and a
  // sent press is remembered by its frame.
  const auto press = [&](ostrel::GameObject* go) {
    ostrel::Vector2 at;
    if (go == nullptr || !WhyNotClickable(go, &at).empty()) return Step::Wait;
    PressAt(at);
    heroMenuPress_ = frame;
    return Step::Wait;
  };
  const std::string tab = command.Get("tab");
  // The page numbers must agree with what PageIndex returns. Status is the remaining case and
  // takes 0.
  const int page = tab == "chronicle" ? 1 : tab == "inventory" ? 2 : 0;
  switch (heroMenuStage_) {
    case 0:
      // The transition has to be over as well, or the tabs would be pressed while they still move.
      // Clearing the press frame makes stage 1 start with a press of its own.
      if (menu->IsVisible() && !menu->IsTransitioning()) {
        heroMenuStage_ = 1;
        heroMenuPress_ = -1;
        return Step::Wait;
      }
      // The menu gets 30 frames to open before the button is pressed again. The general wait of 3
      // frames covers only the pointer events and not the opening.
      if (heroMenuPress_ >= 0 && frame < heroMenuPress_ + 30) return Step::Wait;
      return press(hud->ButtonHeroMenu->gameObject());
    case 1: {
      InfiniteListPopulator* rounds = menu->RoundScrollList.get();
      InfiniteListPopulator* rows = menu->MessageScrollList.get();
      const bool loading = (rounds != nullptr && rounds->PendingLoads() > 0) || (rows != nullptr && rows->PendingLoads() > 0);
      // A press is required even if the menu opens on the wanted page, so the tab itself is
      // exercised each time. The lists must have no loads pending, or their rows would be read too
      // early.
      if (menu->PageIndex() == page && heroMenuPress_ >= 0 && !loading) {
        heroMenuStage_ = 2;
        return Step::Wait;
      }
      // The right page is up but its lists are still loading, so waiting is enough. Only a page
      // that has not changed leads to another press of the tab below.
      if (heroMenuPress_ >= 0 && menu->PageIndex() == page) return Step::Wait;
      const ostrel::Ref<ostrel::Transform>& button = page == 1 ? menu->TabChronicle : page == 2 ? menu->TabInventory : menu->TabStatus;
      return press(button ? button->gameObject() : nullptr);
    }
    case 2: {
      KeysByText keys;
      keys.Load(ostrel::Application::dataPath());
      std::string line = "Hero menu " + tab + ":";
      if (page == 1) {
        // A list that is hidden or absent gives no rows, as a player would see none.
        const auto shown = [](InfiniteListPopulator* list) {
          return list != nullptr && list->gameObject()->activeInHierarchy() ? list->dataList : std::vector<std::string>{};
        };
        const std::vector<std::string> rows = shown(menu->MessageScrollList.get());
        const std::vector<std::string> rounds = shown(menu->RoundScrollList.get());
        // The rows are the running round's messages, in order.
        GameData* data = GameData::Current();
        GameController* gc = GameController::Current();
        Adventure* adventure = gc != nullptr ? gc->CurrentAdventure() : nullptr;
        // Stays null when there is no message cache or no running adventure; the comparison below
        // treats that as a failure.
        const std::vector<std::string>* logged =
            data != nullptr && data->MessageCache && adventure != nullptr
                ? data->MessageCache->GetMessages(adventure->ModelId(), -1, menu->ChronicleRound())
                : nullptr;
        // The chronicle must open on the round being played, since the messages fetched above were
        // those of the round it displays.
        if (GameData::GlobalVariables() == nullptr || menu->ChronicleRound() != GameData::GlobalVariables()->Round())
          return Failed("the chronicle does not open on the running round");
        // The whole lists are compared, so a missing row, an extra one or a changed order fails.
        if (logged == nullptr || rows != *logged) return Failed("the chronicle's rows are not the running round's messages");
        line += " round " + std::to_string(menu->ChronicleRound()) + " of";
        for (const std::string& r : rounds) line += " " + r;
        line += ", rows:";
        // Written as keys, so the line stays the same when the wording of a text changes.
        for (const std::string& r : rows) line += " " + keys.KeyOf(r);
      } else if (page == 2) {
        int items = 0;
        // Inventory slots exist whether or not they are filled; only the active ones hold an item
        // on display.
        for (const auto& slot : menu->Items_HeroInventory) items += slot && slot->gameObject()->activeSelf() ? 1 : 0;
        line += " " + std::to_string(items) + " hero items";
      } else {
        int portraits = 0;
        for (const auto& p : menu->HeroPortraits) portraits += p && p->gameObject()->activeSelf() ? 1 : 0;
        line += " " + std::to_string(portraits) + " portraits";
      }
      shown_->push_back(line);
      ostrel::Debug::Log("End-to-end: " + line);
      // Cleared so that stage 3 presses the close button at once and does not wait out the time of
      // the tab press.
      heroMenuStage_ = 3;
      heroMenuPress_ = -1;
      return Step::Wait;
    }
    default:
      // Done only when the closing movement has ended, so the next command does not meet a menu
      // that is still sliding away.
      if (!menu->IsVisible() && !menu->IsTransitioning()) return Step::Done;
      if (heroMenuPress_ >= 0 && frame < heroMenuPress_ + 30) return Step::Wait;
      return press(menu->transform()->Find("ButtonClose") != nullptr ? menu->transform()->Find("ButtonClose")->gameObject()
                                                                      : nullptr);
  }
}

// The driver's version of the test. It also accepts objects whose widget sits on a child and
// objects with no button at all, and it takes the point from the middle of the object instead of
// its origin. needsEnabled is false for captures, where a greyed-out button may be shown but not
// pressed. The point is set only when the result is empty or a ray was cast.
std::string EndToEndDriver::WhyNotClickable(ostrel::GameObject* go, ostrel::Vector2* screen, bool needsEnabled) const {
  if (go == nullptr) return "not found";
  if (!go->activeInHierarchy()) return "inactive";
  auto* widget = go->GetComponent<ostrel::ui::UIWidget>();
  if (widget == nullptr) widget = go->GetComponentInChildren<ostrel::ui::UIWidget>();
  if (widget != nullptr) {
    // Computed now through the parents, so a panel that is fading makes its children count as not
    // yet shown.
    const float alpha = widget->CalculateFinalAlpha();
    if (alpha < 0.99f) return "alpha " + ostrel::Format("{0:F2}", alpha);
  }
  if (auto* button = go->GetComponent<ostrel::ui::UIButton>(); button != nullptr && !button->isEnabled()) {
    if (needsEnabled) return "button disabled";
    // Shown but disabled: rays pass through it, so its place is all there is to check.
    const ostrel::Vector3 c = CentreOf(go);
    *screen = {c.x + ostrel::Screen::width() / 2.0f, c.y + ostrel::Screen::height() / 2.0f};
    return {};
  }
  // Interface positions are measured from the middle of the screen, and screen points from its
  // corner. On a 1280 by 720 screen, a centre at (0, 0) becomes the point (640, 360).
  const ostrel::Vector3 c = CentreOf(go);
  *screen = {c.x + ostrel::Screen::width() / 2.0f, c.y + ostrel::Screen::height() / 2.0f};
  ostrel::GameObject* hit = ostrel::ui::UICamera::Raycast(*screen);
  if (hit == nullptr) return "nothing under its centre";
  if (!IsUnder(hit, go)) {
    // The covering object's top-most named part (the blocker's collider is a child of Panel_InputBlocker).
    const ostrel::GameObject* cover = hit;
    for (const ostrel::Transform* t = hit->transform(); t != nullptr; t = t->parent())
      if (t->gameObject()->name() == "Panel_InputBlocker") cover = t->gameObject();
    return "covered by " + cover->name();
  }
  return {};
}

// Sends one left click. Without a window the press and the release are scheduled for the next two
// frames. With one, the press is queued now and AfterFrame sends the release a frame later, so
// callers must wait about three frames before judging the effect.
void EndToEndDriver::PressAt(ostrel::Vector2 screen) {
  const int frame = ostrel::Time::frameCount();
  if (!windowed_) {
    if (input_) input_->Click(frame + 1, frame + 2, 0, screen);
    return;
  }
#ifdef VARN_HAS_WINDOW_BACKEND
  // The window's pixels run from the top.
  const int x = static_cast<int>(screen.x), y = static_cast<int>(ostrel::Screen::height() - screen.y);
  // The pointer is moved first, so that the interface already has it over the target when the
  // button goes down.
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  // Kept for the release, which AfterFrame builds from this event. There is room for one pending
  // press, so a second click must not be sent before the first has been released.
  pendingRelease_ = e;
  pendingReleaseFrame_ = frame + 1;
  SDL_PushEvent(&e);
#endif
}

// Runs on every frame, outside the command list, so a script need not mention cutscenes. It notes
// each cutscene once and presses its continue button until it ends.
void EndToEndDriver::ContinueCutscene() {
  // The players read a playing cutscene, then press its continue button.
  auto* cutscene = dynamic_cast<CutsceneController*>(FrontEndServices::CutsceneController());
  if (cutscene == nullptr || !cutscene->IsPlaying || !cutscene->ButtonContinue) {
    // Marks the next cutscene as new, so it gets its own entries in the list of what was shown.
    cutsceneClick_ = -1;
    return;
  }
  const int frame = ostrel::Time::frameCount();
  if (cutsceneClick_ >= 0 && frame < cutsceneClick_ + 5) return;  // the press and the release are on their way
  ostrel::Vector2 at;
  if (!WhyNotClickable(cutscene->ButtonContinue->gameObject(), &at).empty()) return;
  // Only before the first press. Repeated presses of the same cutscene must not add its lines
  // again.
  if (cutsceneClick_ < 0) {
    const MOSK::Common::CutsceneModel* model = cutscene->LoadedCutscene();
    shown_->push_back("Cutscene: " + (model != nullptr ? std::string(model->TextKey) : std::string("none")));
    // Its narration reads while the players do.
    const ostrel::audio::IAudioManager* audio = ostrel::audio::Audio::Manager();
    // The sound group is asked at the moment the button first becomes clickable, so the entry
    // appears only if the narration is really playing then.
    if (audio != nullptr && audio->IsSoundGroupPlaying("Narration"))
      shown_->push_back("Narration: " + (model != nullptr ? model->NarrationClip : std::string()));
    // A windowed run keeps what the players saw.
    if (windowed_ && model != nullptr) CaptureWithChecks("cutscene_" + std::string(model->TextKey), "");
  }
  // The picture above is taken before this press, while the cutscene is still on the screen.
  PressAt(at);
  cutsceneClick_ = frame;
}

// Sends one pointer event: kind 0 moves, 1 presses and 2 releases the left button. Unlike PressAt
// it adds no release, so the caller spreads a drag over several frames and must end it itself.
void EndToEndDriver::SendPointer(int kind, ostrel::Vector2 screen) {
  const int frame = ostrel::Time::frameCount();
  if (!windowed_) {
    if (!input_) return;
    input_->AtFrame(frame + 1, kind == 0   ? ostrel::InputEvent::MouseMoveTo(screen)
                               : kind == 1 ? ostrel::InputEvent::MouseDown(0, screen)
                                           : ostrel::InputEvent::MouseUp(0, screen));
    return;
  }
#ifdef VARN_HAS_WINDOW_BACKEND
  // Window events count pixels from the top edge, while screen points count from the bottom, so
  // the vertical value is turned round.
  const int x = static_cast<int>(screen.x), y = static_cast<int>(ostrel::Screen::height() - screen.y);
  SDL_Event e{};
  if (kind == 0) {
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
  } else {
    e.type = kind == 1 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
  }
  SDL_PushEvent(&e);
#endif
}

// Drags the board and checks that the view followed. Phase 0 picks a start and moves the pointer
// there, phase 1 presses, phases 2 to 7 move in six steps, phase 8 releases, and the rest waits
// for the camera to settle.
EndToEndDriver::Step EndToEndDriver::Pan(const ScriptCommand& command, int phase) {
  constexpr int kSteps = 6;
  GameController* gc = GameController::Current();
  ICameraController* cam = gc != nullptr ? gc->CurrentCamera() : nullptr;
  if (cam == nullptr) return Failed("no board camera to pan");
  const ostrel::Vector2 delta(static_cast<float>(*ParseInt(command.Get("dx"))),
                              static_cast<float>(*ParseInt(command.Get("dy"))));
  if (phase == 0) {
    // A point of the board that no widget covers, for the drag to start on.
    panStart_.reset();
    const float w = static_cast<float>(ostrel::Screen::width()), h = static_cast<float>(ostrel::Screen::height());
    // Both ends of the drag must be free of widgets, since a press or a release over one would go
    // to the interface and not to the board. The first of the four points that passes is used.
    for (const ostrel::Vector2 at : {ostrel::Vector2(w * 0.5f, h * 0.45f), ostrel::Vector2(w * 0.4f, h * 0.5f),
                                     ostrel::Vector2(w * 0.6f, h * 0.55f), ostrel::Vector2(w * 0.5f, h * 0.3f)})
      if (ostrel::ui::UICamera::Raycast(at) == nullptr && ostrel::ui::UICamera::Raycast(at + delta) == nullptr) {
        panStart_ = at;
        break;
      }
    if (!panStart_) return Failed("no free board point to pan from");
    // Remembered before the pointer goes down, to tell at the end whether the drag moved the view
    // at all.
    panFrom_ = cam->FocalPoint();
    SendPointer(0, *panStart_);
    return Step::Wait;
  }
  if (phase == 1) {
    SendPointer(1, *panStart_);
    return Step::Wait;
  }
  if (phase <= 1 + kSteps) {
    // Phase 2 moves a sixth of the way and phase 7 the full distance. The movement is split so
    // that the camera sees a drag and not a jump.
    SendPointer(0, *panStart_ + delta * (static_cast<float>(phase - 1) / kSteps));
    return Step::Wait;
  }
  if (phase == 2 + kSteps) {
    SendPointer(2, *panStart_ + delta);
    panLast_ = cam->FocalPoint();
    panStill_ = 0;
    return Step::Wait;
  }
  // Then the momentum runs out and the spring brings the view back onto the map.
  const ostrel::Vector3 now = cam->FocalPoint();
  // Any frame with movement sets the count back to 0, so the view must stand still for 30 frames
  // in a row. A momentary halt between the momentum and the spring back does not count as the end.
  panStill_ = (now - panLast_).magnitude() < 1e-4f && !cam->IsCameraMoving() ? panStill_ + 1 : 0;
  panLast_ = now;
  if (panStill_ < 30) {
    if (phase > 2000) return Failed("the view did not settle after the pan");
    return Step::Wait;
  }
  // Fails a drag that had no effect, and also one whose whole movement was undone when the view
  // was brought back onto the map.
  if ((now - panFrom_).magnitude() < 0.05f) return Failed("the pan did not move the camera");
  return Step::Done;
}

// Presses one object and, for type, then replaces its text. SignIn calls it too with commands it
// builds itself, so the phase must count from the start of that one click. clickSent_ holds the
// phase of the press, or -1 while the object is still being waited for.
EndToEndDriver::Step EndToEndDriver::Click(const ScriptCommand& command, int phase) {
  ostrel::GameObject* root = InterfaceRoot();
  if (root == nullptr) return Failed("no interface root");
  // Found again on each call, because a dialog may be built or replaced while the click waits for
  // it.
  ostrel::GameObject* go = FindUnder(root->transform(), command.words[0]);
  if (clickSent_ < 0) {
    // A shown display button the gate refuses: the player was not meant to press it now.
    if (go != nullptr && go->activeInHierarchy())
      if (const std::string gated = GatedOff(go, command.words[0]); !gated.empty()) return Failed(gated);
    ostrel::Vector2 screen;
    const std::string why = WhyNotClickable(go, &screen);
    if (!why.empty()) {
      // An object that cannot be clicked yet is waited for, up to 300 frames. The reason given is
      // the one from the last frame.
      if (phase >= kClickLimit) return Failed(command.words[0] + " cannot be clicked: " + why);
      return Step::Wait;
    }
    PressAt(screen);
    clickSent_ = phase;
    return Step::Wait;
  }
  // The press and the release reach the interface over the next frames.
  if (phase < clickSent_ + 3) return Step::Wait;
  // Runs in a single phase, once the click has given the field the focus. It counts the characters
  // already in the field so that each can be erased before the text is typed.
  if (command.name == "type" && phase == clickSent_ + 3) {
    const int frame = ostrel::Time::frameCount();
    auto* label = go != nullptr ? go->GetComponentInChildren<ostrel::ui::UILabel>() : nullptr;
    const size_t erase = label != nullptr ? label->text().size() : 0;
    if (input_) {
      // With "abc" in the field there are three Backspaces, at frames +1, +3 and +5, each released
      // one frame later. The new text follows at +8, after the last release.
      for (size_t i = 0; i < erase; ++i)
        input_->KeyPress(frame + 1 + 2 * static_cast<int>(i), frame + 2 + 2 * static_cast<int>(i), ostrel::KeyCode::Backspace);
      input_->Type(frame + 2 + 2 * static_cast<int>(erase), command.Get("text"));
    }
    // The number of frames to stay in this command, so the keys have all arrived before the next
    // click. Three old characters give 4 + 6 = 10. The window branch below works its schedule back
    // from the same number.
    typeFrames_ = 4 + 2 * static_cast<int>(erase);
    return Step::Wait;
  }
#ifdef VARN_HAS_WINDOW_BACKEND
  // In a window the keys go through the window's event queue: one Backspace a frame pair, then the text.
  if (command.name == "type" && windowed_ && phase < clickSent_ + 3 + typeFrames_) {
    // Starts at 0 on the frame after the field was measured, as that frame was phase clickSent_ +
    // 3.
    const int k = phase - clickSent_ - 4;
    // Recovers the number of characters to erase: with typeFrames_ at 10, (10 - 4) / 2 gives 3.
    const int erase = (typeFrames_ - 4) / 2;
    SDL_Event e{};
    // Even steps press Backspace and odd steps release it. For three characters these are steps 0
    // to 5, step 6 sends the text, and the steps that remain give it time to arrive.
    if (k < 2 * erase) {
      e.type = k % 2 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.sym = SDLK_BACKSPACE;
      e.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
      SDL_PushEvent(&e);
    } else if (k == 2 * erase) {
      // The event carries its text in a fixed array, so a longer text is cut to leave room for the
      // closing zero.
      const std::string text = command.Get("text").substr(0, sizeof(e.text.text) - 1);
      e.type = SDL_TEXTINPUT;
      std::copy(text.begin(), text.end(), e.text.text);
      e.text.text[text.size()] = '\0';
      SDL_PushEvent(&e);
    }
    return Step::Wait;
  }
#endif
  if (command.name == "type" && phase < clickSent_ + 3 + typeFrames_) return Step::Wait;
  // Both members are shared, so they must be back at rest before the next click, whether that is a
  // command or another step of a sign-in.
  clickSent_ = -1;
  typeFrames_ = 0;
  return Step::Done;
}

// Signs in through the real dialog: asks the gate for a token, which brings the dialog up, then
// plays a list of clicks and typed texts through Click. Later pages may add further clicks to the
// list. The callback's outcome and the state of the dialog together decide when it is done.
EndToEndDriver::Step EndToEndDriver::SignIn(const ScriptCommand& command, int phase) {
  using KelvaneNet::UserInterface::SSO::WidgetSSOManager;
  namespace F = KelvaneNet::Foundation;
  auto* gate = F::CoreApplication::HasInstance()
                   ? dynamic_cast<KelvaneNet::Network::OAuthGate*>(F::CoreApplication::Instance()->OAuthGate())
                   : nullptr;
  if (gate == nullptr) return Failed("the application has no OAuth gate");
  // Builds a command as the parser would, so Click can run it unchanged. An empty text is left
  // out, and Click then reads the empty fallback. Failures still name the sign_in line, because
  // Fail looks at the script's own command.
  auto step = [](std::string name, std::string path, std::string text = {}) {
    ScriptCommand c;
    c.name = std::move(name);
    c.words = {std::move(path)};
    if (!text.empty()) c.named["text"] = std::move(text);
    return c;
  };
  const std::string dialog = "WidgetSSOManager/PanelSSOManager/";
  if (phase == 0) {
    signInSteps_ = {step("click", dialog + "PanelWelcomeDialog/ButtonSignIn"),
                    step("type", dialog + "PanelLogin/InputUsername", command.Get("login")),
                    step("type", dialog + "PanelLogin/InputPassword", command.Get("password")),
                    step("click", dialog + "PanelLogin/ButtonSignIn")};
    signInNext_ = 0;
    // -1 means that the gate has not been asked yet. Afterwards this holds the phase at which the
    // current step began.
    signInPhase_ = -1;
    // 0 while the gate is working, 1 for a token and -1 for an error. It is shared with the
    // callback, which may answer after this call has returned.
    signInOutcome_ = std::make_shared<int>(0);
  }
  // The start-up's own connect chain ends first.
  if (signInPhase_ < 0) {
    if (gate->IsRetrievingPrivateToken()) {
      if (phase > 6000) return Failed("the connect chain did not end");
      return Step::Wait;
    }
    // Someone is already signed in, so no dialog will appear and there is nothing to click.
    if (gate->HasPrivateToken()) return Step::Done;
    std::shared_ptr<int> outcome = signInOutcome_;
    gate->GetPrivateAccessToken(false, [outcome](std::shared_ptr<KelvaneNet::Network::OAuthError> error) {
      *outcome = error ? -1 : 1;
    });
    // The next call comes with phase + 1, so Click sees its own phase start at 0.
    signInPhase_ = phase + 1;
    return Step::Wait;
  }
  WidgetSSOManager* sso = WidgetSSOManager::Find();
  if (sso == nullptr) return Failed("no sign-in dialog");
  if (*signInOutcome_ < 0) return Failed("the gate's sign-in failed");
  if (signInNext_ < signInSteps_.size()) {
    // Click gets the phase relative to the start of this step, so each step has the full waiting
    // time for its control.
    const Step s = Click(signInSteps_[signInNext_], phase - signInPhase_);
    if (s == Step::Done) {
      ++signInNext_;
      signInPhase_ = phase + 1;
      return Step::Wait;
    }
    return s;
  }
  // After the sign-in button: the error label, the acknowledgement or the account page.
  if (sso->LabelErrorMessage && sso->LabelErrorMessage->gameObject()->activeInHierarchy() &&
      !sso->LabelErrorMessage->text().empty())
    return Failed("the dialog says \"" + sso->LabelErrorMessage->text() + "\"");
  // Compares with the last step in the list, so that a click added below is not added again while
  // its page is still on the screen.
  auto pushedLast = [&](const std::string& path) { return signInSteps_.back().words[0] == dialog + path; };
  if (sso->PanelLoginAcknowledgement && sso->PanelLoginAcknowledgement->gameObject()->activeSelf() &&
      !sso->PanelUserInfo->gameObject()->activeSelf() && !pushedLast("PanelLoginAcknowledgement/ButtonAccept")) {
    // The list is longer than signInNext_ again, so the next call goes back to the Click branch
    // above and plays the added step.
    signInSteps_.push_back(step("click", dialog + "PanelLoginAcknowledgement/ButtonAccept"));
    signInPhase_ = phase;
    return Step::Wait;
  }
  if (*signInOutcome_ > 0 && sso->PanelUserInfo && sso->PanelUserInfo->gameObject()->activeSelf()) {
    // The account page shows that the sign-in has worked, but the dialog still lies over the game.
    // It is closed before the command counts as done.
    if (sso->IsVisible() && !pushedLast("ButtonClose")) {
      signInSteps_.push_back(step("click", dialog + "ButtonClose"));
      signInPhase_ = phase;
      return Step::Wait;
    }
    if (!sso->IsVisible()) return Step::Done;
  }
  // Covers a dialog that went away by itself after the token had arrived.
  if (*signInOutcome_ > 0 && !sso->IsVisible()) return Step::Done;
  // Counted from the last step and not from the start, so a slow beginning does not use up the
  // time for the reply.
  if (phase - signInPhase_ > 3000) return Failed("the dialog never reached the account page");
  return Step::Wait;
}

// Returns the reason when a display button is refused by the game's gate, and an empty string
// otherwise. Objects with no such button, buttons with no element and times without a gate all
// count as not gated. Callers fail on a reason at once, where they would wait for a button that is
// only covered.
std::string EndToEndDriver::GatedOff(ostrel::GameObject* go, const std::string& what) const {
  // The display's own buttons carry their element; the gate of a tutorial may refuse them.
  auto* button = go != nullptr ? go->GetComponent<MOSK::Common::MOSK_UIButton>() : nullptr;
  if (button == nullptr || button->Id == MOSK::Common::UI_Element::Invalid) return {};
  MOSK::Common::IUIGameServices* gate = MOSK::Common::InGameInterface::UIGame();
  if (gate == nullptr || gate->CanClickElement(button->Id)) return {};
  return "the element " + what + " is gated off";
}

// Starts the campaign's next adventure, or the one named. It is finished in a single call, since
// the load that follows is waited for by Busy and its result is checked through expectedScene_.
EndToEndDriver::Step EndToEndDriver::Embark(const ScriptCommand& command, int phase) {
  (void)phase;
  LevelLoader* loader = LevelLoader::Current();
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  const Scene scene = LevelLoaderScenes::CurrentScene();
  if (loader == nullptr || record == nullptr || (scene != Scene::MapRoom && scene != Scene::Rest))
    return Failed("an embark starts from the campaign map or the rest scene");
  ContentSet* content = ContentSet::Current();
  if (content == nullptr) return Failed("no content is loaded");
  AdventureModel* adventure = nullptr;
  if (command.named.count("adventure") != 0) {
    adventure = content->Find<AdventureModel>(command.Get("adventure"));
    if (adventure == nullptr) return Failed("unknown adventure " + command.Get("adventure"));
  } else {
    // Without an adventure= argument the campaign's own next one is taken, looked up by its
    // number.
    adventure = content->FindById<AdventureModel>(record->CurrentAdventureId);
    if (adventure == nullptr) return Failed("the campaign's next adventure " + std::to_string(record->CurrentAdventureId) + " is unknown");
  }
  // The map offers the next adventure and the alternatives the last one opened, nothing else.
  const std::vector<int>& alternatives = record->AlternativeAdventureIds;
  // Passes either the recorded next adventure or one of the recorded alternatives. An adventure
  // that exists but is not on offer is refused, as a player could not choose it.
  if (adventure->Id() != record->CurrentAdventureId &&
      std::find(alternatives.begin(), alternatives.end(), adventure->Id()) == alternatives.end())
    return Failed("the embark to " + command.Get("adventure") + " is not offered (next " +
                  std::to_string(record->CurrentAdventureId) + ", alternatives " + std::to_string(alternatives.size()) + ")");
  if (command.named.count("seed") != 0) {
    const int32_t seed = *ParseInt(command.Get("seed"));
    // The same effect as the seed command. It must be in place before the load below begins, which
    // may ask for the seed.
    loader->SeedSource = [seed] { return seed; };
    ostrel::Random::InitState(seed);
  }
  loader->RestSceneToGame(adventure);
  expectedScene_ = Scene::Game;
  return Step::Done;
}

namespace {
// A node's graph at rest: back in its start state, or in a state it never leaves.
bool AtRest(const ostrel::graphs::Fsm& fsm) {
  // A graph without an active state also counts as being at rest, because nothing in it is
  // running.
  const ostrel::graphs::FsmState* state = fsm.activeState();
  return state == nullptr || state->name() == fsm.startState() || state->transitions().empty();
}
}  // namespace

// Works in two halves. Until a node has been tapped it looks for the right one and for a moment
// when tapping is possible; after that it watches the node's graph until it rests. tapped_ marks
// which half is running and is cleared when the tap is done.
EndToEndDriver::Step EndToEndDriver::Tap(const ScriptCommand& command, int phase) {
  if (tapped_) {
    // The tap's graph runs its messages and questions; the next command waits until it rests.
    ostrel::graphs::Fsm* fsm = tapped_->Fsm() != nullptr ? tapped_->Fsm()->fsm() : nullptr;
    // The node has no graph to wait for, or no longer has one, so the tap is complete.
    if (fsm == nullptr) {
      tapped_.Reset();
      return Step::Done;
    }
    // Stays set once the graph has moved. Right after the tap the graph is still in its start
    // state, which by itself would look like a finished run.
    if (!AtRest(*fsm)) tapLeftRest_ = true;
    // A graph that has not moved within 30 frames is taken to have nothing to do. In both cases it
    // must also be at rest with the game idle.
    const bool settled = (tapLeftRest_ || phase - tapPhase_ > 30) && AtRest(*fsm) && !Busy();
    // The rest must last kIdleFrames frames in a row, so a graph that only passes through its
    // start state is not taken for finished.
    tapSettled_ = settled ? tapSettled_ + 1 : 0;
    if (tapSettled_ >= kIdleFrames) {
      tapped_.Reset();
      return Step::Done;
    }
    if (phase - tapPhase_ > 3000) return Failed("the graph of " + tapped_->Name() + " did not come to rest after the tap");
    return Step::Wait;
  }
  const bool explore = command.named.count("explore") != 0;
  const std::string what = explore ? command.Get("explore") : command.Get("encounter");
  int encounterId = -1;
  if (!explore) {
    // The script names the encounter by its asset while the nodes carry numbers, so the number is
    // looked up once here.
    auto* model = FindContent<EncounterModel>(what);
    if (model == nullptr) return Failed("unknown encounter " + what);
    encounterId = model->Id();
  }
  GameNode* node = nullptr;
  // What the board offers instead, for the failure's message.
  std::set<std::string> offered;
  // The first visible node that matches is taken. Hidden ones are skipped, since a player could
  // not tap them.
  for (GameNode* n : ostrel::FindObjectsOfType<GameNode>()) {
    if (!n->IsVisible() || !n->gameObject()->activeInHierarchy()) continue;
    if (explore) {
      if (n->NodeType != GameNodeTypes::Explore) continue;
      // The tile comes from the node's space when it has one, else from the objects above the
      // node.
      Tile* tile = n->Space && n->Space->Tile ? n->Space->Tile.get() : n->gameObject()->GetComponentInParent<Tile>();
      if (tile == nullptr || !tile->Model) continue;
      // The code the builders name tiles by: the model's asset ("Tile_101A").
      const std::string code = tile->Model->name();
      // Recorded before the comparison, so the list also holds the tiles that did not match. It
      // appears in the message only when none did. Being a set, it is sorted and free of repeats.
      offered.insert(code);
      if (code != what) continue;
    } else {
      if (n->NodeType != GameNodeTypes::Encounter) continue;
      // Encounters are listed by number here, not by the asset name the script uses.
      offered.insert(std::to_string(n->EncounterId));
      if (n->EncounterId != encounterId) continue;
    }
    node = n;
    break;
  }
  // A node the board is still revealing gets the click limit's time to show.
  std::string why;
  if (node == nullptr) {
    why = "no visible " + std::string(explore ? "explore node on tile " : "encounter node of ") + what + " (the board shows";
    for (const std::string& o : offered) why += " " + o;
    why += offered.empty() ? " none)" : ")";
  }
  else if (ScenarioServices::InputDelay() > 0.0f)
    why = "the input delay runs";
  else if (GameController* gc = GameController::Current(); gc != nullptr && gc->IsEndingRound())
    why = "the round is ending";
  else if (ScenarioServices::IsShowingMessage())
    why = "a message shows";
  // All these reasons can pass, so each is given up to 300 frames before the tap fails with the
  // latest one.
  if (!why.empty()) {
    if (phase >= kClickLimit) return Failed("tap " + what + ": " + why);
    return Step::Wait;
  }
  ostrel::Debug::Log("End-to-end: tap " + node->Name());
  // The node is called directly and not through the pointer. The tests above for the input delay,
  // an ending round and an open message therefore have to be made here first.
  node->Click();
  tapped_ = ostrel::Ref<GameNode>(node);
  // The waits in the second half count from this phase, so time spent looking for the node is not
  // charged to its graph.
  tapPhase_ = phase;
  tapLeftRest_ = false;
  tapSettled_ = 0;
  return Step::Wait;
}

// Plays an attack as a list of clicks in the enemy dialog. Each call makes or judges one click,
// and the list moves on only when the last click has shown its effect. Once the whole list is done
// it waits for the attack's own sequence to end.
EndToEndDriver::Step EndToEndDriver::PlayerAttack(const ScriptCommand& command, int phase) {
  UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
  EnemyMenu* bar = hud != nullptr ? hud->EnemyBar.get() : nullptr;
  EnemyInfoDialog* dialog = bar != nullptr ? bar->InfoDialog.get() : nullptr;
  if (dialog == nullptr) return Failed("the display has no enemy bar");
  const int damage = *ParseInt(command.Get("damage"));
  const std::vector<std::string> abilities = SplitList(command.Get("abilities"));
  if (phase == 0) {
    const int view = *ParseInt(command.Get("view"));
    // The view is an index from 0, so view 2 needs at least three views; the message therefore
    // names view + 1.
    if (view >= static_cast<int>(bar->Views().size()))
      return Failed("the enemy bar shows " + std::to_string(bar->Views().size()) + " views, not " + std::to_string(view + 1));
    // The empty path stands for the enemy view in the bar, which opens the dialog. For damage=2
    // and abilities=stun the list is: the view, ButtonCombat, ButtonPlus twice, the stun toggle,
    // ButtonConfirm and ButtonYes.
    attackClicks_ = {"", "InfoPanel/ButtonCombat"};
    for (int i = 0; i < damage; ++i) attackClicks_.push_back("CombatPanel/ButtonPlus");
    for (const std::string& a : abilities) attackClicks_.push_back(FindAbility(a)->toggle);
    attackClicks_.push_back("CombatPanel/ButtonConfirm");
    attackClicks_.push_back("DialogConfirmation/ButtonYes");
    attackNext_ = 0;
    attackRetries_ = 0;
    attackConfirmed_ = false;
    clickSent_ = -1;
    shotTaken_ = false;
    shotStart_ = -1;
  }
  // All clicks have been made. The last one was accepted because the blocker had come on, so the
  // blocker going off again marks the end.
  if (attackConfirmed_) {
    // The apply sequence holds the blocker until it has handed over to the adventure.
    if (hud->InputBlocker && hud->InputBlocker->activeSelf()) {
      if (phase >= 2000) return Failed("the attack's sequence did not end");
      return Step::Wait;
    }
    return Step::Done;
  }
  if (clickSent_ >= 0) {
    if (phase < clickSent_ + 3) return Step::Wait;
    clickSent_ = -1;
    const std::string& done = attackClicks_[attackNext_];
    // A press the input delay dropped is repeated: each click must show its effect.
    const int plusSoFar = static_cast<int>(
        std::count(attackClicks_.begin(), attackClicks_.begin() + static_cast<std::ptrdiff_t>(attackNext_) + 1,
                   std::string("CombatPanel/ButtonPlus")));
    bool took = true;
    if (done.empty())
      // Opening (its fade may still run): the bar records the group as the one shown.
      took = dialog->gameObject()->activeInHierarchy() && bar->CurSelectedGroup;
    else if (done == "InfoPanel/ButtonCombat")
      took = dialog->IsCombatPanelOpen();
    else if (done == "CombatPanel/ButtonPlus")
      took = dialog->DamageToApply() == plusSoFar;
    else if (done == "CombatPanel/ButtonConfirm")
      took = dialog->_dialogConfirmation && dialog->_dialogConfirmation->gameObject()->activeSelf();
    else if (done == "DialogConfirmation/ButtonYes")
      took = hud->InputBlocker && hud->InputBlocker->activeSelf();
    else
      for (const ScriptAbility& a : kScriptAbilities)
        if (done == a.toggle) took = dialog->IsAbilityActive(a.type);
    // attackNext_ stays where it is, so the same click is sent again further down. The tries are
    // added up over the whole attack and not per click.
    if (!took) {
      if (++attackRetries_ > 10) return Failed((done.empty() ? std::string("the enemy view") : done) + " did not answer its click");
    } else {
      ++attackNext_;
    }
    // Returning here matters: the code below would read past the end of the list.
    if (attackNext_ >= attackClicks_.size()) {
      attackConfirmed_ = true;
      return Step::Wait;
    }
  }
  const std::string& path = attackClicks_[attackNext_];
  // The calculator is complete at this point and closes after the confirmation, so a picture of it
  // has to be taken now. Shot is called on each frame until it reports that it is finished.
  if (path == "CombatPanel/ButtonConfirm") {
    // The calculator as the players left it, before they confirm.
    bool taken = false;
    const Step shot = Shot(command, "EnemyInfoDialog", phase, &taken);
    if (!taken) return shot;
  }
  ostrel::GameObject* go = nullptr;
  if (path.empty()) {
    // The views are read again and the index tested again, as the bar may have changed since phase
    // 0. A view that is gone gives null, which WhyNotClickable reports as "not found".
    const auto views = bar->Views();
    const size_t view = static_cast<size_t>(*ParseInt(command.Get("view")));
    go = view < views.size() ? views[view]->gameObject() : nullptr;
  } else {
    go = FindUnder(dialog->transform(), path);
  }
  ostrel::Vector2 screen;
  if (const std::string why = WhyNotClickable(go, &screen); !why.empty()) {
    // The limit grows with the position in the list: click 0 has until phase 300, and click 2
    // until phase 900. A single fixed limit would fail long attacks that are merely slow.
    if (phase >= kClickLimit * static_cast<int>(attackNext_ + 1))
      return Failed((path.empty() ? std::string("the enemy view") : path) + " cannot be clicked: " + why);
    return Step::Wait;
  }
  PressAt(screen);
  clickSent_ = phase;
  return Step::Wait;
}

// Waits until the listed objects are really on the screen, then writes the picture with their
// rectangles. Without a window there is nothing to capture and the command succeeds, so the same
// script runs both ways.
EndToEndDriver::Step EndToEndDriver::Screenshot(const ScriptCommand& command, int phase) {
  if (!windowed_) {
    ostrel::Debug::Log("End-to-end: screenshot " + command.Get("name") + " skipped (no window)");
    return Step::Done;
  }
  // The listed objects shown, at full alpha and on top, first (an opening dialog is waited for).
  // Texts (text=) take no clicks: they need only be shown at full alpha.
  const std::string texts = command.Get("text");
  // Clickable objects and texts are joined into one list, because both must be shown and both get
  // a rectangle in the output.
  const std::string checked = command.Get("check") + (texts.empty() ? "" : "," + texts);
  {
    ostrel::GameObject* root = InterfaceRoot();
    // Remembers which of the joined paths are texts, since only those may be covered or have
    // nothing to hit.
    std::set<std::string> textPaths;
    {
      std::stringstream names(texts);
      std::string path;
      while (std::getline(names, path, ',')) textPaths.insert(path);
    }
    std::stringstream names(checked);
    std::string path;
    while (root != nullptr && std::getline(names, path, ',')) {
      if (path.empty()) continue;
      ostrel::Vector2 screen;
      // The last argument allows disabled buttons, which may well be part of the picture.
      const std::string why = WhyNotClickable(FindUnder(root->transform(), path), &screen, false);
      // This reads the wording of the driver's WhyNotClickable. If either phrase is changed there
      // it must be changed here too, or texts and captures during an effect would wait until they
      // fail.
      const bool hitTestOnly = why == "nothing under its centre" || why.rfind("covered by ", 0) == 0;
      // While an effect holds the input its blocker lies over everything.
      if (why.empty() || (hitTestOnly && (textPaths.count(path) != 0 || command.Get("during") == "hold"))) continue;
      if (phase >= kClickLimit) return Failed("screenshot: " + path + " is not shown: " + why);
      // Leaves at the first object that is not ready. The next call starts again from the first
      // one, so all of them must hold in the same frame.
      return Step::Wait;
    }
  }
  std::string extra;
  if (command.named.count("location") != 0) {
    // The upcoming adventure's disc, projected through the map camera: a one-pixel rectangle.
    MapRoomVisuals* room = MapRoomVisuals::Current();
    AdventureModel* upcoming = GetUpcomingAdventure();
    ostrel::Transform* place = room != nullptr && upcoming != nullptr ? room->GetMapLocation(upcoming->Id()) : nullptr;
    ostrel::Camera* camera = room != nullptr ? room->MapCamera() : nullptr;
    if (place == nullptr || camera == nullptr) return Failed("screenshot: no map location of the upcoming adventure");
    ostrel::Transform* disc = place->Find("Disc");
    const ostrel::Vector3 p = camera->WorldToScreenPoint((disc != nullptr ? disc : place)->position());
    // The text starts with a comma because it normally follows other entries; CaptureWithChecks
    // drops it when there are none. The vertical value is turned round for an image counted from
    // the top: at a height of 720, a point at 0 becomes row 719.
    extra = ",\n  {\"path\": \"location:" + std::to_string(upcoming->Id()) + "\", \"rect\": [" +
            std::to_string(static_cast<int>(p.x)) + ", " + std::to_string(ostrel::Screen::height() - 1 - static_cast<int>(p.y)) +
            ", 1, 1], \"label\": [255, 255, 255]}";
  }
  return CaptureWithChecks(command.Get("name"), checked, extra);
}

// Leaves a game by two clicks, the menu button and then save and quit. quitStep_ tells which is
// next, and each is repeated until its effect is seen.
EndToEndDriver::Step EndToEndDriver::QuitThroughMenu(int phase) {
  // The display's menu button, then the menu page's save-and-quit button.
  UI_Game* hud = UI_Game::IsInitialized() ? UI_Game::Instance() : nullptr;
  if (hud == nullptr || !hud->ButtonMenu || !hud->MenuPage) return Failed("the display has no menu page");
  if (phase == 0) {
    quitStep_ = 0;
    quitRetries_ = 0;
    clickSent_ = -1;
  }
  if (clickSent_ >= 0) {
    if (phase < clickSent_ + 3) return Step::Wait;
    clickSent_ = -1;
    // The first click has worked when the menu page is shown or on its way. The second has worked
    // when a load has begun or the game scene has already been left.
    const bool took = quitStep_ == 0 ? hud->MenuPage->IsShownOrShowing() : LevelLoaderScenes::IsLoading() ||
                                                                              LevelLoaderScenes::CurrentScene() != Scene::Game;
    if (!took) {
      if (++quitRetries_ > 10) return Failed(quitStep_ == 0 ? "the menu button did not answer" : "Save and quit did not answer");
    } else if (++quitStep_ == 2) {
      expectedScene_ = Scene::Titlescreen;
      return Step::Done;
    }
  }
  // The second button is searched for below the menu page, so one of the same name elsewhere in
  // the display is not taken.
  ostrel::GameObject* go = quitStep_ == 0 ? hud->ButtonMenu->gameObject()
                                          : FindUnder(hud->MenuPage->transform(), "ButtonQuitCampaign");
  ostrel::Vector2 screen;
  if (const std::string why = WhyNotClickable(go, &screen); !why.empty()) {
    // The second button gets twice the limit, because the phase has been running since before the
    // first click.
    if (phase >= kClickLimit * (quitStep_ + 1)) return Failed(std::string(quitStep_ == 0 ? "the menu button" : "Save and quit") + " cannot be clicked: " + why);
    return Step::Wait;
  }
  PressAt(screen);
  clickSent_ = phase;
  return Step::Wait;
}

EndToEndDriver::Step EndToEndDriver::Shot(const ScriptCommand& command, const std::string& check, int phase,
                                          bool* done) {
  *done = true;
  // A command without a shot= argument, or one whose picture is already taken, has nothing to wait
  // for. The caller can therefore ask on every frame.
  if (shotTaken_ || command.named.count("shot") == 0) return Step::Done;
  if (!windowed_) {
    ostrel::Debug::Log("End-to-end: shot " + command.Get("shot") + " skipped (no window)");
    shotTaken_ = true;
    return Step::Done;
  }
  // The time limit counts from the first request. The command may have been running long before
  // the dialog was due, and that time must not be charged to the shot.
  if (shotStart_ < 0) shotStart_ = phase;
  ostrel::GameObject* root = InterfaceRoot();
  ostrel::Vector2 screen;
  if (const std::string why = WhyNotClickable(root != nullptr ? FindUnder(root->transform(), check) : nullptr, &screen, false);
      !why.empty()) {
    *done = false;
    if (phase - shotStart_ >= kClickLimit) return Failed("shot: " + check + " is not shown: " + why);
    return Step::Wait;
  }
  // Set before the capture, so the picture is attempted once.
  shotTaken_ = true;
  return CaptureWithChecks(command.Get("shot"), check);
}

// Writes name.png and, next to it, name.json with a rectangle and a label colour for each listed
// object, so the picture can be checked by position. The picture is taken first, and the
// rectangles are read in the same call, so both describe the same frame.
EndToEndDriver::Step EndToEndDriver::CaptureWithChecks(const std::string& name, const std::string& check,
                                                       const std::string& extra) {
  const std::string folder = ostrel::Path::Combine(ostrel::Application::persistentDataPath(), "screens");
  // Creates the missing folders of the path; a folder that is already there is not an error.
  std::filesystem::create_directories(folder);
  const std::string png = ostrel::Path::Combine(folder, name + ".png");
  if (!MOSK::Common::MOSKTools::CaptureScreen(png)) return Failed("the screen could not be captured");
  ostrel::GameObject* root = InterfaceRoot();
  std::string json = "[\n";
  std::stringstream names(check);
  std::string path;
  bool first = true;
  while (std::getline(names, path, ',')) {
    if (path.empty()) continue;
    ostrel::GameObject* go = root != nullptr ? FindUnder(root->transform(), path) : nullptr;
    if (go == nullptr || !go->activeInHierarchy()) return Failed("screenshot: " + path + " is not shown");
    // The collider gives the area that takes clicks. Objects without one, such as plain texts, use
    // the extent of their widgets.
    const ostrel::Bounds b = go->GetComponent<ostrel::BoxCollider>() != nullptr
                                 ? go->GetComponent<ostrel::BoxCollider>()->bounds()
                                 : ostrel::ui::UITools::CalculateAbsoluteWidgetBounds(go->transform());
    const float w = static_cast<float>(ostrel::Screen::width()), h = static_cast<float>(ostrel::Screen::height());
    auto* label = go->GetComponent<ostrel::ui::UILabel>();
    if (label == nullptr) label = go->GetComponentInChildren<ostrel::ui::UILabel>();
    // White stands in when the object has no label, so each entry has the same form.
    const ostrel::Color c = label != nullptr ? label->color() : ostrel::Color::white;
    // Positions from the middle of the screen become pixels from the top left. On a 1280 by 720
    // screen, bounds from (-100, -20) to (100, 20) give the rectangle 540, 340, 200, 40.
    json += std::string(first ? "" : ",\n") + "  {\"path\": \"" + path + "\", \"rect\": [" +
            std::to_string(static_cast<int>(b.min().x + w / 2)) + ", " + std::to_string(static_cast<int>(h / 2 - b.max().y)) +
            ", " + std::to_string(static_cast<int>(b.size().x)) + ", " + std::to_string(static_cast<int>(b.size().y)) +
            "], \"label\": [" + std::to_string(static_cast<int>(c.r * 255)) + ", " +
            std::to_string(static_cast<int>(c.g * 255)) + ", " + std::to_string(static_cast<int>(c.b * 255)) + "]}";
    first = false;
  }
  // The extra entry brings its own leading comma. When it is the only one the comma is cut off, as
  // a list may not begin with one.
  json += (first && !extra.empty() ? extra.substr(1) : extra) + "\n]\n";
  if (!ostrel::File::WriteAllText(ostrel::Path::Combine(folder, name + ".json"), json))
    return Failed("screenshot: the rectangles could not be written");
  // Recorded only when both files have been written, so each listed picture has its rectangles.
  screenshots_.push_back(png);
  return Step::Done;
}

// --- Slot summary ---------------------------------------------------------------------------

namespace {

// The values 3 and 5 give "[3, 5]", and an empty list gives "[]", so an empty field still shows in
// the summary.
std::string Ints(const std::vector<int>& values) {
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::to_string(values[i]);
  return out + "]";
}

// Nothing is returned for a file that does not exist, which lets the summary report it as missing
// and not as empty.
std::optional<std::string> Read(const std::string& path) {
  if (!ostrel::File::Exists(path)) return std::nullopt;
  return ostrel::File::ReadAllText(path);
}

// Two missing files do not count as equal, so a slot that was not saved cannot pass for one with
// matching copies.
std::string Same(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return "no (a file is missing)";
  return *a == *b ? "yes" : "no";
}

// Defined here and declared near the top, because the camera command needs it before Read is
// known.
std::optional<std::string> ReadSlotFile(const std::string& path) { return Read(path); }
}  // namespace

// Describes a save slot as plain text, reading only its files and not the running game. Lists are
// sorted and texts given as keys, so the same save yields the same summary and two runs can be
// compared line by line.
std::string SlotSummary(int slotIndex) {
  std::ostringstream out;
  const std::string dir = SaveLoadUtility::GetSlotIndexDir(slotIndex);
  out << "slot " << slotIndex << "\n";
  std::vector<std::string> files;
  std::error_code ec;
  // A folder that cannot be opened sets the error code and gives an empty list, so the summary of
  // an unused slot still goes through.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    files.push_back(entry.path().filename().string());
  // The file system may list the entries in any order; sorting makes the line repeatable.
  std::sort(files.begin(), files.end());
  out << "files:";
  for (const auto& f : files) out << " " << f;
  out << "\n";
  // The flag picks the copy: false reads A and true reads B, for the save and the log alike. Only
  // copy A is decoded below; B is just compared with it.
  const auto a = Read(SaveLoadUtility::GetFilePath(slotIndex, false));
  const auto b = Read(SaveLoadUtility::GetFilePath(slotIndex, true));
  const auto logA = Read(SaveLoadUtility::GetLogFilePath(slotIndex, false));
  const auto logB = Read(SaveLoadUtility::GetLogFilePath(slotIndex, true));
  out << "A equals B: " << Same(a, b) << "\n";
  out << "LogA equals LogB: " << Same(logA, logB) << "\n";

  std::string error;
  // Reading fails in two ways, no file or a file that does not parse. The line below tells them
  // apart, with the reader's own message in the second case.
  std::optional<SerializedGame> record = a ? ReadSavedGame(*a, &error) : std::nullopt;
  if (!record) {
    out << "record: unreadable (" << (a ? error : "no SavedGameA") << ")\n";
  } else {
    const SerializedGame& g = *record;
    out << "CampaignId: " << g.CampaignId << "\n";
    out << "CurrentAdventureId: " << g.CurrentAdventureId << "\n";
    out << "CurrentScene: " << static_cast<int>(g.CurrentScene) << " ("
        << LevelLoaderScenes::GetSceneName(g.CurrentScene).value_or("none") << ")\n";
    out << "PartyName: " << g.PartyName << "\n";
    out << "CampaignDifficulty: " << g.CampaignDifficulty << "\n";
    out << "LastUsedSeed: " << g.LastUsedSeed << "\n";
    out << "CompletedAdventureIds: " << Ints(g.CompletedAdventureIds) << "\n";
    out << "AlternativeAdventureIds: " << Ints(g.AlternativeAdventureIds) << "\n";
    out << "ItemIds: " << Ints(g.ItemIds) << "\n";
    out << "UsedEncounterIds: " << Ints(g.UsedEncounterIds) << "\n";
    out << "UnlockedChainEncounterIds: " << Ints(g.UnlockedChainEncounterIds) << "\n";
    // Both are stored as log lines or keys; their keys, since the texts change with the language.
    const auto keyOf = [](const std::string& stored) -> std::string {
      if (stored.empty()) return "none";
      // A stored text that does not decode as a log line is taken to be a key already and is
      // returned as it is.
      if (auto entry = MasterMessageCache::DecompressMessage(stored)) return entry->MessageKey;
      return stored;
    };
    out << "CurrentObjective: " << keyOf(g.CurrentObjective) << "\n";
    out << "RestTextOverride: " << keyOf(g.RestTextOverride) << "\n";
    out << "CurrentAdventureRules: " << g.CurrentAdventureRules.size() << "\n";
    for (const SerializedHero& h : g.HeroInfo) {
      out << "hero " << h.Id << ": status " << h.Status << ", role " << h.RoleId << ", skills " << Ints(h.EquippedSkillIds) << "\n";
      std::string xp = "[";
      // Written as pairs of role and points, so role 2 with 5 points appears as "2:5".
      for (size_t i = 0; i < h.AvailableXP.size(); ++i)
        xp += (i ? ", " : "") + std::to_string(h.AvailableXP[i].RoleId) + ":" + std::to_string(h.AvailableXP[i].XP);
      out << "hero " << h.Id << " titles " << Ints(h.UnlockedTitleIds) << ", XP " << xp << "], corruption "
          << h.Corruption << "\n";
    }
    // Only its length is reported and not the value, so the line does not differ between two slots
    // that are otherwise alike.
    out << "slot GUID present: " << (g.SlotGUID.size() == 32 ? "yes" : "no") << "\n";
    // The part of the log the save covers: all of it after a save that finished.
    out << "LogLength: " << g.LogLength << " (LogA.txt holds " << (logA ? std::to_string(logA->size()) : "no")
        << " bytes)\n";
    if (g.CurrentScene == Scene::Game) {
      // The adventure's capture, which only a save in the game scene writes.
      const SerializedAdventure& adv = g.AdventureData;
      out << "camera: focal point " << Fixed2(adv.CameraFocalPoint.x) << ", " << Fixed2(adv.CameraFocalPoint.y) << ", "
          << Fixed2(adv.CameraFocalPoint.z) << ", zoom " << Fixed2(adv.CameraFocalPoint.w) << "\n";
      int visible = 0, explored = 0;
      // Counts two things in one pass; the comma joins both additions into the loop's single
      // statement.
      for (const auto& t : adv.Tiles) visible += t.Visible ? 1 : 0, explored += t.IsExplored ? 1 : 0;
      out << "adventure: ThreatMax " << adv.ThreatMax << ", sections " << adv.Sections.size() << ", tiles "
          << adv.Tiles.size() << " (" << visible << " visible, " << explored << " explored)\n";
      int records = 0, nulls = 0;
      // Objects and nulls are counted separately. An encounter whose value is neither shows up as
      // a gap between the two counts and the total.
      for (const auto& e : adv.Encounters) records += e.Fsm.is_object() ? 1 : 0, nulls += e.Fsm.is_null() ? 1 : 0;
      out << "encounters: " << adv.Encounters.size() << " (" << records << " graph records, " << nulls << " null)\n";
      for (const auto& group : adv.EnemiesInPlay)
        out << "group of enemy " << group.Id << ": units " << group.StartingUnitCount << ", health "
            << Ints(group.UnitHealth) << ", generated " << (group.WasGenerated ? "yes" : "no") << ", exhausted "
            << (group.IsExhausted ? "yes" : "no") << "\n";
    }
    // A fixed choice of variables in a fixed order. One that the save lacks is printed as
    // "absent", so the line stays in place. If a name were stored twice, the last value would be
    // shown.
    for (const char* global : {"PlayerCount", "Round", "Threat", "EnemyPoints", "Campaign/Lore"}) {
      std::optional<int> value;
      for (const auto& v : g.GlobalVarData.IntVars)
        if (v.Name == global) value = v.Value;
      out << "global " << global << ": " << (value ? std::to_string(*value) : "absent") << "\n";
    }
  }

  if (!logA) {
    out << "log: no LogA.txt\n";
    return out.str();
  }
  // Pages as the message log reads them: a new page whenever the adventure changes.
  struct Page {
    // The adventure number that the page's lines share.
    int adventure;
    // Ordered by round, so rounds print in rising order whatever order the log has them in. Within
    // a round the keys keep the order of the log.
    std::map<int, std::vector<std::string>> rounds;
  };
  std::vector<Page> pages;
  int lines = 0, unreadable = 0;
  std::istringstream in(*logA);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    ++lines;
    auto entry = MasterMessageCache::DecompressMessage(line);
    if (!entry) {
      // A damaged line is counted and passed over, so the rest of the log is still described and
      // the number shows that something was lost.
      ++unreadable;
      continue;
    }
    // Only the last page is compared. Lines of adventures 1, 1, 2, 1 therefore give three pages:
    // coming back to an earlier adventure opens a new page and does not extend the old one.
    if (pages.empty() || pages.back().adventure != entry->PrimaryIndex) pages.push_back({entry->PrimaryIndex, {}});
    pages.back().rounds[entry->SecondaryIndex].push_back(entry->MessageKey);
  }
  out << "log lines: " << lines << " (" << unreadable << " unreadable)\n";
  out << "log pages: " << pages.size() << "\n";
  // The position is printed along with the adventure, because the same adventure can own more than
  // one page.
  for (size_t p = 0; p < pages.size(); ++p) {
    out << "page " << p << " adventure " << pages[p].adventure << "\n";
    for (const auto& [round, keys] : pages[p].rounds) {
      out << "  round " << round << ":";
      for (const auto& k : keys) out << " " << k;
      out << "\n";
    }
  }
  return out.str();
}

}  // namespace varn::testing
