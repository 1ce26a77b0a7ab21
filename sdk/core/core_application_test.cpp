/*
 * Drives the SDK's shell, its event queue and its debug delegate through simulated frames and
 * checks what they log and call. Tests of the shell build it with fakes from FakeSdk, and
 * engine_.Tick then advances a frame by a chosen number of seconds. Results are read from separate
 * records: sdk_.log holds the calls that reached the fakes, log_ the SDK's own lines, and
 * LogCapture the engine's log. Many services sit behind static setters, so a test that changes one
 * usually puts it back at its end, or the next test would start with it.
 */
#include "sdk/core/core_application.h"
#include "varn/source_root.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/engine/core/application.h"
#include "platform/engine/core/clock_testing.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/world/input.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/time.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/thread_pool.h"
#include "sdk/core/console.h"
#include "sdk/core/event_manager.h"
#include "sdk/core/kelv_tester.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/core/unique_id.h"

namespace KelvaneNet::Foundation {
namespace {

using Testing::FakeSdk;
using Testing::LogRecorder;

// Members are destroyed in reverse order of declaration: the recorder and the fakes go first, then
// the engine, and the temporary preferences last. Keep prefs_ declared first, so that it outlives
// what may still use it.
class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    // Set again for each test because WithoutAShellInstanceLogsAndGivesNone turns it off. While
    // not playing, a missing shell is logged as a warning instead of an error.
    ostrel::Application::SetIsPlaying(true);
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // temporary preferences.
    ASSERT_TRUE(prefs_.ok());
  }
  // Runs before the fixture's members are destroyed, so the store is dropped while the engine and
  // the preferences still exist.
  void TearDown() override { KeyValueStore::ResetInstance(); }
  ostrel::testing::TemporaryPlayerPrefs prefs_;
  ostrel::Engine engine_;
  FakeSdk sdk_;
  LogRecorder log_;
};

// --- Queue ------------------------------------------------------------------------

TEST_F(ShellTest, QueueFromFourThreadsRunsEachEntryOnceInLockOrder) {
  auto* events = ostrel::GameObject::Create("events")->AddComponent<EventManager>();
  ASSERT_EQ(EventManager::Instance(), events);
  std::mutex orderMutex;
  std::vector<int> queuedOrder, ranOrder;
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < 250; ++i) {
        // The ids of the four threads cannot overlap: i stays below 250 and the threads are 1000
        // apart, so the last id of thread 3 is 3249.
        const int id = t * 1000 + i;
        // The producer's order is taken under the same lock as the append.
        std::lock_guard lock(orderMutex);
        queuedOrder.push_back(id);
        if (i % 2 == 0) {
          // Even and odd entries use different argument lists, which shows that both kinds share
          // one queue and keep their relative order. ranOrder needs no lock, because entries run
          // only in the later ticks, after the producers have ended.
          events->QueueEvent(std::function<void(int)>([&ranOrder](int v) { ranOrder.push_back(v); }), id);
        } else {
          // The string only exercises a second argument: its size is multiplied by 0, so the
          // recorded value is still v.
          events->QueueEvent(std::function<void(int, std::string)>(
                                 [&ranOrder](int v, const std::string& s) { ranOrder.push_back(v + static_cast<int>(s.size()) * 0); }),
                             id, std::string("x"));
        }
      }
    });
  }
  // Joining first makes the count of 4 * 250 = 1000 final and keeps any append from falling into
  // the drain.
  for (auto& p : producers) p.join();
  EXPECT_EQ(events->queuedCount(), 1000u);
  engine_.Tick(0.016f);
  EXPECT_EQ(ranOrder, queuedOrder);
  // A second frame must add nothing: entries leave the queue once they have run.
  engine_.Tick(0.016f);
  EXPECT_EQ(ranOrder.size(), 1000u);
}

TEST_F(ShellTest, AnEntryQueuedWhileDrainingRunsNextFrameAndLeftoversRunFirstAfterAFailure) {
  auto* events = ostrel::GameObject::Create("events")->AddComponent<EventManager>();
  std::vector<std::string> ran;
  // The inner entry is added while its parent runs and must wait for the next frame. Otherwise an
  // entry that queues itself again could keep one frame from ending.
  events->QueueEvent([&] {
    ran.push_back("a");
    events->QueueEvent([&] { ran.push_back("queued by a"); });
  });
  events->QueueEvent(nullptr);  // ignored
  engine_.Tick(0.016f);
  EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
  engine_.Tick(0.016f);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "queued by a"}));

  ran.clear();
  events->QueueEvent([&] { ran.push_back("1"); });
  events->QueueEvent([] { throw std::runtime_error("boom"); }, "Explode");
  events->QueueEvent([&] { ran.push_back("3"); });
  // The drain is called directly so that the exception reaches this check. The entry that throws
  // is used up: of three entries, "1" has run and "Explode" is gone, which leaves one in the
  // executing list.
  EXPECT_THROW(events->MoveQueuedEventsToExecuting(), std::runtime_error);
  EXPECT_TRUE(log_.Contains("Error [EventManager] There was an error when calling the function Explode"));
  EXPECT_EQ(ran, (std::vector<std::string>{"1"}));
  EXPECT_EQ(events->executingCount(), 1u);
  events->QueueEvent([&] { ran.push_back("later"); });
  // The leftover "3" runs before "later", so a failure delays the rest of its batch but does not
  // change the order.
  events->MoveQueuedEventsToExecuting();
  EXPECT_EQ(ran, (std::vector<std::string>{"1", "3", "later"}));
}

TEST_F(ShellTest, AnUnnamedEntryIsNamedByItsType) {
  auto* events = ostrel::GameObject::Create("events")->AddComponent<EventManager>();
  struct Thrower {
    void operator()() const { throw std::runtime_error("x"); }
  };
  // No name is passed here, unlike "Explode" above. The check looks for the bare type name
  // anywhere in the line, so scope or other text around it does not matter.
  events->QueueEvent(Thrower{});
  EXPECT_THROW(events->MoveQueuedEventsToExecuting(), std::runtime_error);
  EXPECT_TRUE(log_.Contains("There was an error when calling the function ")) << log_.Lines().back();
  EXPECT_TRUE(log_.Contains("Thrower")) << log_.Lines().back();
}

// --- Initialisation -------------------------------------------------------------------

struct InitCase {
  const char* name;
  // Filled by position in the table of cases, so their order matters. False leaves that part out
  // of the options; network stands for the NetworkParameters.
  bool delegate, transitions, events, avatars, launcher, network;
  // Expected texts without their level; the test puts "Error " in front of each.
  std::vector<std::string> errors;
};

class ShellInitTest : public ShellTest, public testing::WithParamInterface<InitCase> {};

TEST_P(ShellInitTest, LogsTheStepsAndGoesOnPastMissingCompanions) {
  const InitCase& c = GetParam();
  CoreApplicationOptions options = sdk_.Options(c.avatars, c.launcher);
  options.addDelegate = c.delegate;
  options.addSceneTransitionManager = c.transitions;
  options.addEventManager = c.events;
  if (!c.network) options.networkParameters = nullptr;
  CoreApplication* shell = BuildCoreApplication(options);
  ASSERT_TRUE(CoreApplication::HasInstance());
  EXPECT_EQ(CoreApplication::Instance(), shell);

  // A missing companion adds an error but does not stop the work, while missing NetworkParameters
  // end it. The case "All" therefore expects three lines, "NoDelegate" four, and
  // "NoNetworkParameters" only the first line and its error.
  std::vector<std::string> expected{"Info Initialization {\"SDK Version\":\"1.2.4\"}"};
  for (const auto& e : c.errors) expected.push_back("Error " + e);
  if (c.network) {
    expected.push_back("Info Supported Languages: en_US");
    expected.push_back("Debug Initialized {\"SDK Version\":\"1.2.4\"}");
  }
  std::vector<std::string> seen;
  // Other modules may log during the build, so only the lines of these two are compared, in order
  // and in full.
  for (const auto& line : log_.Lines())
    if (line.find("[CoreApplication]") != std::string::npos || line.find("[LocalizationManager]") != std::string::npos) {
      std::string s = line;
      // Cuts out the module tag. In "Info [CoreApplication] Initialization" the cut starts at 4
      // and the bracket closes at 21, so 18 characters go and "Info Initialization" is left.
      s.erase(s.find(" ["), s.find("] ") - s.find(" [") + 1);
      seen.push_back(s);
    }
  EXPECT_EQ(seen, expected);

  // The store is installed in every case; the services only with parameters.
  EXPECT_NE(KeyValueStore::Instance(), nullptr);
  EXPECT_EQ(shell->OAuthGate() != nullptr, c.network);
  EXPECT_EQ(shell->Preferences() != nullptr, c.network);
  EXPECT_EQ(shell->LocalizationManager() != nullptr, c.network);
  EXPECT_EQ(shell->CoreApplicationDelegate() != nullptr, c.delegate);
  EXPECT_EQ(shell->SceneTransitionManager() != nullptr, c.transitions);
  EXPECT_EQ(shell->EventManager() != nullptr, c.events);
  EXPECT_EQ(shell->AvatarManager() != nullptr, c.avatars);
  EXPECT_EQ(shell->CommunityHubLauncher() != nullptr, c.launcher);
  EXPECT_NE(shell->UINavigationManager(), nullptr);
  EXPECT_NE(shell->gameObject()->GetComponent<IFocusableLayer>(), nullptr);
  EXPECT_NE(shell->InterfaceSkin, nullptr);

  // Later frames are safe, also after a stopped initialisation.
  log_.Clear();
  engine_.TickFrames(3, 0.016f);
  // Searching backwards from position 0 can match only at the start, so this is a test for lines
  // whose level is Error.
  for (const auto& line : log_.Lines()) EXPECT_EQ(line.rfind("Error", 0), std::string::npos) << line;
}

// Each row after "All" leaves out exactly one part, so an unexpected line points to that part. The
// names become test name suffixes and must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Companions, ShellInitTest,
    testing::Values(
        InitCase{"All", true, true, true, true, true, true, {}},
        InitCase{"NoDelegate", false, true, true, true, true, true, {"Missing CoreApplicationDelegate component"}},
        InitCase{"NoTransitions", true, false, true, true, true, true, {"Missing SceneTransitionManager component"}},
        InitCase{"NoEvents", true, true, false, true, true, true, {"Missing EventManager component"}},
        InitCase{"NoAvatars", true, true, true, false, true, true, {"Missing AvatarManager component"}},
        InitCase{"NoLauncher", true, true, true, true, false, true, {"Missing CommunityHubLauncher component"}},
        InitCase{"NoNetworkParameters", true, true, true, true, true, false,
                 {"NetworkParameters must be set for CoreApplication to work"}}),
    [](const testing::TestParamInfo<InitCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, ASecondShellDestroysItsObjectAndTheFirstKeepsItsServices) {
  CoreApplication* first = BuildCoreApplication(sdk_.Options());
  auto* preferences = first->Preferences();
  CoreApplicationOptions second = sdk_.Options();
  second.name = "Copy";
  BuildCoreApplication(second);
  // The lookup follows a full frame, so it does not depend on whether destruction takes effect at
  // once or at the end of a frame.
  engine_.Tick(0.016f);
  EXPECT_EQ(ostrel::GameObject::Find("Copy"), nullptr);
  EXPECT_EQ(CoreApplication::Instance(), first);
  EXPECT_EQ(first->Preferences(), preferences);
  EXPECT_TRUE(first->gameObject()->scene()->isPersistent());
}

TEST_F(ShellTest, WithoutAShellInstanceLogsAndGivesNone) {
  EXPECT_EQ(CoreApplication::Instance(), nullptr);
  EXPECT_TRUE(log_.Contains("Error [CoreApplication] Missing CoreApplication Instance"));
  ostrel::Application::SetIsPlaying(false);
  log_.Clear();
  EXPECT_EQ(CoreApplication::Instance(), nullptr);
  EXPECT_TRUE(log_.Contains("Warning [CoreApplication] Missing CoreApplication Instance"));
  // False even though the test runs on the main thread: the answer also needs a shell.
  EXPECT_FALSE(CoreApplication::IsMainThreadWithInstance());
}

TEST_F(ShellTest, WithoutOnlineServicesOneErrorAndNoGate) {
  SdkServices::SetOnlineServices(nullptr);
  CoreApplication* shell = BuildCoreApplication(sdk_.Options());
  EXPECT_EQ(shell->OAuthGate(), nullptr);
  // Without a gate or services this must leave the configuration empty and add no second error;
  // the count below covers the build and this call together.
  shell->InitAWS(1);
  EXPECT_EQ(shell->AWSConfiguration(), nullptr);
  int errors = 0;
  for (const auto& line : log_.Lines()) errors += line.find("No online services are installed") != std::string::npos;
  EXPECT_EQ(errors, 1);
}

// --- Session timer -------------------------------------------------------------------------

TEST_F(ShellTest, SessionRefreshesPast3300SecondsOnlyWhileSynced) {
  // The refresh takes its user from the gate, not from the earlier InitAWS call, so the gate must
  // know user 42 as well.
  sdk_.online.gateUserId = 42;
  CoreApplication* shell = BuildCoreApplication(sdk_.Options());
  engine_.Tick(0.016f);
  sdk_.log->clear();
  shell->InitAWS(42);
  EXPECT_EQ(*sdk_.log, (std::vector<std::string>{"CreateAWSConfiguration#1", "AWS#1.Init(42)"}));
  sdk_.log->clear();

  // The timer adds up frame lengths: 3299 stays below the limit of 3300 even with the 0.016 of the
  // earlier frame. The next two frames pass the limit but are held back by the unsynced save.
  engine_.Tick(3299.0f);
  EXPECT_TRUE(sdk_.log->empty());
  sdk_.online.cloudSaveSynced = false;
  engine_.Tick(2.0f);
  engine_.Tick(2.0f);
  EXPECT_TRUE(sdk_.log->empty()) << "deferred while the cloud save is unsynced";
  sdk_.online.cloudSaveSynced = true;
  // The overdue refresh runs in the first synced frame instead of after another full period. The
  // old configuration is disposed before the new one is created, and the timer returns to 0.
  engine_.Tick(0.5f);
  EXPECT_EQ(*sdk_.log, (std::vector<std::string>{"AWS#1.Dispose", "CreateAWSConfiguration#2", "AWS#2.Init(42)"}));
  EXPECT_FLOAT_EQ(shell->sessionTokenTimer(), 0.0f);

  // A second sign-in disposes the session it replaces.
  sdk_.log->clear();
  shell->InitAWS(7);
  EXPECT_EQ(*sdk_.log, (std::vector<std::string>{"AWS#2.Dispose", "CreateAWSConfiguration#3", "AWS#3.Init(7)"}));

  // Sign-out: no refresh, and no error, long after.
  sdk_.log->clear();
  shell->DisposeAWS();
  EXPECT_EQ(shell->AWSConfiguration(), nullptr);
  log_.Clear();
  // Both frames pass the limit alone. The timer must not ask for a refresh without a
  // configuration, since RefreshAWS logs an error in that state.
  engine_.Tick(3301.0f);
  engine_.Tick(3301.0f);
  EXPECT_EQ(*sdk_.log, (std::vector<std::string>{"AWS#3.Dispose"}));
  EXPECT_FALSE(log_.Contains("Could not refresh"));
}

TEST_F(ShellTest, ARefreshWithoutAUserLogsOnceAndDropsTheSession) {
  sdk_.online.gateUserId = 5;
  CoreApplication* shell = BuildCoreApplication(sdk_.Options());
  shell->InitAWS(5);
  sdk_.online.lastGate->userId.reset();  // the gate forgot its user
  // Created after the sign-in, so that the count below covers only errors from the refresh
  // attempts.
  ostrel::LogCapture engineLog;
  engine_.Tick(3301.0f);
  // The first failed attempt drops the session, so this frame and the next find nothing to
  // refresh. Without that, the error would return with each further attempt.
  engine_.Tick(3301.0f);
  engine_.Tick(3301.0f);
  EXPECT_EQ(engineLog.Count(ostrel::LogType::Error), 1u);
  EXPECT_TRUE(engineLog.Contains("No 'UserDetails' set in OauthGate! Could not refresh AWS Cognito session token."));
  EXPECT_EQ(shell->AWSConfiguration(), nullptr);
  EXPECT_EQ(sdk_.online.configurations, 1);

  engineLog.Clear();
  // A direct call without a session does report an error, unlike the timer, which stays silent.
  shell->RefreshAWS();
  EXPECT_TRUE(engineLog.Contains("AWS Configuration is not initialized! Could not refresh AWS Cognito session token."));
}

// --- Pause, quit, user agents -----------------------------------------------------------------

TEST_F(ShellTest, ResumeClearsTheAvatarCacheAndQuitRemovesTheStore) {
  CoreApplication* shell = BuildCoreApplication(sdk_.Options());
  engine_.Tick(0.016f);
  engine_.NotifyPause(true);
  EXPECT_EQ(sdk_.avatars->cleared, 0);
  // Only the return from a pause clears the avatar cache; the count was still 0 after going into
  // it.
  engine_.NotifyPause(false);
  EXPECT_EQ(sdk_.avatars->cleared, 1);
  EXPECT_FALSE(CoreApplication::IsQuitting());
  shell->OnApplicationQuit();
  EXPECT_TRUE(CoreApplication::IsQuitting());
  EXPECT_EQ(KeyValueStore::Instance(), nullptr);
  // The flag is static and would outlive this shell, so later tests would start as if the
  // application were quitting.
  CoreApplication::SetIsQuittingForTests(false);
}

TEST_F(ShellTest, UserAgents) {
  const std::string product = ostrel::Application::productName();
  const std::string version = ostrel::Application::version();
  const std::string engineVersion = ostrel::Application::engineVersion();
  // The space must vanish from the product name in both agents, giving "MyGame". The application's
  // "1.2" appears only in the full agent; the short one uses the engine's and the SDK's numbers.
  ostrel::Application::SetProductName("My Game");
  ostrel::Application::SetVersion("1.2");
  ostrel::Application::SetEngineVersion("2022.3.62");
  const std::string agent = CoreApplication::GetUserAgent();
  EXPECT_EQ(agent.rfind("MyGame/1.2 Android/", 0), 0u) << agent;
  // "Unix-" and a dotted version number.
  const std::string rest = agent.substr(std::string("MyGame/1.2 Android/").size());
  EXPECT_EQ(rest.rfind("Unix-", 0), 0u) << agent;
  // "Unix-" is 5 characters long, so the number runs from there to the next space. For "Unix-6.1.0
  // Ostrel/..." the space is at 10, and 10 - 5 = 5 characters give "6.1.0".
  const std::string os = rest.substr(5, rest.find(' ') - 5);
  EXPECT_FALSE(os.empty());
  EXPECT_EQ(os.find_first_not_of("0123456789."), std::string::npos) << os;
  EXPECT_TRUE(agent.ends_with(" Ostrel/2022.3.62")) << agent;
  // The pass phrase's seed must not move.
  EXPECT_EQ(CoreApplication::GetUserAgentLite(), "MyGame/2022.3.62/1.2.4");
  EXPECT_EQ(CoreApplication::GetUserAgentLite(), Utils::UniqueId::DefaultUserAgentLite());
  EXPECT_EQ(SDKVersionManager::Version(), "1.2.4");
  ostrel::Application::SetProductName(product);
  ostrel::Application::SetVersion(version);
  ostrel::Application::SetEngineVersion(engineVersion);
}

// --- ExecuteCoroutine -------------------------------------------------------------------------

ostrel::Routine WaitThenMark(std::atomic<int>* state) {
  // The mark comes only after the wait, so it tells a finished routine from one that has merely
  // started. The pointer must stay valid until then.
  co_await ostrel::WaitForSeconds(2.0f);
  *state = 1;
}

TEST_F(ShellTest, ExecuteCoroutineFromAPoolThread) {
  BuildCoreApplication(sdk_.Options());
  engine_.Tick(0.016f);
  // Without the flag the routine runs to its end on the pool thread.
  std::atomic<int> state{0};
  std::thread::id ranOn;
  auto done = ostrel::ThreadPool::Shared().Enqueue([&] {
    ranOn = std::this_thread::get_id();
    CoreApplication::ExecuteCoroutine(WaitThenMark(&state), false);
    // Read inside the job, right after the call: a value of 1 proves that ExecuteCoroutine
    // returned only once the routine had ended.
    return state.load();
  });
  EXPECT_EQ(done.get(), 1);
  EXPECT_NE(ranOn, std::this_thread::get_id());

  // With the flag it starts in the next main-thread update, as a frame routine.
  std::atomic<int> queued{0};
  // Waiting for the job makes sure the routine is already queued before the next tick. It is not
  // started yet, because no update has run.
  ostrel::ThreadPool::Shared().Enqueue([&] { CoreApplication::ExecuteCoroutine(WaitThenMark(&queued), true); }).get();
  EXPECT_EQ(queued.load(), 0);
  engine_.Tick(0.1f);
  EXPECT_EQ(queued.load(), 0);
  // 25 frames of 0.1 add 2.5 seconds, enough to pass the 2-second wait with room for the frame in
  // which it starts.
  for (int i = 0; i < 25; ++i) engine_.Tick(0.1f);
  EXPECT_EQ(queued.load(), 1);
}

TEST_F(ShellTest, AsyncCoroutineRunsTheTaskOnThePoolAndLogsAFailure) {
  CoreApplication* shell = BuildCoreApplication(sdk_.Options());
  std::atomic<bool> ran{false};
  std::thread::id poolThread;
  shell->StartCoroutine(AsyncCoroutine::Start(
      [&] {
        poolThread = std::this_thread::get_id();
        // Set after poolThread on purpose: once the test sees this atomic as true, the thread id
        // written before it can be read without a race.
        ran = true;
      },
      "Task"));
  // Frames and short sleeps alternate so that the pool gets real time to work. The limit of 200
  // rounds turns a task that never runs into a failure instead of a hang.
  for (int i = 0; i < 200 && !ran; ++i) {
    engine_.Tick(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(ran.load());
  EXPECT_NE(poolThread, std::this_thread::get_id());

  ostrel::Coroutine failing = shell->StartCoroutine(AsyncCoroutine::Start([] { throw std::runtime_error("bad"); }, "Worker"));
  // Waits for the routine itself, not for a flag of the task: a task that throws must still end
  // its routine, and the error is logged under the name passed in.
  for (int i = 0; i < 200 && !failing.isDone(); ++i) {
    engine_.Tick(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(failing.isDone());
  EXPECT_TRUE(log_.Contains("Fatal [Worker] Inner Exception"));
}

TEST_F(ShellTest, AnErrorCheckOnAnotherThreadToastsOnTheMainThread) {
  BuildCoreApplication(sdk_.Options());
  Testing::RecordingToaster toaster;
  SdkServices::SetToaster(&toaster);
  const bool debug = Utils::KelvLogger::IsDebugBuild();
  Utils::KelvLogger::SetIsDebugBuild(true);
  std::thread([] { Utils::KelvTester::ReportError("Worker", "went wrong"); }).join();
  // The report has finished on its own thread, yet nothing is shown until the main thread's next
  // update.
  EXPECT_TRUE(toaster.toasts.empty());
  engine_.Tick(0.016f);
  EXPECT_EQ(toaster.toasts, (std::vector<std::string>{"Worker: went wrong"}));
  Utils::KelvLogger::SetIsDebugBuild(debug);
  // The toaster is a local object, while the shell lives until the fixture is destroyed, so the
  // pointer must be withdrawn before the test returns.
  SdkServices::SetToaster(nullptr);
}

// --- Delegate --------------------------------------------------------------------------------

struct Press {
  // Time since the start of the case, not since the previous press.
  double atMs;
  float x, y;  // fractions of the screen
};
struct GestureCase {
  const char* name;
  std::vector<Press> presses;
  bool shown;
  // Presses counted in the current series after the last one; 0 once a toggle has used them up.
  int countAfter;
};

class GestureTest : public ShellTest, public testing::WithParamInterface<GestureCase> {};

TEST_P(GestureTest, FivePressesInTheCornerWithinASecondToggleTheDebugPages) {
  ostrel::FakeClock clock;
  ostrel::Screen::BackendSetWindowSize(1000, 500);
  auto script = std::make_shared<ostrel::ScriptedInputSource>();
  ostrel::Input::SetSource(script);
  auto parameters = ostrel::ScriptableObject::CreateInstance<DebugToolsParameters>();
  parameters->useStandardActivation = true;
  parameters->enableConsole = true;
  CoreApplicationOptions options = sdk_.Options();
  options.debugToolsParameters = parameters;
  CoreApplication* shell = BuildCoreApplication(options);
  engine_.Tick(0.016f);
  double now = 0;
  for (const Press& press : GetParam().presses) {
    // The clock moves by differences: a press at 1200 after one at 300 advances it by 900. The
    // time between presses is set here, not by the length of the ticks.
    clock.AdvanceMilliseconds(press.atMs - now);
    now = press.atMs;
    // The press is scripted for the coming frame and its release for the one after, so two ticks
    // complete it before the next press begins.
    const int frame = ostrel::Time::frameCount() + 1;
    script->Click(frame, frame + 1, 0, {press.x * 1000.0f, press.y * 500.0f});
    engine_.Tick(0.016f);
    engine_.Tick(0.016f);
  }
  CoreApplicationDelegate* delegate = shell->CoreApplicationDelegate();
  EXPECT_EQ(delegate->IsCommunityHubDebugContentDisplayed(), GetParam().shown);
  EXPECT_EQ(delegate->debugToolsClickCount(), GetParam().countAfter);
  ostrel::Input::SetSource(nullptr);
  ostrel::Screen::ResetForTests();
}

// Presses start at 0, so five of them at the default step end at 400 ms, well within the second.
std::vector<Press> Corner(int n, double stepMs = 100) {
  std::vector<Press> out;
  for (int i = 0; i < n; ++i) out.push_back({i * stepMs, 0.9f, 0.9f});
  return out;
}

// Ten presses toggle twice, which hides the pages again. The press at 1200 ms is over a second
// after the first, so it starts a new series with count 1. Of the seven mixed presses, two lie
// outside and are skipped; the other five still toggle. A press at exactly 0.8 of the width is
// outside, so the count stays 0.
INSTANTIATE_TEST_SUITE_P(
    Presses, GestureTest,
    testing::Values(GestureCase{"FiveShow", Corner(5), true, 0},
                    GestureCase{"TenHideAgain", Corner(10), false, 0},
                    GestureCase{"FourThenAFifthAfter1200ms",
                                {{0, .9f, .9f}, {100, .9f, .9f}, {200, .9f, .9f}, {300, .9f, .9f}, {1200, .9f, .9f}},
                                false,
                                1},
                    GestureCase{"OutsideIgnoredAndNotEndingTheSeries",
                                {{0, .9f, .9f}, {50, .5f, .9f}, {100, .9f, .9f}, {150, .9f, .5f}, {200, .9f, .9f},
                                 {300, .9f, .9f}, {400, .9f, .9f}},
                                true,
                                0},
                    GestureCase{"EdgeIsOutside", {{0, .8f, .9f}, {1, .8f, .9f}, {2, .8f, .9f}, {3, .8f, .9f}, {4, .8f, .9f}},
                                false, 0}),
    [](const testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

TEST_F(ShellTest, DebugPagesAndTheConsolePage) {
  auto parameters = ostrel::ScriptableObject::CreateInstance<DebugToolsParameters>();
  parameters->enableConsole = true;
  parameters->showConsoleOnError = true;
  CoreApplicationOptions options = sdk_.Options();
  options.debugToolsParameters = parameters;
  CoreApplication* shell = BuildCoreApplication(options);
  engine_.Tick(0.016f);
  CoreApplicationDelegate* delegate = shell->CoreApplicationDelegate();
  ASSERT_NE(delegate->Console(), nullptr);
  sdk_.log->clear();
  ostrel::Debug::LogError("something failed");
  engine_.Tick(0.016f);  // the console pushes the line and asks for its page
  engine_.Tick(0.016f);  // one frame later the page is selected
  EXPECT_EQ(*sdk_.log, (std::vector<std::string>{"LaunchCommunityHub", "Hub.AddContent(Console)",
                                                 "Hub.SelectTabContent(Console)"}));
  sdk_.log->clear();
  // The console page opened by the error already counts as displayed debug content, so the toggle
  // hides it instead of opening the other pages.
  delegate->ToggleCommunityHubDebugContent();
  EXPECT_EQ(*sdk_.log, (std::vector<std::string>{"Hub.RemoveContent(Console)"}));
  EXPECT_FALSE(delegate->IsCommunityHubDebugContentDisplayed());
}

TEST_F(ShellTest, AnErrorWithoutAHubLauncherDoesNotFeedItself) {
  auto parameters = ostrel::ScriptableObject::CreateInstance<DebugToolsParameters>();
  parameters->enableConsole = true;
  parameters->showConsoleOnError = true;
  CoreApplicationOptions options = sdk_.Options(true, false);
  // Avatars are kept and the hub launcher is left out, so the console's request for its page
  // cannot be met.
  options.debugToolsParameters = parameters;
  CoreApplication* shell = BuildCoreApplication(options);
  // The shell's lines go to the engine log, where the console hears them.
  Utils::KelvLogger::SetSink({});
  ostrel::LogCapture engineLog;
  ostrel::Debug::LogError("first failure");
  engine_.TickFrames(3, 0.016f);
  ostrel::Debug::LogError("second failure");
  engine_.TickFrames(3, 0.016f);
  // Two errors come from the test and one from the delegate's report of the missing launcher. The
  // second failure must not repeat that report, because the console would hear it as a new error
  // and ask for its page again.
  EXPECT_EQ(engineLog.Count(ostrel::LogType::Error), 3u);
  Console* console = shell->CoreApplicationDelegate()->Console();
  ASSERT_NE(console, nullptr);
  EXPECT_LT(console->Size(), 10);
  EXPECT_FALSE(shell->CoreApplicationDelegate()->IsCommunityHubDebugContentDisplayed());
}

TEST_F(ShellTest, FocusAndPauseFollowTheActiveFlag) {
  CoreApplication* shell = BuildCoreApplication(sdk_.Options());
  engine_.Tick(0.016f);
  CoreApplicationDelegate* delegate = shell->CoreApplicationDelegate();
  EXPECT_TRUE(delegate->IsApplicationActive());
  EXPECT_TRUE(delegate->booted());
  engine_.NotifyFocus(false);
  EXPECT_FALSE(delegate->IsApplicationActive());
  // The end of a pause makes the application active again even though no focus event came back.
  engine_.NotifyPause(false);
  EXPECT_TRUE(delegate->IsApplicationActive());
  // Becoming active writes a "Set" line, after the line of the callback that caused it; losing
  // focus writes only its own. The first entry says booted:False because the first activation
  // comes before booting is done.
  EXPECT_EQ(log_.Module("CoreApplicationDelegate"),
            (std::vector<std::string>{"Info Set IsApplicationActive booted:False", "Info OnApplicationFocus: False",
                                      "Info OnApplicationPause: False", "Info Set IsApplicationActive booted:True"}));
}

// Needs neither shell nor fixture: it reads the data folder in the source tree, so a debug switch
// left on there fails this test.
TEST(ShippedDataTest, DebugSwitchesAreOff) {
  ostrel::Application::SetDataPath(std::string(VARN_SOURCE_ROOT) + "/data");
  auto parameters = LoadDebugToolsParameters();
  ASSERT_NE(parameters, nullptr);
  EXPECT_FALSE(parameters->useStandardActivation);
  EXPECT_FALSE(parameters->enableConsole);
  EXPECT_FALSE(parameters->showConsoleOnError);
  EXPECT_FALSE(parameters->trackKeyValueStoreUsage);
  EXPECT_EQ(parameters->consoleSize, 1000);
}

}  // namespace
}  // namespace KelvaneNet::Foundation
