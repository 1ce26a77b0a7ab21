/*
 * Answers the account REST calls of a test server from in-memory state. InstallRestRoutes creates
 * the routes, records them by server address and hooks one handler onto several path patterns;
 * tests get the same object back through For. For each request, Handle tries a scripted reply,
 * then checks the token, then picks a branch by path and method. User records live in the server,
 * while game data, subscriptions, scripts and the next user id live here under mutex_.
 */
#include "online/rest_test_routes_testing.h"

#include <algorithm>
#include <sstream>

#include "platform/engine/web/uri.h"

namespace KelvaneNet::Network::Testing {
namespace {

using ostrel::Json;
using UserRecord = KelvConnectTestServer::UserRecord;

std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}
// Keyed by the server's address. The shared pointer held here keeps the routes alive for the
// handler, which captures a bare this.
std::map<const KelvConnectTestServer*, std::shared_ptr<KelvConnectRestRoutes>>& Registry() {
  static std::map<const KelvConnectTestServer*, std::shared_ptr<KelvConnectRestRoutes>> registry;
  return registry;
}

void Reply(ostrel::TestResponse& response, int status, const Json& body) {
  response.status = status;
  response.contentType = "application/json";
  response.body = body.dump();
}

void Fail(ostrel::TestResponse& response, int status, const std::string& error, const std::string& code,
          const std::string& description) {
  Reply(response, status,
        Json{{"error", error}, {"status", status}, {"error_code", code}, {"error_description", description}});
}

// Wraps a successful result in the envelope error, status, data. Here error is the boolean false,
// while Fail puts a text there.
void Ok(ostrel::TestResponse& response, int status, Json data) {
  Json body = Json::object();
  body["error"] = false;
  body["status"] = status;
  body["data"] = std::move(data);
  Reply(response, status, body);
}

// Empty parts at the start or in the middle are kept, but one after a last separator is not:
// "/main/v1/users" gives "", "main", "v1", "users", and "a," gives just "a". Empty text gives no
// parts.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

Json UserDetails(const UserRecord& user, const std::vector<std::string>& extras) {
  Json out = Json::object();
  out["user_id"] = user.userId;
  out["login_name"] = user.login;
  out["email"] = user.email;
  // The key is left out when the validity is unset, so a client can see three states: true, false
  // and absent.
  if (user.emailValid) out["email_valid"] = *user.emailValid;
  out["validated"] = true;
  out["language"] = "en";
  out["avatar"] = user.avatar;
  out["join_date"] = "2020-01-02T03:04:05Z";
  if (Has(extras, "features")) out["features"] = user.features;
  if (Has(extras, "boardgames")) out["boardgames"] = Json::array();
  if (Has(extras, "onlinegames")) out["onlinegames"] = Json::array();
  if (Has(extras, "partners")) out["partners"] = Json::array();
  return out;
}

Json SearchUser(const UserRecord& user, const std::vector<std::string>& extras) {
  Json out = Json::object();
  out["user_id"] = user.userId;
  out["login_name"] = user.login;
  if (Has(extras, "avatar")) out["avatar"] = user.avatar;
  if (Has(extras, "features")) out["features"] = user.features;
  return out;
}

// Gives nullopt for a body that doesn't parse, which lets each route choose between an error reply
// and carrying on.
std::optional<Json> JsonBody(const ostrel::TestRequest& request) {
  try {
    return Json::parse(request.body);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void InstallRestRoutes(KelvConnectTestServer& server) {
  auto routes = std::make_shared<KelvConnectRestRoutes>(&server);
  {
    std::lock_guard lock(RegistryMutex());
    // A second install for the same address replaces the earlier entry.
    Registry()[&server] = routes;
  }
  routes->Install();
}

std::shared_ptr<KelvConnectRestRoutes> KelvConnectRestRoutes::For(const KelvConnectTestServer& server) {
  std::lock_guard lock(RegistryMutex());
  auto it = Registry().find(&server);
  return it == Registry().end() ? nullptr : it->second;
}

KelvConnectRestRoutes::KelvConnectRestRoutes(KelvConnectTestServer* server) : server_(server) {
  offered_ = Json::array({Json{{"id", 1}, {"name", "News"}, {"description", "Monthly news"}},
                          Json{{"id", 2}, {"name", "Offers"}, {"description", "Special offers"}}});
}

void KelvConnectRestRoutes::Install() {
  auto handler = [this](const ostrel::TestRequest& request, ostrel::TestResponse& response) {
    Handle(request, response);
  };
  // The patterns share one handler for every method, so Handle does the finer sorting and answers
  // 404 for what it doesn't know.
  for (const char* path : {"/main/v1/user/*", "/main/v2/user*", "/main/v1/users", "/main/v1/subscriptions/*"}) {
    server_->server().On("*", path, handler);
  }
}

void KelvConnectRestRoutes::SetGameData(int userId, const std::string& game, Json object) {
  std::lock_guard lock(mutex_);
  gameData_[{userId, game}] = std::move(object);
}

std::optional<Json> KelvConnectRestRoutes::GameData(int userId, const std::string& game) const {
  std::lock_guard lock(mutex_);
  auto it = gameData_.find({userId, game});
  if (it == gameData_.end()) return std::nullopt;
  return it->second;
}

void KelvConnectRestRoutes::ScriptNextLink(std::string address) {
  std::lock_guard lock(mutex_);
  // Holds for one search only: the next one that gets as far as building its links uses it up.
  nextLink_ = std::move(address);
}

void KelvConnectRestRoutes::ScriptReply(std::string method, std::string path, int status, std::string body,
                                        int times, bool hold) {
  std::lock_guard lock(mutex_);
  // Scripts for the same method and path are used in the order they were added. A times of 0 or
  // less still gives one reply, because the count is checked after use.
  scripted_.push_back({std::move(method), std::move(path), status, std::move(body), times, hold});
}

void KelvConnectRestRoutes::SetOfferedSubscriptions(Json list) {
  std::lock_guard lock(mutex_);
  offered_ = std::move(list);
}

std::vector<int> KelvConnectRestRoutes::UserSubscriptions(int userId) const {
  std::lock_guard lock(mutex_);
  auto it = subscriptions_.find(userId);
  return it == subscriptions_.end() ? std::vector<int>{} : it->second;
}

// Fills the response from the first script that matches method and path exactly, and returns false
// when there is none.
bool KelvConnectRestRoutes::TakeScripted(const ostrel::TestRequest& request, ostrel::TestResponse& response) {
  std::lock_guard lock(mutex_);
  for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
    if (it->method == request.method && it->path == request.path) {
      response.status = it->status;
      response.body = it->body;
      response.contentType = "application/json";
      response.holdUntilReleased = it->hold;
      // With times 2, the first hit leaves 1 and the second leaves 0 and removes the entry.
      // Erasing invalidates the iterator, which is fine only because the function returns at once.
      if (--it->times <= 0) scripted_.erase(it);
      return true;
    }
  }
  return false;
}

void KelvConnectRestRoutes::Handle(const ostrel::TestRequest& request, ostrel::TestResponse& response) {
  // Scripts come before the token check, so a test can script a reply for a request without a
  // valid token too.
  if (TakeScripted(request, response)) return;
  const auto token = server_->Authorize(request);
  if (!token || token->expired) {
    Fail(response, 401, "invalid_token", "", "The access token is unknown or expired");
    return;
  }
  const std::string& path = request.path;
  const std::string& method = request.method;
  const std::vector<std::string> segments = Split(path, '/');  // "", "main", "v1", ...
  const std::vector<std::string> extras = Split(request.QueryValue("extras"), ',');
  // A token can be valid without a user, shown by user id 0. Such a token passes the check above
  // but can't use "me" paths.
  const bool signedIn = token->userId != 0 && token->scope.find("private") != std::string::npos;

  // The user a "me" path means, or the id in the path.
  auto userOf = [&](const std::string& segment) -> std::optional<UserRecord> {
    if (segment == "me") return signedIn ? server_->FindUser(token->userId) : std::nullopt;
    // std::stoi throws on text such as "abc" or on a number out of range; both end as no user.
    try {
      return server_->FindUser(std::stoi(segment));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  };
  auto notFound = [&] { Fail(response, 404, "not_found", "API004", "No such user"); };

  // --- /main/v1/users: searches ---
  if (path == "/main/v1/users" && method == "GET") {
    std::vector<UserRecord> hits;
    const std::vector<UserRecord> users = server_->Users();
    // Only the first filter present counts, in the order login, email, ids. Hits follow the order
    // of the query's list, and a value listed twice gives its user twice. With no filter the
    // result is empty.
    if (!request.QueryValue("login").empty()) {
      for (const std::string& login : Split(request.QueryValue("login"), ',')) {
        for (const UserRecord& u : users) {
          if (u.login == login) hits.push_back(u);
        }
      }
    } else if (!request.QueryValue("email").empty()) {
      for (const UserRecord& u : users) {
        if (u.email == request.QueryValue("email")) hits.push_back(u);
      }
    } else if (!request.QueryValue("ids").empty()) {
      for (const std::string& id : Split(request.QueryValue("ids"), ',')) {
        for (const UserRecord& u : users) {
          if (std::to_string(u.userId) == id) hits.push_back(u);
        }
      }
    }
    const int total = static_cast<int>(hits.size());
    const int offset = request.QueryValue("offset").empty() ? 0 : std::stoi(request.QueryValue("offset"));
    const int limit = request.QueryValue("limit").empty() ? 20 : std::stoi(request.QueryValue("limit"));
    Json page = Json::array();
    // With 45 hits, offset 40 and limit 20, this page holds the last 5 users. The total stays 45,
    // as it is taken before paging.
    for (int i = offset; i < total && i < offset + limit; ++i) page.push_back(SearchUser(hits[i], extras));
    // Links keep the query and move the offset.
    auto link = [&](int at) {
      ostrel::Uri uri = *ostrel::Uri::Parse(server_->baseUrl() + "/main/v1/users");
      for (const auto& [name, value] : request.query) {
        // The old offset and limit are dropped here because new ones are added below; otherwise
        // the link would carry both twice.
        if (name != "offset" && name != "limit") uri.AddQueryParameter(name, value);
      }
      uri.AddQueryParameter("offset", std::to_string(at));
      uri.AddQueryParameter("limit", std::to_string(limit));
      return uri.ToString();
    };
    Json links = Json::object();
    // At offset 20 of 45 with limit 20 the link points to 40. At offset 40 the sum 60 is past the
    // total, so next is left out, which marks the last page.
    if (offset + limit < total) links["next"] = link(offset + limit);
    {
      std::lock_guard lock(mutex_);
      if (nextLink_) {
        // A scripted link replaces the computed one, and also appears on a page that would have
        // had none.
        links["next"] = *nextLink_;
        nextLink_.reset();
      }
    }
    Ok(response, 200, Json{{"total", total}, {"_links", links}, {"users", page}});
    return;
  }

  // --- /main/v1/subscriptions/{language} ---
  if (segments.size() == 5 && segments[3] == "subscriptions" && method == "GET") {
    // The language in the path isn't read: each language gets the same offered list. A valid token
    // is enough, with no signed-in user.
    std::lock_guard lock(mutex_);
    Ok(response, 200, Json{{"subscriptions", offered_}});
    return;
  }

  // --- /main/v2/user: sign-up; /main/v2/user/me/features: give a tag ---
  if (path == "/main/v2/user" && method == "POST") {
    const auto body = JsonBody(request);
    if (!body || !body->contains("email") || !body->contains("password")) {
      Fail(response, 400, "invalid_request", "API001", "email and password are required");
      return;
    }
    const std::string email = (*body)["email"].get<std::string>();
    for (const UserRecord& u : server_->Users()) {
      if (u.email == email) {
        Fail(response, 409, "conflict", "API011", "This e-mail address is already used");
        return;
      }
    }
    UserRecord user;
    {
      // The lock covers just the id counter and is released before the server's user list is
      // changed.
      std::lock_guard lock(mutex_);
      user.userId = ++nextUserId_;
    }
    user.email = email;
    user.password = (*body)["password"].get<std::string>();
    user.login = body->contains("login_name") ? (*body)["login_name"].get<std::string>() : email.substr(0, email.find('@'));
    server_->AddUser(user);
    Ok(response, 201, Json{{"user_id", user.userId}, {"login_name", user.login}});
    return;
  }
  if (path == "/main/v2/user/me/features" && method == "POST") {
    // This is a copy of the record, so a change reaches the server only through UpdateUser.
    auto user = userOf("me");
    const auto body = JsonBody(request);
    if (!user) {
      Fail(response, 403, "forbidden", "API003", "A signed-in user is required");
      return;
    }
    if (!body || !body->contains("tag") || !(*body)["tag"].is_string()) {
      Fail(response, 400, "invalid_request", "API001", "tag is required");
      return;
    }
    const std::string tag = (*body)["tag"].get<std::string>();
    // Giving a tag the user already has changes nothing and still answers 204.
    if (!Has(user->features, tag)) user->features.push_back(tag);
    server_->UpdateUser(*user);
    response.status = 204;
    return;
  }

  // --- /main/v1/user/{id|me}[/...] ---
  if (segments.size() < 5 || segments[3] != "user") {
    notFound();
    return;
  }
  auto user = userOf(segments[4]);
  if (!user) {
    notFound();
    return;
  }
  // Empty for a path that ends at the user, such as "/main/v1/user/42", which splits into five
  // parts.
  const std::string rest = segments.size() > 5 ? segments[5] : "";
  if (rest.empty() && method == "GET") {
    Ok(response, 200, Json{{"user", UserDetails(*user, extras)}});
  } else if (rest.empty() && method == "PUT") {
    // Accepts the update without reading the body or changing the user.
    response.status = 204;
  } else if (rest == "password" && method == "DELETE") {
    response.status = 204;
  } else if (rest == "email" && method == "PUT") {
    const auto body = JsonBody(request);
    if (body && body->contains("email") && (*body)["email"].is_string()) {
      user->email = (*body)["email"].get<std::string>();
      // A new address counts as not validated. A body without a text email leaves the user as is,
      // and the reply is 204 either way.
      user->emailValid = false;
      server_->UpdateUser(*user);
    }
    response.status = 204;
  } else if (rest == "features" && method == "PATCH") {
    const auto body = JsonBody(request);
    if (body && body->contains("add")) {
      for (const auto& tag : (*body)["add"]) {
        if (tag.is_string() && !Has(user->features, tag.get<std::string>())) user->features.push_back(tag);
      }
    }
    // Removal runs after adding, so a tag named in both lists ends up absent.
    if (body && body->contains("remove")) {
      for (const auto& tag : (*body)["remove"]) {
        if (!tag.is_string()) continue;
        user->features.erase(std::remove(user->features.begin(), user->features.end(), tag.get<std::string>()),
                             user->features.end());
      }
    }
    server_->UpdateUser(*user);
    response.status = 204;
  } else if (rest == "subscriptions" && method == "GET") {
    Json list = Json::array();
    std::lock_guard lock(mutex_);
    // Looking up a user with no entry creates an empty one. Ids that are no longer in offered_ are
    // skipped, so the reply can be shorter than the stored list.
    for (int id : subscriptions_[user->userId]) {
      for (const Json& s : offered_) {
        if (s["id"] == id) list.push_back(s);
      }
    }
    Ok(response, 200, Json{{"subscriptions", list}});
  } else if (rest == "subscriptions" && method == "PUT") {
    const auto body = JsonBody(request);
    std::vector<int> ids;
    if (body && body->contains("subscriptions")) {
      for (const auto& id : (*body)["subscriptions"]) {
        if (id.is_number_integer()) ids.push_back(id.get<int>());
      }
    }
    std::lock_guard lock(mutex_);
    // The whole list is replaced, not merged. A missing or unreadable list therefore clears the
    // user's subscriptions, and entries that aren't integers are dropped.
    subscriptions_[user->userId] = ids;
    response.status = 204;
  } else if (rest == "data" && segments.size() == 7) {
    const std::string game = segments[6];
    std::unique_lock lock(mutex_);
    // The reference points into gameData_, so the lock is held while it is used. The lookup also
    // creates the entry: after a mere GET, GameData returns an empty object instead of nullopt.
    Json& stored = gameData_[{user->userId, game}];
    if (stored.is_null()) stored = Json::object();
    if (method == "POST") {
      const auto body = JsonBody(request);
      if (!body || !body->is_object()) {
        lock.unlock();
        Fail(response, 400, "invalid_request", "API001", "an object of texts is required");
        return;
      }
      // Merges key by key: {"a":"1","b":"2"} with a posted {"b":"3"} becomes {"a":"1","b":"3"}.
      for (auto it = body->begin(); it != body->end(); ++it) stored[it.key()] = it.value();
    } else if (method == "DELETE") {
      const auto body = JsonBody(request);
      if (body && body->is_array()) {
        for (const auto& key : *body) {
          // Erasing a key that isn't stored does nothing. A body that isn't an array removes no
          // keys and still gets 204.
          if (key.is_string()) stored.erase(key.get<std::string>());
        }
      }
      response.status = 204;
      return;
    } else if (method != "GET") {
      lock.unlock();
      notFound();
      return;
    }
    // GET and POST both end here, so a POST answers with the full merged object under the game's
    // name, not just the keys it sent.
    Ok(response, 200, Json{{game, stored}});
  } else {
    notFound();
  }
}

}  // namespace KelvaneNet::Network::Testing
