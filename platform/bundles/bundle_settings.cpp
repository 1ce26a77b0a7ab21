/*
 * Holds the process-wide settings for bundle folders and downloads, and builds web requests from
 * them. The static methods share one Settings object, so a change shows in the next call from
 * anywhere. Folder getters prefer an explicit value and otherwise work out a default on each call.
 * NewRequest does not check the address itself, so its caller has to ask IsAllowedUrl first.
 */
#include "platform/bundles/bundle_settings.h"

#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/text/utf.h"
#include "platform/engine/web/web_request.h"

#ifndef VARN_PACKED_BUNDLES
#define VARN_PACKED_BUNDLES ""
#endif

namespace ostrel::bundles {

namespace {

struct Settings {
  std::string readOnly;
  std::string writable;
  bool allowHttp = false;
  std::string caFile;
  std::vector<int> timeouts{10, 15, 20};
  std::function<void(WebRequest&)> hook;
};

// Created on first use, which keeps it usable from static initialisers in other files.
Settings& settings() {
  static Settings s;
  return s;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsAsciiIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string BundleSettings::ManifestFileName() { return "manifest.json"; }

std::string BundleSettings::ReadOnlyFolder() {
  if (!settings().readOnly.empty()) return settings().readOnly;
  const std::string shipped = Path::Combine(Application::dataPath(), "bundles");
  // The data folder's copy has to exist to be chosen; the build-time value below is returned
  // without such a check.
  if (Directory::Exists(shipped)) return shipped;
  return VARN_PACKED_BUNDLES;
}

void BundleSettings::SetReadOnlyFolder(std::string folder) { settings().readOnly = std::move(folder); }

std::string BundleSettings::WritableFolder() {
  if (!settings().writable.empty()) return settings().writable;
  return Path::Combine(Application::temporaryCachePath(), "bundles");
}

void BundleSettings::SetWritableFolder(std::string folder) { settings().writable = std::move(folder); }

// Derived on each call, so it follows SetWritableFolder.
std::string BundleSettings::CacheFolder() { return Path::Combine(WritableFolder(), "cache"); }

bool BundleSettings::IsAllowedUrl(std::string_view url) {
  if (StartsWithIgnoreCase(url, "https://")) return true;
  if (StartsWithIgnoreCase(url, "file://")) return url.find("jar:") == std::string_view::npos;
  if (StartsWithIgnoreCase(url, "http://")) return settings().allowHttp;
  return false;
}

bool BundleSettings::AllowInsecureHttp() { return settings().allowHttp; }
void BundleSettings::SetAllowInsecureHttp(bool allow) { settings().allowHttp = allow; }
std::string BundleSettings::CACertificateFile() { return settings().caFile; }
void BundleSettings::SetCACertificateFile(std::string path) { settings().caFile = std::move(path); }

std::vector<int> BundleSettings::AttemptTimeouts() { return settings().timeouts; }

void BundleSettings::SetAttemptTimeouts(std::vector<int> seconds) {
  // An empty list would leave no attempt at all, so it becomes a single attempt of 10 s; the
  // three-step default comes back through Reset.
  if (seconds.empty()) seconds = {10};
  settings().timeouts = std::move(seconds);
}

std::shared_ptr<WebRequest> BundleSettings::NewRequest(const std::string& url, int timeoutSeconds) {
  auto request = WebRequest::Get(url);
  request->timeout = timeoutSeconds;
  // The first address is checked by IsAllowedUrl; a redirect must not leave https.
  request->httpsRedirectsOnly = !settings().allowHttp;
  if (!settings().caFile.empty()) request->SetCACertificateFile(settings().caFile);
  // The hook runs last, so it can override the time-out, redirect rule and certificate file set
  // above.
  if (settings().hook) settings().hook(*request);
  return request;
}

void BundleSettings::SetRequestHook(std::function<void(WebRequest&)> hook) { settings().hook = std::move(hook); }

void BundleSettings::Reset() { settings() = Settings{}; }

}  // namespace ostrel::bundles
