#pragma once
// The endpoints that read and change the account itself and find users.
// Constructors check their arguments (std::invalid_argument with the texts
// below, before anything is sent) and set path, method, body and scope; the
// last argument is the OAuth gate (none: the shell's).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/api_records.h"
#include "online/rest_endpoint.h"

namespace KelvaneNet::Network::RestApi {

class UserUserGetUserDetailsEndpoint : public Endpoint<User> {
 public:
  // Public: another user's details.
  UserUserGetUserDetailsEndpoint(int32_t userId, Extras extras, Network::OAuthGate* gate = nullptr);
  // Private: the signed-in user's.
  explicit UserUserGetUserDetailsEndpoint(Extras extras, Network::OAuthGate* gate = nullptr);

 protected:
  // Built without validation. A reply without "data"."user" is a failure.
  void ProcessResponse(const Callback& callback) override;
};

class UserUserUpdateDetailsEndpoint : public Endpoint<> {
 public:
  // Sends the present members among login_name, name, gender, birthday,
  // zipcode, country, language, time_zone, avatar, coppa and newsletter, in
  // that order; never the e-mail or the password.
  explicit UserUserUpdateDetailsEndpoint(std::shared_ptr<const User> userDetails, Network::OAuthGate* gate = nullptr);
};

class UserUserSignUpEndpoint : public Endpoint<UserUserSignUpDataJson> {
 public:
  static constexpr int kLoginMinimalLength = 4;
  static constexpr int kPasswordMinimalLength = 1;
  UserUserSignUpEndpoint(std::string loginName, std::string password, std::string email, bool newsletter,
                         Network::OAuthGate* gate = nullptr);

 protected:
  void ProcessResponse(const Callback& callback) override;
};

class UserPasswordResetPasswordEndpoint : public Endpoint<> {
 public:
  // Public: sends the reset mail of that user.
  explicit UserPasswordResetPasswordEndpoint(int32_t userId, Network::OAuthGate* gate = nullptr);
  // Private: the signed-in user's.
  explicit UserPasswordResetPasswordEndpoint(Network::OAuthGate* gate = nullptr);
};

class EmailAndNewsletterEndpoint : public Endpoint<> {
 protected:
  EmailAndNewsletterEndpoint(std::optional<std::string> email, std::optional<bool> newsletter,
                             Network::OAuthGate* gate);
};

class UserEmailNewsletterUpdateEmailEndpoint : public EmailAndNewsletterEndpoint {
 public:
  explicit UserEmailNewsletterUpdateEmailEndpoint(std::optional<std::string> email, Network::OAuthGate* gate = nullptr);
};

class UserEmailNewsletterUpdateSubscriptionEndpoint : public EmailAndNewsletterEndpoint {
 public:
  explicit UserEmailNewsletterUpdateSubscriptionEndpoint(bool newsletter, Network::OAuthGate* gate = nullptr);
};

class UserEmailNewsletterUpdateEndpoint : public EmailAndNewsletterEndpoint {
 public:
  UserEmailNewsletterUpdateEndpoint(std::optional<std::string> email, bool newsletter,
                                    Network::OAuthGate* gate = nullptr);
};

class UserSearchByEmailEndpoint : public EndpointWithPaginatedResponse<UserSearchResult> {
 public:
  UserSearchByEmailEndpoint(std::string email, Extras extras, Network::OAuthGate* gate = nullptr);
};

class UserSearchByIdEndpoint : public EndpointWithPaginatedResponse<UserSearchResult> {
 public:
  UserSearchByIdEndpoint(const std::vector<int32_t>& ids, Extras extras, int32_t offset, int32_t limit,
                         Network::OAuthGate* gate = nullptr);
};

class BaseSearchByLoginEndpoint : public EndpointWithPaginatedResponse<UserSearchResult> {
 public:
  static constexpr std::string_view kForbiddenChars = "()#|@^*%\xC2\xA7!?:;.,$~";
  static constexpr std::string_view kEmptyLoginArrayException =
      "Logins array cannot be null and must at least contain one item.";
  static constexpr std::string_view kNullOrEmptyLoginException = "A login cannot be null or empty.";
  static constexpr std::string_view kLoginToShortException = "A login must be {0} characters long minimum.";
  static constexpr std::string_view kForbiddenCharacterException =
      "A login cannot contain item from the following set : ";

 protected:
  explicit BaseSearchByLoginEndpoint(Network::OAuthGate* gate);
  // Appends the extras and the paging members to _URL.
  void _AppendTail(Extras extras, int32_t offset, int32_t limit);
  static bool HasForbiddenCharacter(std::string_view login);
  static std::string TooShortMessage(int minimum);
  static std::string ForbiddenMessage();
};

class SearchByLoginEndpoint : public BaseSearchByLoginEndpoint {
 public:
  static constexpr int kLoginMinimalLength = 4;
  SearchByLoginEndpoint(const std::vector<std::string>& logins, Extras extras, int32_t offset, int32_t limit,
                        Network::OAuthGate* gate = nullptr);
  SearchByLoginEndpoint(const std::string& login, Extras extras, int32_t offset, int32_t limit,
                        Network::OAuthGate* gate = nullptr);
};

// A prefix search: "%" is appended to the beginning before escaping.
class UserSearchByLoginNameEndpoint : public BaseSearchByLoginEndpoint {
 public:
  static constexpr int kLoginMinimalLength = 2;
  UserSearchByLoginNameEndpoint(const std::string& beginning, Extras extras, int32_t offset, int32_t limit,
                                Network::OAuthGate* gate = nullptr);
};

class UserSearchByPartnerEndpoint : public EndpointWithPaginatedResponse<UserSearchResult> {
 public:
  UserSearchByPartnerEndpoint(int32_t partnerId, const std::string& partnerUser, Extras extras,
                              Network::OAuthGate* gate = nullptr);
};

// "&offset=" when above 0, then "&limit=" when above 0.
std::string PagingQuery(int32_t offset, int32_t limit);

}  // namespace KelvaneNet::Network::RestApi
