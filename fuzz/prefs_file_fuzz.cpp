// The preference file: read at start, possibly damaged or edited by hand.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs.h"

namespace {
std::string g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  char tmpl[] = "/tmp/varn-fuzz-prefs-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) std::abort();
  g_dir = tmpl;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = g_dir + "/prefs.json";
  if (!ostrel::File::WriteAllAtomic(file, varn::fuzz::Text(data, size))) std::abort();
  ostrel::PlayerPrefs::SetFile(file);
  for (const std::string& key : ostrel::PlayerPrefs::Keys()) {
    (void)ostrel::PlayerPrefs::GetString(key);
    (void)ostrel::PlayerPrefs::GetInt(key);
    (void)ostrel::PlayerPrefs::GetFloat(key);
  }
  ostrel::PlayerPrefs::SetString("fuzz", "value");
  // What was kept readable writes back and reads again.
  ostrel::PlayerPrefs::SetFile(g_dir + "/other.json");
  ostrel::PlayerPrefs::SetFile(file);
  if (ostrel::PlayerPrefs::GetString("fuzz") != "value") __builtin_trap();
  ostrel::PlayerPrefs::SetFile(g_dir + "/other.json");
  // Files kept aside would pile up over the run.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(g_dir, ec)) std::filesystem::remove(entry.path(), ec);
  return 0;
}
