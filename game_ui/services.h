#pragma once
// What the in-game interface uses of the front end, which is built above it:
// the options page (opened from the in-game menu page) and the new-campaign
// wizard (reset and its pictures released when the title screen's assets go).
// The front end registers its objects here; until then each call does nothing,
// logged once.

namespace MOSK::VARN {

// The options page: a tweened dialog over the menu page.
class IOptionsPage {
 public:
  virtual ~IOptionsPage() = default;
  virtual void Show(bool tween) = 0;
};

// The new-campaign wizard of the title panel.
class IGameSetup {
 public:
  virtual ~IGameSetup() = default;
  // Back to the wizard's first state.
  virtual void Reset() = 0;
  // Releases the pictures the wizard loaded.
  virtual void UnloadRuntimeTextures() = 0;
  // Releases the campaign page's loaded assets, when the page exists.
  virtual void UnloadRuntimeAssets() = 0;
};

class GameUIServices {
 public:
  static void SetOptionsPage(IOptionsPage* page) { options_ = page; }
  static void SetGameSetup(IGameSetup* setup) { setup_ = setup; }

  // The registered entry, or null after one warning per service.
  static IOptionsPage* OptionsPage();
  static IGameSetup* GameSetup();
  // The entry without a warning.
  static IGameSetup* GameSetupIfAny() { return setup_; }
  static IOptionsPage* OptionsPageIfAny() { return options_; }

  // Forgets the "logged once" (tests).
  static void ResetWarnings();

 private:
  static inline IOptionsPage* options_ = nullptr;
  static inline IGameSetup* setup_ = nullptr;
};

}  // namespace MOSK::VARN
