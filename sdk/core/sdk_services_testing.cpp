/*
 * Implements the recording fakes, the FakeSdk that installs them, and a recorder for the SDK
 * logger's lines. Constructing a FakeSdk makes its online and interface fakes the current
 * services; the callback from Options then adds the companion components to a game object and
 * keeps pointers to them. Most calls append text to one shared log, so a test can check order
 * across several fakes. LogRecorder works apart from this, through the logger's global sink and
 * level.
 */
#include "sdk/core/sdk_services_testing.h"

#include <stdexcept>

#include "platform/engine/core/game_object.h"
#include "platform/engine/io/scriptable_object.h"

namespace KelvaneNet::Foundation::Testing {

namespace {
// The cast gives null both for a null page and for a page that isn't a FakeContent; either is
// logged as "?".
std::string NameOf(const std::shared_ptr<CommunityHubContent>& content) {
  auto* fake = dynamic_cast<FakeContent*>(content.get());
  return fake ? fake->name : "?";
}
}  // namespace

void FakeAWSConfiguration::Init(int userId) {
  log_->push_back("AWS#" + std::to_string(number_) + ".Init(" + std::to_string(userId) + ")");
}
void FakeAWSConfiguration::Dispose() { log_->push_back("AWS#" + std::to_string(number_) + ".Dispose"); }

std::unique_ptr<IOAuthGate> FakeOnlineServices::CreateOAuthGate(const std::shared_ptr<NetworkParameters>& parameters) {
  // Throwing before the log entry means a rejected call leaves neither a trace in the log nor a
  // change to lastGate.
  if (!parameters) throw std::invalid_argument("networkParameters");
  log->push_back("CreateOAuthGate");
  auto gate = std::make_unique<FakeOAuthGate>();
  // The id is copied, so changing gateUserId later affects only gates made afterwards; use
  // lastGate to change this one.
  gate->userId = gateUserId;
  lastGate = gate.get();
  return gate;
}

std::unique_ptr<IAWSConfiguration> FakeOnlineServices::CreateAWSConfiguration() {
  // Counting before use makes the first configuration number 1, so "CreateAWSConfiguration#1" in
  // the log pairs with later entries such as "AWS#1.Init(42)".
  ++configurations;
  log->push_back("CreateAWSConfiguration#" + std::to_string(configurations));
  return std::make_unique<FakeAWSConfiguration>(log, configurations);
}

void FakeNavigationManager::BeginIgnoringInteractionEvents(std::string_view requester) {
  ++ignoreCount;
  calls.push_back("Begin(" + std::string(requester) + ")");
}
void FakeNavigationManager::EndIgnoringInteractionEvents(std::string_view requester) {
  // The count stops at zero, but the call is still recorded: Begin, End, End leaves ignoreCount at
  // 0 and three entries in calls.
  if (ignoreCount > 0) --ignoreCount;
  calls.push_back("End(" + std::string(requester) + ")");
}

IInteractionGate* FakeInterfaceServices::AddNavigationManager(ostrel::GameObject* object) {
  log->push_back("AddNavigationManager");
  return object->AddComponent<FakeNavigationManager>();
}
void FakeInterfaceServices::AddFocusableLayer(ostrel::GameObject* object) {
  log->push_back("AddFocusableLayer");
  object->AddComponent<FakeFocusableLayer>();
}
std::shared_ptr<CommunityHubContent> FakeInterfaceServices::CreateConsoleContent() {
  return std::make_shared<FakeContent>("Console");
}

void FakeCommunityHub::AddContent(const std::shared_ptr<CommunityHubContent>& content) {
  log->push_back("Hub.AddContent(" + NameOf(content) + ")");
  contents.push_back(content);
}
void FakeCommunityHub::RemoveContent(const std::shared_ptr<CommunityHubContent>& content) {
  log->push_back("Hub.RemoveContent(" + NameOf(content) + ")");
  // Pages match by pointer, not by name, and every equal entry goes, so a page added twice is
  // fully removed by one call. An unknown page changes only the log.
  std::erase(contents, content);
}
void FakeCommunityHub::SelectTabContent(const std::shared_ptr<CommunityHubContent>& content) {
  log->push_back("Hub.SelectTabContent(" + NameOf(content) + ")");
}

void FakeCommunityHubLauncher::LaunchCommunityHub() {
  if (log) log->push_back("LaunchCommunityHub");
  // The hub writes to its log without a null check, so a launcher that was given no log supplies a
  // fresh one. Launching again destroys the previous hub, and pointers to it from CommunityHub()
  // then dangle.
  hub = std::make_unique<FakeCommunityHub>(log ? log : std::make_shared<std::vector<std::string>>());
}

FakeSdk::FakeSdk() : networkParameters(ostrel::ScriptableObject::CreateInstance<NetworkParameters>()) {
  SdkServices::SetOnlineServices(&online);
  SdkServices::SetInterfaceServices(&ui);
}

FakeSdk::~FakeSdk() {
  // Runs before the members are destroyed, so the registry never points at a dead fake. It
  // installs null rather than whatever was there before, so FakeSdk objects shouldn't overlap.
  SdkServices::SetOnlineServices(nullptr);
  SdkServices::SetInterfaceServices(nullptr);
}

CoreApplicationOptions FakeSdk::Options(bool avatarManager, bool hubLauncher) const {
  CoreApplicationOptions options;
  options.networkParameters = networkParameters;
  options.interfaceSkin = ostrel::ScriptableObject::CreateInstance<InterfaceSkin>();
  // Options is const, yet the callback must store the companions in this object. It holds a bare
  // pointer, so the FakeSdk has to outlive every use of the options and must not itself be
  // declared const.
  FakeSdk* self = const_cast<FakeSdk*>(this);
  options.addCompanions = [self, avatarManager, hubLauncher](ostrel::GameObject* go) {
    self->avatars = avatarManager ? go->AddComponent<FakeAvatarManager>() : nullptr;
    if (hubLauncher) {
      self->launcher = go->AddComponent<FakeCommunityHubLauncher>();
      // The component is created without arguments, so it gets the shared log only here, before
      // anyone can launch the hub through this pointer.
      self->launcher->log = self->log;
    } else {
      self->launcher = nullptr;
    }
  };
  return options;
}

}  // namespace KelvaneNet::Foundation::Testing

#include "sdk/core/console.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Foundation::Testing {

LogRecorder::LogRecorder() {
  Utils::KelvLogger::SetGlobalLogLevel(Utils::KelvLogger::Severity::Trace);
  Utils::KelvLogger::SetSink([this](ostrel::LogType type, const std::string& line) {
    Console::Item item = Console::Item::CreateItem(line, "", type);
    // The message as written, brackets included: everything after "[module] ".
    std::string message = item.KelvLoggerMessage();
    size_t at = 0;
    // Steps past three closing brackets, then one space. For "[a] [b] [m] x [y]" the position goes
    // 3, 7, 11, and the message is "x [y]". With fewer than three brackets the position becomes
    // npos and the parsed message above is kept.
    for (int i = 0; i < 3 && at != std::string::npos; ++i) {
      at = line.find(']', at);
      if (at != std::string::npos) ++at;
    }
    if (at != std::string::npos) message = line.substr(at < line.size() && line[at] == ' ' ? at + 1 : at);
    std::lock_guard lock(mutex_);
    const std::string severity = Utils::KelvLogger::SeverityName(item.Severity());
    lines_.push_back(severity + " [" + item.KelvLoggerModule() + "] " + message);
    byModule_.emplace_back(item.KelvLoggerModule(), severity + " " + message);
  });
}

LogRecorder::~LogRecorder() {
  // The sink captures this recorder, so it must be detached before the mutex and vectors go. Sink
  // and level are cleared, not restored, so an inner recorder would end an outer one's recording.
  Utils::KelvLogger::SetSink({});
  Utils::KelvLogger::SetGlobalLogLevel(std::nullopt);
}

std::vector<std::string> LogRecorder::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> LogRecorder::Module(std::string_view module) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [m, line] : byModule_)
    if (m == module) out.push_back(line);
  return out;
}

bool LogRecorder::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  // Searches the stored form, severity and module included, so "Error [SdkServices]" works as a
  // search text.
  for (const auto& line : lines_)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

void LogRecorder::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  byModule_.clear();
}

}  // namespace KelvaneNet::Foundation::Testing
