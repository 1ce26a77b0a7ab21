#pragma once
// Seams to the SDK's later layers. The SDK core calls these interfaces; the
// online services and the SDK's user interface implement them and install
// their implementations at start-up. With nothing installed the calls are
// skipped (tests install fakes).

#include <string>
#include <string_view>

namespace KelvaneNet::Foundation {

// Screen anchors of the toast stacks.
enum class ToasterAnchor {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  MiddleLeft = 3,
  MiddleRight = 4,
  BottomLeft = 5,
  BottomCenter = 6,
  BottomRight = 7,
};

// ToasterController.InstantiateToaster of the SDK interface.
class IToaster {
 public:
  virtual ~IToaster() = default;
  virtual void InstantiateToaster(std::string_view title, std::string_view message, bool showCloseButton,
                                  bool fitToContent, ToasterAnchor anchor) = 0;
};

// The short user agent of the application shell (product name without
// blanks, engine version, SDK version); only the device pass phrase reads it.
class IUserAgentSource {
 public:
  virtual ~IUserAgentSource() = default;
  virtual std::string GetUserAgentLite() const = 0;
};

// Whether the debug tools ask the key-value store to record key usage.
class IDebugToolsSource {
 public:
  virtual ~IDebugToolsSource() = default;
  virtual bool TrackKeyValueStoreUsage() const = 0;
};

// The installed implementations (not owned; the installer keeps them alive
// and removes them before it goes). Main thread only.
class SdkServices {
 public:
  static IToaster* Toaster();
  static void SetToaster(IToaster* toaster);
  static const IUserAgentSource* UserAgent();
  static void SetUserAgent(const IUserAgentSource* source);
  static const IDebugToolsSource* DebugTools();
  static void SetDebugTools(const IDebugToolsSource* source);
};

}  // namespace KelvaneNet::Foundation
