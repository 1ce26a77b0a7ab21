// JSON records (saves, authored fields, server bodies) read through reflection,
// and the account site's code reply of the profile jump.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/engine/io/json_utility.h"
#include "sdk/ui/profile_jump.h"

namespace fuzzrec {

enum class Status { Idle = 0, Busy = 1 };

struct Inner {
  int8_t small = 0;
  uint16_t port = 0;
  std::string name;
  std::optional<double> ratio;
};
OSTREL_FIELDS(Inner, small, port, name, ratio)

struct Record {
  bool flag = false;
  int32_t count = 0;
  int64_t big = 0;
  uint64_t unsignedBig = 0;
  float speed = 0;
  double exact = 0;
  std::string text;
  Status status = Status::Idle;
  ostrel::Vector3 position;
  ostrel::Color colour;
  ostrel::Color32 colour32;
  ostrel::RectInt area;
  std::vector<int> ids;
  std::vector<bool> flags;
  std::array<float, 3> triple{};
  std::map<std::string, Inner> byName;
  std::vector<Inner> list;
  std::optional<Inner> maybe;
  ostrel::Json raw;
};
OSTREL_FIELDS(Record, flag, count, big, unsignedBig, speed, exact, text, status, position, colour, colour32, area,
              ids, flags, triple, byName, list, maybe, raw)

}  // namespace fuzzrec

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzrec::Record record;
  std::string error;
  if (ostrel::JsonUtility::TryFromJsonOverwrite(varn::fuzz::Text(data, size), record, &error)) {
    // What was read writes back and reads again.
    const std::string again = ostrel::JsonUtility::ToJson(record);
    fuzzrec::Record copy;
    if (!ostrel::JsonUtility::TryFromJsonOverwrite(again, copy, &error)) __builtin_trap();
  }
  // The account site's code reply: whatever it says, the page opened is on the site.
  const std::string page =
      KelvaneNet::UserInterface::ProfileJump::PageFor("https://site", 200, varn::fuzz::Text(data, size), "token");
  if (page.rfind("https://site/", 0) != 0) __builtin_trap();
  return 0;
}
