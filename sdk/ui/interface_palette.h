#pragma once
// Colours and sizes of the SDK's built-in templates. Canvas components have
// no data form, so the templates are built in code from these constants (and
// the window tests check pixels against them).

#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"

namespace KelvaneNet::UserInterface::Palette {

// Sort orders of the SDK's overlay canvases: hub below pop-ups below toasts.
inline constexpr int kHubSortOrder = 10;
inline constexpr int kPopUpSortOrder = 20;
inline constexpr int kToastSortOrder = 30;

// The canvas scalers' reference resolution.
inline const ostrel::Vector2 kReferenceResolution(1920.0f, 1080.0f);

// Toasts.
inline const ostrel::Color kToastColor(0.11f, 0.15f, 0.25f, 1.0f);
inline const ostrel::Color kToastTitleColor(1.0f, 0.82f, 0.35f, 1.0f);
inline const ostrel::Color kToastTextColor(0.95f, 0.95f, 0.95f, 1.0f);
inline const ostrel::Color kToastCloseColor(0.75f, 0.22f, 0.2f, 1.0f);
inline const ostrel::Vector2 kToastSmallSize(360.0f, 90.0f);
inline const ostrel::Vector2 kToastRegularSize(420.0f, 100.0f);
inline const ostrel::Vector2 kToastBigSize(520.0f, 120.0f);
inline constexpr float kToastCloseSize = 28.0f;
inline constexpr float kToastPadding = 12.0f;
inline constexpr float kToastTitleHeight = 28.0f;
inline constexpr float kToastAnimationSpeed = 10.0f;
inline constexpr float kToastSmallFont = 20.0f;
inline constexpr float kToastRegularFont = 24.0f;
inline constexpr float kToastBigFont = 30.0f;

// Alert.
inline const ostrel::Color kAlertDimColor(0.0f, 0.0f, 0.0f, 0.55f);
inline const ostrel::Color kAlertPanelColor(0.93f, 0.92f, 0.88f, 1.0f);
inline const ostrel::Color kAlertTextColor(0.1f, 0.1f, 0.12f, 1.0f);
inline const ostrel::Color kButtonDefaultColor(0.2f, 0.45f, 0.85f, 1.0f);
inline const ostrel::Color kButtonCancelColor(0.55f, 0.55f, 0.58f, 1.0f);
inline const ostrel::Color kButtonDestructiveColor(0.85f, 0.2f, 0.18f, 1.0f);
inline const ostrel::Color kButtonLabelColor(1.0f, 1.0f, 1.0f, 1.0f);
inline const ostrel::Vector2 kAlertSize(640.0f, 360.0f);
inline const ostrel::Vector2 kAlertButtonSize(240.0f, 64.0f);

// The sign-in dialog and the e-mail pop-ups.
inline const ostrel::Vector2 kSSOBoxSize(1000.0f, 700.0f);
inline const ostrel::Vector2 kSSOPopUpSize(900.0f, 600.0f);
inline const ostrel::Vector2 kSSOButtonSize(260.0f, 72.0f);
inline const ostrel::Vector2 kSSOFieldSize(640.0f, 64.0f);
inline const ostrel::Vector2 kSSOSpinnerSize(36.0f, 36.0f);
inline const ostrel::Vector2 kSSOIllustrationSize(120.0f, 120.0f);
inline const ostrel::Vector2 kSSODotSize(22.0f, 22.0f);
inline const ostrel::Color kSSOFieldColor(1.0f, 1.0f, 1.0f, 1.0f);
inline const ostrel::Color kSSOPlaceholderColor(0.55f, 0.55f, 0.58f, 1.0f);
inline const ostrel::Color kSSOValidColor(0.13f, 0.6f, 0.25f, 1.0f);
inline const ostrel::Color kSSOMediumColor(0.9f, 0.6f, 0.1f, 1.0f);
inline const ostrel::Color kSSOInvalidColor(0.8f, 0.15f, 0.12f, 1.0f);
inline const ostrel::Color kSSOSpinnerColor(1.0f, 0.82f, 0.35f, 1.0f);
inline const ostrel::Color kSSODotColor(0.11f, 0.15f, 0.25f, 1.0f);

// Focus tint of navigable controls (the selected colour of their transitions).
inline const ostrel::Color kSelectedTint(1.0f, 0.85f, 0.3f, 1.0f);

}  // namespace KelvaneNet::UserInterface::Palette
