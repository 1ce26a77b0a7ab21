#pragma once
// Builds the title screen's interface in one tree, so that depths put the
// black fade over every page: the transitioner and its fade, the title
// controller, the title menu with its start-up dialogs, and the wizard root
// with the saved-games page. Also the language tables the start-up and the
// options need, and the start-up's front-end services.

#include <optional>
#include <string>

#include "platform/engine/core/game_object.h"
#include "platform/engine/world/screen.h"
#include "startup/services.h"

namespace MOSK::VARN {

class Credits;
class GameSetupController;
class MenuTransitioner;
class SavedGameController;
class StartUpMenuController;
class TitlescreenController;
class UIMapScene;
class UIOptionsPage;
class UIRestScene;

struct TitlescreenPanel {
  ostrel::GameObject* root = nullptr;
  MenuTransitioner* transitioner = nullptr;
  TitlescreenController* title = nullptr;
  StartUpMenuController* menu = nullptr;
  GameSetupController* wizard = nullptr;
  SavedGameController* savedGames = nullptr;
  Credits* credits = nullptr;
  UIOptionsPage* options = nullptr;
};

class FrontEndUI {
 public:
  // Depths of the tree's panels; the interface's own cover and blocker go above kBlackFadeDepth.
  static constexpr int kMenuDepth = 10;
  static constexpr int kPageDepth = 20;
  static constexpr int kDialogDepth = 30;
  static constexpr int kBlackFadeDepth = 80;
  // The options page sits over the title screen and the in-game display.
  static constexpr int kOptionsDepth = 90;

  // With an options page the title menu offers it (its Options button).
  static TitlescreenPanel BuildTitlescreenPanel(ostrel::GameObject* parent, UIOptionsPage* options = nullptr);
  // The options page (inactive until shown) with its graphics dialog; adds the
  // graphics settings to the parent when the scene has none.
  static UIOptionsPage* BuildOptionsPage(ostrel::GameObject* parent);
  // The campaign map screen ("Map") under the interface's map panel.
  static UIMapScene* BuildMapPanel(ostrel::GameObject* parent);
  // The rest screen ("Rest") under the interface's rest panel.
  static UIRestScene* BuildRestPanel(ostrel::GameObject* parent);
};

// The language tables: code, widget language, label and system language, indexed together.
class FrontEndLanguages {
 public:
  // The system language of a code or widget language name; English for anything else.
  static ostrel::SystemLanguage GetSystemLanguage(const std::string& codeOrName);
  static std::optional<std::string> GetLanguageLabelForCode(const std::string& code);
  static std::optional<std::string> GetWidgetLanguageForCode(const std::string& code);
  static const std::vector<std::string>& Codes();
};

// The start-up's front-end services: the title menu's show, the map room's
// visual and blur, and the language numbers. Registered while it lives.
class FrontEndStartupProvider : public IFrontEndServices {
 public:
  FrontEndStartupProvider();
  ~FrontEndStartupProvider() override;
  ostrel::SystemLanguage GetSystemLanguage(const std::string& language) override;
  void ShowTitleMenu() override;
  void MapVisual(bool show) override;
  void SetBlur(bool enabled) override;
};

}  // namespace MOSK::VARN
