#pragma once
// Online-status gates. Each answers one question, now or later: does the
// application meet an online requirement (nothing; internet; internet and a
// public token; internet and a private token that may, or must, be got)?
// Exactly one of the caller's two actions runs. A gate never shows anything;
// only the private-token gate may let the OAuth gate open its sign-in.
//
// The community hub holds one instance per gate class and forwards each
// request. Every request keeps its own two actions, so two requests that
// overlap are each answered once.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace KelvaneNet::Network {
class OAuthGate;
}

namespace KelvaneNet::UserInterface {

class CommunityHub;

class RequiredOnlineStatus {
 public:
  using Action = std::function<void()>;

  virtual ~RequiredOnlineStatus() = default;

  // Set by the hub from the request just before MeetRequirements; only the
  // private-token-required gate reads it.
  bool SilentFailure = false;

  virtual void MeetRequirements(Action onSuccess, Action onFailure) = 0;
  // Stores the actions of the latest request.
  virtual void SetCallbacks(Action onSuccess, Action onFailure);
  // The class name: the log module of the gate's lines.
  virtual std::string_view Name() const = 0;

  // The latest request's actions, logged "Success" at Debug or "Failure" as
  // a Warning (whether or not the request was silent).
  void CallOnSuccess() const;
  void CallOnFailure() const;

  // The hub whose cached reachability the gates read (none: not reachable).
  void SetHub(CommunityHub* hub) { hub_ = hub; }

 protected:
  // One request's actions, kept by its asynchronous answer.
  struct Request {
    std::string module;
    Action onSuccess;
    Action onFailure;
  };
  Request Latest() const { return {std::string(Name()), _onSuccess, _onFailure}; }
  static void Succeed(const Request& request);
  static void Fail(const Request& request);
  // An error-or-success completion of an OAuth token request.
  static std::function<void(bool failed)> Answer(Request request);

  // The hub's reachability flag of the last poll.
  bool IsReachable() const;
  // The OAuth gate of the root application object, or none.
  static Network::OAuthGate* OAuthGate();

  Action _onSuccess;
  Action _onFailure;

 private:
  CommunityHub* hub_ = nullptr;
};

class NoOnlineConnectionStatus : public RequiredOnlineStatus {
 public:
  void MeetRequirements(Action onSuccess, Action onFailure) override;
  std::string_view Name() const override { return "NoOnlineConnectionStatus"; }
};

class InternetConnectionStatus : public RequiredOnlineStatus {
 public:
  enum class Method { ApplicationInternetReachability = 0, HttpRequestToURL = 1 };
  Method method = Method::ApplicationInternetReachability;
  // The address the HttpRequestToURL method probes.
  std::string targetURL;

  void MeetRequirements(Action onSuccess, Action onFailure) override;
  std::string_view Name() const override { return "InternetConnectionStatus"; }
};

class InternetConnectionWithPublicScopeTokenStatus : public RequiredOnlineStatus {
 public:
  void MeetRequirements(Action onSuccess, Action onFailure) override;
  std::string_view Name() const override { return "InternetConnectionWithPublicScopeTokenStatus"; }
};

class InternetConnectionWithPrivateScopeTokenOptionalStatus : public RequiredOnlineStatus {
 public:
  void MeetRequirements(Action onSuccess, Action onFailure) override;
  std::string_view Name() const override { return "InternetConnectionWithPrivateScopeTokenOptionalStatus"; }

 protected:
  // Asks for a private token; `silent` never opens the sign-in.
  void RequestPrivateToken(bool silent);
};

class InternetConnectionWithPrivateScopeTokenRequiredStatus : public InternetConnectionWithPrivateScopeTokenOptionalStatus {
 public:
  void MeetRequirements(Action onSuccess, Action onFailure) override;
  std::string_view Name() const override { return "InternetConnectionWithPrivateScopeTokenRequiredStatus"; }
};

}  // namespace KelvaneNet::UserInterface
