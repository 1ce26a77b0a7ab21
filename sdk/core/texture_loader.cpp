/*
 * Fetches image bytes by download or from disk, decodes them into a texture and puts it on a
 * canvas target. LoadTexture is a coroutine: it picks the source by the address, checks that
 * source is allowed, waits for the download if there is one, then assigns the texture and shows
 * the target over the following frames. Each path ends in one call of the callback, if given.
 * IsReadablePath guards the disk branch, and the path and header helpers stand apart from the
 * loading.
 */
#include "sdk/core/texture_loader.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/web/web_request.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Utils {

namespace {

namespace fs = std::filesystem;

// substr stops at the end of `s`, so a text shorter than the prefix simply compares unequal. Case
// matters.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool Inside(const fs::path& root, const fs::path& candidate) {
  // The error_code overloads report file system errors here instead of throwing, and an error
  // counts as outside.
  std::error_code ec;
  const fs::path r = fs::weakly_canonical(root, ec);
  if (ec || r.empty()) return false;
  const fs::path c = fs::weakly_canonical(candidate, ec);
  if (ec) return false;
  const fs::path rel = c.lexically_relative(r);
  // An empty result means no relative path exists. It must be ruled out before begin() is
  // dereferenced.
  if (rel.empty()) return false;
  const auto first = *rel.begin();
  return first != ".." && first != "." && !rel.is_absolute();
}

std::string Describe(const ostrel::canvas::Graphic* g) { return g ? g->gameObject()->name() : std::string("null"); }

}  // namespace

TextureLoader::TestSettings& TextureLoader::testSettings() {
  // One instance for the whole process, handed out by reference, so a change affects later loads
  // until it is put back.
  static TestSettings s;
  return s;
}

bool TextureLoader::IsReadablePath(const std::string& path) {
  if (path.empty()) return false;
  // A relative path is resolved against the working directory before it is compared with the two
  // roots.
  const fs::path p(path);
  for (const std::string& root : {ostrel::Application::dataPath(), ostrel::Application::persistentDataPath()})
    if (!root.empty() && Inside(root, p)) return true;
  return false;
}

// The parameters are taken by value because the coroutine outlives the call that creates it, and
// references to the caller's objects could dangle after the first wait.
ostrel::Routine TextureLoader::LoadTexture(std::string url, ostrel::Ref<ostrel::canvas::Graphic> image,
                                           AfterLoading afterLoading) {
  const std::string_view module = _debugModuleName;
  auto fail = [&](const std::vector<uint8_t>& bytes) {
    if (afterLoading) afterLoading(false, bytes);
  };
  std::vector<uint8_t> bytes;
  const bool download = StartsWith(url, "http");

  if (download) {
    const bool https = StartsWith(url, "https://");
    const bool plain = StartsWith(url, "http://");
    if (!https && !(plain && testSettings().allowPlainHttp)) {
      KelvLogger::Error(module, "Refused a download that is not https", {{"url", url}});
      fail(bytes);
      co_return;
    }
    auto request = ostrel::WebRequest::Get(url);
    if (!testSettings().caCertificateFile.empty()) request->SetCACertificateFile(testSettings().caCertificateFile);
    auto op = request->SendWebRequest();
    co_await op;
    if (request->result() != ostrel::WebRequest::Result::Success) {
      // An error reply is no texture either.
      KelvLogger::Error(module, "Download failed",
                        {{"url", url}, {"error", request->error()}, {"status", request->responseCode()}});
      fail(bytes);
      co_return;
    }
    bytes = request->downloadHandler().data();
  } else {
    if (!IsReadablePath(url)) {
      KelvLogger::Error(module, "Refused to read a file outside the data folders", {{"url", url}});
      fail(bytes);
      co_return;
    }
    auto read = ostrel::File::ReadAllBytes(url);
    if (!read) {
      KelvLogger::Error(module, "Could not read the file", {{"url", url}, {"error", ostrel::File::LastError()}});
      fail(bytes);
      co_return;
    }
    bytes = std::move(*read);
  }
  // The 2 by 2 size is only a placeholder; the texture takes its real size from the decoded image.
  // A failed decode drops the texture, so the null check below handles it together with a missing
  // target.
  auto texture = std::make_shared<ostrel::Texture2D>(2, 2, ostrel::TextureFormat::RGBA32, false);
  if (!texture->LoadImage(bytes))
    texture.reset();
  else if (!download)
    texture->SetAnisoLevel(16);

  // Read only after the download, because the target may have been destroyed meanwhile. The raw
  // pointer is used only up to the next wait.
  ostrel::canvas::Graphic* target = image.get();
  if (target == nullptr || texture == nullptr) {
    KelvLogger::Error(module, "Something was wrong with the image or the texture",
                      {{"url", url}, {"image", Describe(target)}, {"texture", texture ? "set" : "null"}});
    // Here the callback gets the bytes that were fetched, even though they may not decode.
    // Failures before this point pass an empty vector.
    fail(bytes);
    co_return;
  }
  // An Image shows a sprite, so the texture is wrapped in one that covers its full size. A
  // RawImage takes the texture directly.
  if (auto* img = dynamic_cast<ostrel::canvas::Image*>(target)) {
    img->SetSprite(ostrel::Sprite::Create(
        texture, ostrel::Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())),
        ostrel::Vector2(0, 0)));
  } else if (auto* raw = dynamic_cast<ostrel::canvas::RawImage*>(target)) {
    raw->SetTexture(texture);
  } else {
    KelvLogger::Error(module, "Parameter 'image' is not of type Image or RawImage", {{"url", url}});
    fail(bytes);
    co_return;
  }
  co_await ostrel::NextFrame{};
  // A frame has passed, so the target has to be checked again before it is touched.
  if (!image) {
    KelvLogger::Error(module, "Something was wrong with the image or the texture",
                      {{"url", url}, {"image", "destroyed"}, {"texture", "set"}});
    fail(bytes);
    co_return;
  }
  image->SetEnabled(true);
  image->gameObject()->SetActive(true);
  // Success is reported one frame after the target is shown, while failures are reported without
  // this wait.
  co_await ostrel::NextFrame{};
  if (afterLoading) afterLoading(true, bytes);
}

std::string TextureLoader::GetResourcePath(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  const std::string marker = "Resources/";
  const size_t at = p.find(marker);
  // No match gives an empty string, the same result as a path that ends right after the marker.
  if (at == std::string::npos) return std::string();
  std::string rest = p.substr(at + marker.size());
  const size_t slash = rest.find_last_of('/');
  const size_t dot = rest.find_last_of('.');
  // A dot counts as the start of an extension only after the last slash. In "a.b/c" the dot is at
  // 1 and the slash at 3, so nothing is cut.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) rest.erase(dot);
  return rest;
}

bool TextureLoader::StartWithJPEGHeader(const std::vector<uint8_t>* data) {
  // The size check also keeps the two reads from the end of the data within bounds.
  if (data == nullptr || data->size() <= 4) return false;
  const auto& d = *data;
  return d[0] == 0xFF && d[1] == 0xD8 && d[d.size() - 2] == 0xFF && d[d.size() - 1] == 0xD9;
}

bool TextureLoader::StartWithPNGHeader(const std::vector<uint8_t>* data) {
  static constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (data == nullptr || data->size() < 8) return false;
  for (size_t i = 0; i < 8; ++i)
    if ((*data)[i] != kSignature[i]) return false;
  return true;
}

}  // namespace KelvaneNet::Utils
