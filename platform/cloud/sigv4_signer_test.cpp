#include "platform/cloud/sigv4_signer.h"
#include "varn/source_root.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/core/clock.h"

namespace ostrel::cloud {
namespace {

constexpr int64_t k20130524 = 1369353600;  // 2013-05-24T00:00:00Z
const Credentials kExampleKeys{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", {}, 0};

std::string Sha256Hex(std::string_view body) { return crypto::ToHex(crypto::Sha256(body)); }

TEST(SigV4SignerTest, MatchesTheS3DocumentationGetExample) {
  SigV4Signer signer(kExampleKeys, "us-east-1");
  SignableRequest request;
  request.method = "GET";
  request.host = "examplebucket.s3.amazonaws.com";
  request.path = "/test.txt";
  request.headers = {{"Range", "bytes=0-9"}, {"User-Agent", "varn/1.0"}};
  request.payloadSha256Hex = Sha256Hex("");
  const SignedHeaders signedHeaders = signer.Sign(request, Clock::UnixSecondsToTicks(k20130524));
  EXPECT_EQ(signedHeaders.amzDate, "20130524T000000Z");
  EXPECT_EQ(signedHeaders.authorization,
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
  EXPECT_TRUE(signedHeaders.securityToken.empty());
}

TEST(SigV4SignerTest, EncodesPathSegmentsOnceAndKeepsDotSegments) {
  struct Case {
    std::string path;
    std::string canonical;
  } cases[] = {
      {"/b/my key.txt", "/b/my%20key.txt"},
      {"/b/a+b~c", "/b/a%2Bb~c"},
      {"/b/100%", "/b/100%25"},
      {"/b/caf\xC3\xA9", "/b/caf%C3%A9"},
      {"/b/./x/../y", "/b/./x/../y"},
      {"/b/us-east-1:abc/DeletedGUIDs", "/b/us-east-1%3Aabc/DeletedGUIDs"},
  };
  SigV4Signer signer(kExampleKeys, "us-east-1");
  for (const auto& c : cases) {
    SignableRequest request{"GET", "h", c.path, {}, {}, Sha256Hex("")};
    const std::string canonical = signer.CanonicalRequest(request, signer.Sign(request, 0));
    EXPECT_EQ(canonical.substr(4, canonical.find('\n', 4) - 4), c.canonical) << c.path;
  }
}

// --- Cross-check with botocore's signer --------------------------------------------

struct CrossRow {
  std::string name;
  std::string method;
  std::string scheme;
  std::string host;
  std::string path;
  std::vector<std::pair<std::string, std::string>> query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string token;
  std::string region;
};

std::string Body(size_t size) {
  std::string body(size, '\0');
  for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131 + 7) % 251);
  return body;
}

TEST(SigV4SignerTest, AgreesWithBotocoreByteForByte) {
  const std::string python = "/usr/bin/python3";
  const std::string script = std::string(VARN_SOURCE_ROOT) + "/platform/cloud/testdata/botocore_sign.py";
  ASSERT_EQ(std::system((python + " -c 'import botocore' 2>/dev/null").c_str()), 0)
      << "botocore is missing for /usr/bin/python3: run scripts/setup";

  const std::string token = "IQoJb3JpZ2luX2VjEJr//////////wEaCXVzLWVhc3QtMSJHMEUCIQ+/session=";
  const std::string megabyte = Body(1 << 20);
  const std::vector<CrossRow> rows = {
      {"put 1 MB with metadata and md5", "PUT", "https", "varn-saves.s3.eu-west-3.amazonaws.com",
       "/us-east-1:5e1f/0123456789abcdef0123456789abcdef/SavedGameA", {},
       {{"Content-Type", "application/octet-stream"},
        {"Content-MD5", "1B2M2Y8AsgTpgAmY7PhCfg=="},
        {"x-amz-meta-title", ""},
        {"User-Agent", "Varn/1.0 Linux"}},
       megabyte, token, "eu-west-3"},
      {"get", "GET", "https", "varn-saves.s3.us-east-1.amazonaws.com", "/us-east-1:5e1f/DeletedGUIDs", {}, {}, "", token,
       "us-east-1"},
      {"delete", "DELETE", "https", "varn-saves.s3.us-east-1.amazonaws.com", "/k/LogA.txt", {}, {}, "", "", "us-east-1"},
      {"head", "HEAD", "https", "varn-saves.s3.us-east-1.amazonaws.com", "/k/LogB.txt", {}, {}, "", token, "us-east-1"},
      {"listing with prefix and continuation token", "GET", "https", "varn-saves.s3.us-east-1.amazonaws.com", "/",
       {{"list-type", "2"}, {"prefix", "us-east-1:3f2a-77/"}, {"continuation-token", "1ueGcxLPRx1Tr/XYExHnhbYLgveDs2J/wm36Hy4vbOwM=+a"}},
       {}, "", token, "us-east-1"},
      {"key with blank, plus, tilde, accent, percent", "PUT", "http", "127.0.0.1:4568",
       "/bucket/a b+c~d\xC3\xA9" "e%f", {}, {{"Content-Type", "text/plain"}}, "hello", "", "us-east-1"},
      {"path-style with a port and a session token", "GET", "http", "127.0.0.1:9000", "/bucket/x/y.txt", {}, {}, "",
       token, "eu-central-1"},
      {"folded header blanks", "GET", "https", "b.s3.us-east-1.amazonaws.com", "/k", {},
       {{"x-amz-meta-note", "  two   spaces  "}}, "", "", "us-east-1"},
  };

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "varn-sigv4-cross";
  std::filesystem::create_directories(folder);
  nlohmann::json input = nlohmann::json::array();
  const int64_t unixTime = 1798372800;  // 2026-12-27T12:00:00Z
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    const auto bodyFile = folder / ("body" + std::to_string(i));
    std::ofstream(bodyFile, std::ios::binary) << row.body;
    input.push_back({{"method", row.method}, {"scheme", row.scheme}, {"host", row.host}, {"path", row.path},
                     {"query", row.query}, {"headers", row.headers}, {"body_file", bodyFile.string()},
                     {"access_key", kExampleKeys.accessKeyId}, {"secret_key", kExampleKeys.secretKey},
                     {"token", row.token}, {"region", row.region}, {"unix_time", unixTime}});
  }
  const auto inputFile = folder / "rows.json";
  std::ofstream(inputFile) << input.dump();
  const std::string command = python + " " + script + " " + inputFile.string();
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << output;
  const nlohmann::json expected = nlohmann::json::parse(output);
  ASSERT_EQ(expected.size(), rows.size());

  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    SigV4Signer signer({kExampleKeys.accessKeyId, kExampleKeys.secretKey, row.token, 0}, row.region);
    SignableRequest request{row.method, row.host, row.path, row.query, row.headers, Sha256Hex(row.body)};
    const SignedHeaders ours = signer.Sign(request, Clock::UnixSecondsToTicks(unixTime));
    EXPECT_EQ(ours.authorization, expected[i]["authorization"].get<std::string>()) << row.name;
    EXPECT_EQ(ours.amzDate, expected[i]["amz_date"].get<std::string>()) << row.name;
    EXPECT_EQ(ours.contentSha256, expected[i]["content_sha256"].get<std::string>()) << row.name;
    EXPECT_EQ(ours.securityToken, expected[i]["security_token"].get<std::string>()) << row.name;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ostrel::cloud
