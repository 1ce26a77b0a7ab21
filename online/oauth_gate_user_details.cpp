// The gate's account-details step after a private sign-in: the details
// themselves, the e-mail confirmation prompt and the shell's online feature.
#include "online/account_endpoints.h"
#include "online/api_records.h"
#include "online/oauth_gate.h"
#include "online/services.h"
#include "online/user_endpoints.h"
#include "platform/engine/text/date_time.h"
#include "sdk/core/core_application.h"
#include "sdk/core/key_value_store.h"

namespace KelvaneNet::Network {

using Utils::KelvLogger;

namespace {
constexpr const char* kReceiver = "OAuthGate.receiver";
constexpr const char* kDateFormat = "G";  // the general date-time text form

RestApi::Extras AllExtras() {
  return RestApi::Extras::Partners | RestApi::Extras::Boardgames | RestApi::Extras::Onlinegames |
         RestApi::Extras::Features;
}

// Due when no valid date is stored, or when it is 7 days old or more.
bool EmailPromptDue() {
  const std::string key = OAuthGate::_kUpdateEmailPopUpDisplayDate;
  if (!Foundation::KeyValueStore::HasKey(key)) return true;
  // Reads the date with the format UpdateUserDetails writes it in, so both sides must keep using
  // kDateFormat; a stored text that no longer parses counts as due.
  const auto last = ostrel::DateTime::ParseExact(Foundation::KeyValueStore::GetString(key), kDateFormat);
  if (!last) return true;
  // The comparison is on fractional days: 6.9 days is not yet due and 7.0 is. A stored date in the
  // future gives a negative span and so no prompt.
  return (ostrel::DateTime::Now() - *last).TotalDays() >= 7.0;
}
}  // namespace

std::optional<int> OAuthGate::UserId() const {
  // Details without a positive id count as nobody signed in, so callers never get 0 or a negative
  // id.
  if (_userDetails && _userDetails->UserId() > 0) return _userDetails->UserId();
  return std::nullopt;
}

void OAuthGate::_SetUserDetails(std::shared_ptr<const RestApi::User> user) {
  _userDetails = std::move(user);
  // Null details, or details without a login name, leave the earlier _latestLoginName in place.
  if (_userDetails && _userDetails->LoginName()) _latestLoginName = *_userDetails->LoginName();
  // Invoked last, so listeners find both members already updated. They are also called for null
  // details.
  OnUserDetailsUpdated.Invoke(_userDetails);
}

void OAuthGate::UpdateUserDetails(std::function<void()> onComplete, bool checkEmailValidity) {
  auto done = [onComplete] {
    if (onComplete) onComplete();
  };
  auto endpoint = std::make_shared<RestApi::UserUserGetUserDetailsEndpoint>(AllExtras(), this);
  // The callbacks below hold a plain `this`, so each checks `alive` before touching the gate. Once
  // it has expired they return without running onComplete.
  std::weak_ptr<bool> alive = _alive;
  endpoint->Execute([this, alive, endpoint, done, checkEmailValidity](std::shared_ptr<RestApi::User> user,
                                                                      WebErrorPtr error) {
    if (alive.expired()) return;
    if (error || !user) {
      KelvLogger::Error(kReceiver, "Unable to retreive the UserDetails");
      return done();
    }
    // Must come before _GrantApplicationFeature, which reads the features from _userDetails.
    _SetUserDetails(user);
    _GrantApplicationFeature();
    // Only an e-mail address explicitly reported as invalid leads to the prompt; a missing flag
    // completes at once, like a valid address.
    if (!checkEmailValidity || !user->EmailValid() || *user->EmailValid() || !EmailPromptDue()) return done();

    // Saved before the prompt is requested, so a refused prompt also starts the 7-day wait.
    Foundation::KeyValueStore::SetString(_kUpdateEmailPopUpDisplayDate, ostrel::DateTime::Now().ToString(kDateFormat));
    Foundation::KeyValueStore::Save();
    IUpdateEmailPrompt* prompt = OnlineServicesRegistry::UpdateEmailPrompt();
    auto answered = [this, alive, endpoint, done](bool changed) {
      if (alive.expired()) return;
      if (!changed) return done();
      endpoint->Execute([this, alive, done](std::shared_ptr<RestApi::User> again, WebErrorPtr againError) {
        if (alive.expired()) return;
        // A failed second fetch keeps the details of the first one, and `done` still runs.
        if (!againError && again) _SetUserDetails(again);
        done();
      });
    };
    // A refused prompt never answers: the held-back completion runs now.
    if (!prompt || !prompt->InstantiateUpdateEmailPopUp(answered)) done();
  });
}

void OAuthGate::_GrantApplicationFeature() {
  auto* app = Foundation::CoreApplication::HasInstance() ? Foundation::CoreApplication::Instance() : nullptr;
  if (!app || !_userDetails) return;
  const std::string tag = app->ApplicationBaseOnlineFeature.tag;
  if (tag.empty()) return;
  const auto& features = _userDetails->Features();
  // A missing feature list does not count as having the tag, so the grant is requested then too.
  if (features && std::find(features->begin(), features->end(), tag) != features->end()) return;
  auto give = std::make_shared<RestApi::UserOnlineFeatureGiveEndpoint>(tag, RestApi::Scope::Private, this);
  // Captures the tag alone, not the gate, and therefore needs no lifetime check. UpdateUserDetails
  // does not wait for this answer.
  give->Execute([tag](WebErrorPtr error) {
    if (error) KelvLogger::Warning(kDebugModuleName, "Could not grant the online feature '" + tag + "': " + error->ToString());
  });
}

}  // namespace KelvaneNet::Network
