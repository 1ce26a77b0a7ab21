/*
 * Checks that the shipped settings asset loads without logging and has no REST host, and that
 * plain http is accepted for loopback hosts alone.
 */
#include "online/network_parameters.h"

#include <gtest/gtest.h>

#include "platform/engine/core/application.h"
#include "platform/engine/core/log_capture.h"

namespace KelvaneNet::Network {
namespace {

TEST(NetworkParametersTest, TheShippedSettingsKeepTheApplicationOffline) {
  ostrel::LogCapture logs;
  auto shipped = NetworkParameters::Load();
  // Each captured entry fails the test with its own text, so an asset that loads but logs on the
  // way is caught too.
  for (const auto& entry : logs.entries()) ADD_FAILURE() << entry.message;
  ASSERT_NE(shipped, nullptr);
  EXPECT_TRUE(shipped->RestAPIHostName.empty());
  EXPECT_EQ(shipped->IdentityEndpointFor("eu-west-3"), "https://cognito-identity.eu-west-3.amazonaws.com/");
  EXPECT_TRUE(shipped->S3Endpoint.empty());
}

TEST(NetworkParametersTest, OnlyLoopbackHostsMayBeReachedWithoutTls) {
  ostrel::LogCapture logs;
  struct {
    const char* url;
    bool allowed;
  } rows[] = {
      {"https://api.example.org/main", true},      {"http://127.0.0.1:8080/x", true},
      {"http://127.12.0.3/x", true},               {"http://localhost:1/x", true},
      {"http://[::1]:9/x", true},                  {"http://api.example.org/x", false},
      {"http://127.0.0.1.example.org/x", false},   {"http://user@10.0.0.1/x", false},
      {"ftp://127.0.0.1/x", false},                {"127.0.0.1/x", false},
  };
  for (const auto& row : rows) EXPECT_EQ(NetworkParameters::IsAllowedAddress(row.url), row.allowed) << row.url;
}

}  // namespace
}  // namespace KelvaneNet::Network
