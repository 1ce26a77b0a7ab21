#pragma once
// The REST routes of KelvConnectTestServer, with state kept between
// requests: per-user game data and subscriptions here, users (with their
// features) in the server itself. Bearer tokens are checked against what the
// server issued: 401 for an unknown or expired one. Success bodies carry
// "error" as a bool, error bodies as a text with "error_code".

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "online/online_testing.h"
#include "platform/engine/io/reflection.h"

namespace KelvaneNet::Network::Testing {

class KelvConnectRestRoutes {
 public:
  // The routes installed on that server (made by its constructor).
  static std::shared_ptr<KelvConnectRestRoutes> For(const KelvConnectTestServer& server);

  // The game's data of a user (an object of texts); none when it has none.
  void SetGameData(int userId, const std::string& game, ostrel::Json object);
  std::optional<ostrel::Json> GameData(int userId, const std::string& game) const;

  // The next search reply's "next" link is this address (a second server).
  void ScriptNextLink(std::string address);
  // The next `times` requests of that method and path get this reply
  // (held until the server releases it when `hold`).
  void ScriptReply(std::string method, std::string path, int status, std::string body, int times = 1,
                   bool hold = false);
  // The subscriptions offered and those of each user.
  void SetOfferedSubscriptions(ostrel::Json list);
  std::vector<int> UserSubscriptions(int userId) const;

  // Installed by KelvConnectTestServer's constructor.
  explicit KelvConnectRestRoutes(KelvConnectTestServer* server);
  void Install();

 private:
  struct Scripted {
    std::string method;
    std::string path;
    int status;
    std::string body;
    int times;
    bool hold;
  };
  void Handle(const ostrel::TestRequest& request, ostrel::TestResponse& response);
  bool TakeScripted(const ostrel::TestRequest& request, ostrel::TestResponse& response);

  KelvConnectTestServer* server_;
  mutable std::mutex mutex_;
  std::map<std::pair<int, std::string>, ostrel::Json> gameData_;
  std::map<int, std::vector<int>> subscriptions_;
  ostrel::Json offered_;
  std::optional<std::string> nextLink_;
  std::vector<Scripted> scripted_;
  int nextUserId_ = 1000;
};

}  // namespace KelvaneNet::Network::Testing
