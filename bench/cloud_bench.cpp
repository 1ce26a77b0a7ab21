// Signing and listing costs of the cloud clients. Targets (Release): a 1 MB
// PUT signed in 3 ms or less (its body hash included), a GET in 20 us or less,
// a 1000-key listing parsed in 2 ms or less.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/cloud/s3_client.h"
#include "platform/cloud/sigv4_signer.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"

namespace {

using ostrel::cloud::SignableRequest;
using ostrel::cloud::SigV4Signer;

// Times two request signings and the parsing of one listing page, all in memory with no request
// sent. The signing benchmarks share these keys and the fixed kTicks, so every pass signs the same
// input and the timings stay comparable. They differ in where the body hash is made: inside the
// loop for the PUT, ahead of it for the GET.
const ostrel::cloud::Credentials kKeys{"ASIAEXAMPLEKEY", "secret/EXAMPLE+key", "IQuKl0LjX3gvI4SlLCl//////////xCmGFNm", 0};
constexpr int64_t kTicks = 639'000'000'000'000'000;

void BM_SignPut1MB(benchmark::State& state) {
  const std::string body(1 << 20, 'v');
  SigV4Signer signer(kKeys, "eu-west-3");
  for (auto _ : state) {
    // The request is rebuilt on every pass, so the SHA-256 over all 1 << 20 = 1048576 body bytes
    // is part of the measured time.
    SignableRequest request{"PUT",
                            "varn-saves.s3.eu-west-3.amazonaws.com",
                            "/us-east-1:5e1f/0123456789abcdef0123456789abcdef/SavedGameA",
                            {},
                            {{"Content-Type", "application/octet-stream"},
                             {"Content-MD5", "1B2M2Y8AsgTpgAmY7PhCfg=="},
                             {"x-amz-meta-title", ""}},
                            ostrel::crypto::ToHex(ostrel::crypto::Sha256(std::string_view(body)))};
    benchmark::DoNotOptimize(signer.Sign(request, kTicks));
  }
}
BENCHMARK(BM_SignPut1MB)->Unit(benchmark::kMillisecond);

void BM_SignGet(benchmark::State& state) {
  SigV4Signer signer(kKeys, "eu-west-3");
  // An empty body has the same hash for each GET, so it is computed once and only the signing and
  // the building of the request are timed.
  const std::string emptyHash = ostrel::crypto::ToHex(ostrel::crypto::Sha256(std::string_view()));
  for (auto _ : state) {
    SignableRequest request{"GET", "varn-saves.s3.eu-west-3.amazonaws.com", "/us-east-1:5e1f/DeletedGUIDs", {}, {},
                            emptyHash};
    benchmark::DoNotOptimize(signer.Sign(request, kTicks));
  }
}
BENCHMARK(BM_SignGet)->Unit(benchmark::kMicrosecond);

void BM_ParseListing1000(benchmark::State& state) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ListBucketResult "
      "xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><Name>varn-saves</Name><Prefix>us-east-1:5e1f/</Prefix>"
      "<KeyCount>1000</KeyCount><MaxKeys>1000</MaxKeys><IsTruncated>false</IsTruncated>";
  for (int i = 0; i < 1000; ++i) {
    // Counting from 100000 keeps the keys distinct and equally long, up to 100999. The &quot;
    // entities give the parser escaped text to deal with in each entry.
    xml += "<Contents><Key>us-east-1:5e1f/" + std::to_string(100000 + i) +
           "0123456789abcdef0123456789/SavedGameA</Key><LastModified>2026-12-27T10:00:00.000Z</LastModified>"
           "<ETag>&quot;0cc175b9c0f1b6a831c399e269772661&quot;</ETag><Size>52311</Size>"
           "<StorageClass>STANDARD</StorageClass></Contents>";
  }
  xml += "</ListBucketResult>";
  for (auto _ : state) {
    auto page = ostrel::cloud::S3Client::ParseListPage(xml, 1024);
    // A missing page or any count other than 1000 marks the run as failed, so a partial parse is
    // not reported as a fast one.
    if (!page || page->objects.size() != 1000) state.SkipWithError("listing did not parse");
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_ParseListing1000)->Unit(benchmark::kMillisecond);

}  // namespace
