// The mini adventure against the servers: the test account server signs the
// player in through the sign-in dialog, the cloud save syncs the slot with
// s3rver after each save, and a second run in a new home gets the slot back
// from the cloud.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/end_to_end_testing.h"
#include "app/run_application.h"
#include "online/cloud_s3_testing.h"
#include "online/cloud_save_testing.h"
#include "online/online_testing.h"
#include "online/rest_test_routes_testing.h"
#include "platform/cloud/cloud_testing.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/player_prefs.h"
#include "platform/engine/io/temp_files.h"
#include "varn/source_root.h"

#ifndef VARN_MINI_ADVENTURE_BUNDLES
// Lets the file compile when the build does not define the bundle folder; Run hands the value on
// as bundlesDir.
#define VARN_MINI_ADVENTURE_BUNDLES ""
#endif

namespace varn::testing {
namespace {

namespace fs = std::filesystem;
using KelvaneNet::Network::Testing::KelvConnectRestRoutes;
using KelvaneNet::Network::Testing::KelvConnectTestServer;
using MOSK::Core::CloudSave::testing::Md5;
using MOSK::VARN::CloudSave::testing::Boto3Listing;
using MOSK::VARN::CloudSave::testing::S3CloudDevice;
using MOSK::VARN::CloudSave::testing::S3PeerTest;

// Used for the server's account, for the sign_in lines of both scripts and for the log search, so
// all of them must keep using this one constant.
constexpr const char* kPassword = "correct-horse-Battery-9";

// Binary mode keeps the bytes as stored, which the MD5 comparison with the bucket relies on. A
// file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The account server and the S3 peer live for the whole test, while each run gets its own home
// under root_. Two runs therefore share what is in the cloud but no local files.
class CloudEndToEndTest : public S3PeerTest {
 protected:
  void SetUp() override {
    RequirePeers();
    // A fatal assertion inside a called function returns only from that function, so without this
    // check the set-up would carry on and use peer_.
    if (HasFatalFailure()) return;
    server_ = std::make_unique<KelvConnectTestServer>();
    server_->AddUser({42, "elena", "elena@example.org", kPassword, true, {}, {}});
    routes_ = KelvConnectRestRoutes::For(*server_);
    // The id 42 ties this identity to the account added above and to the game data the test resets
    // later. kIdentity is also the key prefix under which the test lists the bucket.
    server_->SetCloudIdentity(42, {S3CloudDevice::kIdentity, "cognito-token-5f0c2e", "us-east-1:0c3e-aa",
                                   S3CloudDevice::kAccountBucket, "us-east-1"});
    // The mini adventure's data with network settings that name the servers.
    data_ = root_.Path("data");
    // Works on a copy, so the settings can be rewritten without changing the source tree.
    fs::copy(fs::path(VARN_SOURCE_ROOT) / "app/testdata/mini_adventure", data_, fs::copy_options::recursive);
    nlohmann::json settings = nlohmann::json::parse(ReadText(data_ / "settings/NetworkParameters.json"));
    // A reference into settings: the assignments below change the document that is dumped at the
    // end.
    auto& f = settings["fields"];
    f["RestAPIHostName"] = server_->baseUrl();
    f["_restAPIClientId"] = KelvConnectTestServer::kClientId;
    f["_restAPIClientSecret"] = KelvConnectTestServer::kClientSecret;
    f["IdentityEndpoint"] = server_->baseUrl() + "/cognito/{region}/";
    f["S3Endpoint"] = peer_->endpoint();
    f["AvatarHost"] = server_->baseUrl();
    f["StatusHost"] = server_->baseUrl();
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // run reads it.
    std::ofstream(data_ / "settings/NetworkParameters.json", std::ios::trunc) << settings.dump(2);
  }

  // The script of the mini adventure with the sign-in after the start-up dialogs
  // and a wait for the cloud after every summary.
  static std::string SignedInScript() {
    std::istringstream in(ReadText(fs::path(VARN_SOURCE_ROOT) / "app/testdata/mini_adventure/script.txt"));
    std::string out, line;
    while (std::getline(in, line)) {
      // The wait is written ahead of the summary line, so cloud_idle comes before the slot is
      // summarised.
      if (line.rfind("summary", 0) == 0) out += "cloud_idle\n";
      out += line + "\n";
      // Matches the whole line exactly. If this click is reworded in script.txt, no sign-in is
      // inserted.
      if (line == "click Title/DialogAccountIntro/ButtonClose") out += std::string("sign_in login=elena password=") + kPassword + "\n";
    }
    return out;
  }

  // Quit state and the preferences file are process-wide. Resetting the first on both sides keeps
  // one run's quit from reaching the next, and naming the second per home keeps preferences apart.
  int Run(EndToEndDriver& driver, const fs::path& home, int maxFrames = 40000) {
    ostrel::Application::ResetQuit();
    ostrel::PlayerPrefs::SetFile((home / "prefs.json").string());
    ApplicationOptions options;
    options.headless = true;
    options.dataDir = data_.string();
    options.homeDir = home.string();
    options.bundlesDir = VARN_MINI_ADVENTURE_BUNDLES;
    const int code = RunApplication(options, driver.Hooks(0.1f, maxFrames, false));
    ostrel::Application::ResetQuit();
    return code;
  }

  // Error lines of a run's log.
  static std::vector<std::string> Errors(const fs::path& home) {
    std::vector<std::string> out;
    std::istringstream in(ReadText(home / "Player.log"));
    std::string line;
    // Counts a line only when the tag stands at its start, so a message that merely quotes
    // "[Error]" is ignored.
    while (std::getline(in, line))
      if (line.rfind("[Error]", 0) == 0 || line.rfind("[Exception]", 0) == 0) out.push_back(line);
    return out;
  }

  static std::string Describe(const EndToEndDriver& driver) {
    std::string out = "commands:\n";
    for (const auto& t : driver.Trace()) out += "  " + t + "\n";
    out += "dialogs:\n";
    for (const auto& s : driver.Shown()) out += "  " + s + "\n";
    return out;
  }

  // Declared first and so destroyed last, after the server and routes members have been released.
  ostrel::ScopedTemporaryFolder root_;
  fs::path data_;
  std::unique_ptr<KelvConnectTestServer> server_;
  std::shared_ptr<KelvConnectRestRoutes> routes_;
};


TEST_F(CloudEndToEndTest, TheSignedInAdventureSyncsItsSlotAndANewHomeGetsItBack) {
  std::string error;
  auto script = ParseEndToEndScript(SignedInScript(), &error);
  ASSERT_TRUE(script.has_value()) << error;
  const fs::path home = root_.Path("first");
  fs::create_directories(home);
  EndToEndDriver driver(std::move(*script));
  const int code = Run(driver, home);
  EXPECT_EQ(code, 0);
  // The streamed text is evaluated only when the assertion fails, so front() is not called on an
  // empty list.
  ASSERT_FALSE(driver.Failed()) << driver.Failures().front() << "\n" << Describe(driver);
  // An exit code of 0 does not by itself show that the script was played to its end.
  EXPECT_EQ(driver.CommandsLeft(), 0);

  const fs::path mini = fs::path(VARN_SOURCE_ROOT) / "app/testdata/mini_adventure";
  ASSERT_EQ(driver.Summaries().size(), 2u);
  EXPECT_EQ(driver.Summaries()[1], ReadText(mini / "expected.txt"));
  // SlotSummary takes no folder, so the data path must point at this home before the slot is
  // summarised again, independently of what the driver recorded.
  ostrel::Application::SetPersistentDataPath(home.string());
  EXPECT_EQ(SlotSummary(0), ReadText(mini / "expected.txt"));

  // The slot's objects are the local files.
  const auto listing =
      Boto3Listing(peer_->endpoint(), S3CloudDevice::kBucket, std::string(S3CloudDevice::kIdentity) + "/", &error);
  ASSERT_TRUE(listing) << error;
  const fs::path slot = home / "SavedGames/0";
  int files = 0;
  for (const auto& entry : fs::directory_iterator(slot)) {
    bool found = false;
    for (const auto& [key, object] : listing->items()) {
      // Tests whether the key ends in "/" plus the file name; the size check keeps the unsigned
      // subtraction from wrapping. For "a.json" and the key "id/0/a.json", 11 - 6 - 1 = 4, where
      // "/a.json" begins. The slash stops "xa.json" from matching.
      if (key.size() > entry.path().filename().string().size() &&
          key.compare(key.size() - entry.path().filename().string().size() - 1, std::string::npos,
                      "/" + entry.path().filename().string()) == 0) {
        // Several keys can end in the same name, so the search goes on until one also has the
        // file's hash.
        found = object["etag"].get<std::string>() == Md5(ReadText(entry.path()));
        if (found) break;
      }
    }
    EXPECT_TRUE(found) << entry.path().filename() << " in " << listing->dump();
    ++files;
  }
  // With an empty slot folder the loop above would check nothing and still pass.
  EXPECT_GT(files, 0);

  // The journal: the grant, the user's details, the cloud identity, its credentials.
  std::vector<std::string> journal;
  for (const auto& request : server_->server().Requests())
    journal.push_back(request.method + " " + (request.path.rfind("/cognito/", 0) == 0 ? "/cognito/" : request.path));
  // Gives the position of the first matching request, or the journal's size when there is none.
  const auto at = [&](const std::string& line) { return std::find(journal.begin(), journal.end(), line) - journal.begin(); };
  const auto grant = at("POST /main/v2/oauth/token");
  const auto details = at("GET /main/v1/user/me");
  const auto identity = at("GET /main/v1/user/me/cognito");
  const auto credentials = at("POST /cognito/");
  // Checking the last step is enough: a missing earlier step would have the journal's size as its
  // position and fail one of the less-than checks below.
  ASSERT_LT(credentials, static_cast<long>(journal.size()));
  EXPECT_LT(grant, details);
  EXPECT_LT(details, identity);
  EXPECT_LT(identity, credentials);

  // Nothing secret in the player's log.
  const std::string log = ReadText(home / "Player.log");
  // Joins the secrets issued while running with the fixed ones, so the log is searched for both
  // kinds.
  std::vector<std::string> secrets = server_->IssuedSecrets();
  for (const char* s : {kPassword, KelvConnectTestServer::kClientSecret, "cognito-token-5f0c2e",
                        KelvConnectTestServer::kSessionToken})
    secrets.push_back(s);
  for (const auto& secret : secrets) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  for (const auto& e : Errors(home)) ADD_FAILURE() << "error in Player.log: " << e;

  // A second run in a new home, the acknowledgement cleared: the dialog's
  // accept starts the full sync, which brings the slot back.
  routes_->SetGameData(42, "varn", nlohmann::json::object());
  // The summary comes before the slot is resumed and saved again, so it shows the slot as it
  // arrived.
  auto second = ParseEndToEndScript(
      std::string("click Title/DialogCompanion/ButtonClose\nclick Title/DialogContentUpdate/ButtonClose\n"
                  "click Title/DialogAccountIntro/ButtonClose\nsign_in login=elena password=") +
          kPassword +
          "\ncloud_idle\nsummary slot=0\n"
          // The restored slot resumes from the saved-games page.
          "click Title/Menu/ButtonLoadCampaign\nclick Title/SavedGames/Slot_0/Border\n"
          "click Title/SavedGames/Slot_0/TabResume\nclick Rest/ButtonSaveQuit\ncloud_idle\n"
          "click Title/Menu/ButtonQuit\n",
      &error);
  ASSERT_TRUE(second.has_value()) << error;
  const fs::path newHome = root_.Path("second");
  // This home starts empty, so a slot equal to the expected one has to come from the cloud.
  fs::create_directories(newHome);
  EndToEndDriver again(std::move(*second));
  EXPECT_EQ(Run(again, newHome), 0);
  ASSERT_FALSE(again.Failed()) << again.Failures().front() << "\n" << Describe(again);
  ASSERT_EQ(again.Summaries().size(), 1u);
  EXPECT_EQ(again.Summaries()[0], ReadText(mini / "expected.txt"));
  EXPECT_EQ(again.CommandsLeft(), 0);
  for (const auto& e : Errors(newHome)) ADD_FAILURE() << "error in Player.log: " << e;
  // Clears the process-wide path set for the first home, so later tests do not inherit it.
  ostrel::Application::SetPersistentDataPath("");
}

}  // namespace
}  // namespace varn::testing
