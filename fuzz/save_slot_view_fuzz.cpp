// A save slot's two files as the saved-games page reads them: the choice of
// the main save or its backup, then the labels of the slot's view.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "frontend/saved_game_controller.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/file.h"
#include "scenario/save_load_utility.h"

namespace {

struct Setup {
  Setup() {
    varn::fuzz::QuietLog();
    home = std::filesystem::temp_directory_path() / ("varn-fuzz-slot-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ostrel::Application::SetPersistentDataPath(home.string());
    std::filesystem::create_directories(MOSK::VARN::SaveLoadUtility::GetSlotIndexDir(0));
    view = MOSK::VARN::SaveSlot::Build(ostrel::GameObject::Create("Page"), "Slot_0");
  }
  ostrel::Engine engine;
  std::filesystem::path home;
  MOSK::VARN::SaveSlot* view = nullptr;
};

}  // namespace

// The bytes are SavedGameA, then (after the first 0 byte) SavedGameB.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  const std::string_view all = varn::fuzz::Text(data, size);
  const size_t cut = all.find('\0');
  const std::string a(all.substr(0, cut));
  const std::string b(cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1));
  ostrel::File::WriteAllText(MOSK::VARN::SaveLoadUtility::GetFilePath(0, false), a);
  if (cut == std::string_view::npos) std::filesystem::remove(MOSK::VARN::SaveLoadUtility::GetFilePath(0, true));
  else ostrel::File::WriteAllText(MOSK::VARN::SaveLoadUtility::GetFilePath(0, true), b);
  MOSK::VARN::SlotChoice choice = MOSK::VARN::SavedGameController::ReadSlot(0);
  setup.view->DisplayBackup = choice.displayBackup;
  setup.view->LoadModel(0, choice.model, false, choice.backupValid);
  if (choice.model) {
    MOSK::VARN::SaveSlot::FormatSavedTime(choice.model->Timestamp, "fr");
    MOSK::VARN::SaveSlot::DifficultyKey(choice.model->CampaignDifficulty);
  }
  return 0;
}
