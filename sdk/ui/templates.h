#pragma once
// The SDK's built-in object templates (builder templates: canvas components
// have no data form), and the loading of a skin's template.

#include <memory>
#include <string_view>

#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"

namespace KelvaneNet::UserInterface {

inline constexpr std::string_view kToasterTemplate = "KelvConnect/Toaster";
inline constexpr std::string_view kAlertControllerTemplate = "KelvConnect/AlertController";

// Registers "ToasterController", "KelvConnect/Toaster",
// "KelvConnect/AlertController" and the sign-in dialog's three templates.
// Safe to call again.
void RegisterInterfaceTemplates();

// The template of a skin path; an empty or unknown path is logged at Debug
// ("template incomplete") and gives none.
std::shared_ptr<ostrel::ObjectTemplate> LoadInterfaceTemplate(std::string_view path, std::string_view module);
// A copy of it kept across scene loads; none when it does not load.
ostrel::GameObject* InstantiateInterfaceTemplate(std::string_view path, std::string_view module);

}  // namespace KelvaneNet::UserInterface
