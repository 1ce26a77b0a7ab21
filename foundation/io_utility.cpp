/*
 * Wraps the engine's file, folder and path calls, which report failure through their return value,
 * and turns failures into exceptions. The operations check their input or source first, then make
 * the engine call and hand a failed result to Raise, which adds the engine's last error.
 * IsValidJsonFile is the exception: it answers false instead. No state is kept between calls.
 */
#include "foundation/io_utility.h"

#include "platform/engine/io/file.h"

namespace MOSK::Common {

namespace {
// Call this straight after the failed engine call, since the reason is taken from LastError() at
// that moment.
[[noreturn]] void Raise(const std::string& what) { throw IOException(what + ": " + ostrel::File::LastError()); }
}  // namespace

void IOUtility::WriteToFile(std::string_view content, const std::string& filepath, bool append) {
  if (filepath.empty()) throw ArgumentNullException("filepath");
  const std::string folder = ostrel::Path::GetDirectoryName(filepath);
  // A path without a folder part skips this step. For "deep/er/save.json" both missing levels have
  // to exist before the write can succeed.
  if (!folder.empty() && !ostrel::Directory::Exists(folder) && !ostrel::Directory::CreateDirectory(folder))
    Raise("Cannot create the folder of " + filepath);
  const bool ok = append ? ostrel::File::AppendAllText(filepath, content)
                         : ostrel::File::WriteAllText(filepath, content);
  if (!ok) Raise("Cannot write " + filepath);
}

std::string IOUtility::ReadAllFromFile(const std::string& filepath) {
  if (!ostrel::File::Exists(filepath)) throw FileNotFoundException(filepath + " not found.");
  std::optional<std::string> text = ostrel::File::ReadAllText(filepath);
  if (!text) Raise("Cannot read " + filepath);
  // Raise does not return, so the optional holds a text here; the move hands it over without
  // copying a whole save.
  return std::move(*text);
}

bool IOUtility::IsValidJsonFile(const std::string& filepath) {
  try {
    if (!ostrel::File::Exists(filepath)) return false;
    std::optional<std::string> text = ostrel::File::ReadAllText(filepath);
    if (!text) return false;
    const ostrel::Json json = ostrel::JsonUtility::Parse(*text);
    // An array such as "[1, 2]" is well-formed JSON, so this check is what turns it away.
    return json.is_object();
  } catch (...) {
    return false;
  }
}

bool IOUtility::FileExists(const std::string& path) { return ostrel::File::Exists(path); }

bool IOUtility::DirectoryExists(const std::string& path) { return ostrel::Directory::Exists(path); }

void IOUtility::MoveDirectory(const std::string& source, const std::string& target) {
  if (!ostrel::Directory::Exists(source))
    throw DirectoryNotFoundException("Could not find a part of the path '" + source + "'.");
  if (!ostrel::Directory::Move(source, target)) Raise("Cannot move " + source + " to " + target);
}

void IOUtility::CopyDirectory(const std::string& source, const std::string& target, bool recursive) {
  if (!ostrel::Directory::Exists(source))
    throw DirectoryNotFoundException("Source directory does not exist or could not be found: " + source);
  if (!ostrel::Directory::Exists(target) && !ostrel::Directory::CreateDirectory(target))
    Raise("Cannot create " + target);
  // Files of this level go first, then the subfolders. A failure part way leaves the files already
  // copied in the target.
  for (const std::string& file : ostrel::Directory::GetFiles(source)) {
    const std::string destination = ostrel::Path::Combine(target, ostrel::Path::GetFileName(file));
    if (!ostrel::File::Copy(file, destination, false)) Raise("Cannot copy " + file + " to " + destination);
  }
  if (!recursive) return;
  // Each nested call creates its own target folder, so empty subfolders are carried over too:
  // "slot/sub" copied to "deep" becomes "deep/sub".
  for (const std::string& sub : ostrel::Directory::GetDirectories(source))
    CopyDirectory(sub, ostrel::Path::Combine(target, ostrel::Path::GetFileName(sub)), true);
}

std::string IOUtility::Combine(std::string_view a, std::string_view b) { return ostrel::Path::Combine(a, b); }

void IOUtility::RenameFile(const std::string& oldPath, const std::string& newPath) {
  if (oldPath.empty() || newPath.empty() || !ostrel::File::Exists(oldPath)) return;
  if (!ostrel::File::Move(oldPath, newPath)) Raise("Cannot rename " + oldPath + " to " + newPath);
}

void IOUtility::DeleteFile(const std::string& path) {
  if (path.empty() || !ostrel::File::Exists(path)) return;
  if (!ostrel::File::Delete(path)) Raise("Cannot delete " + path);
}

void IOUtility::CopyFile(const std::string& path, const std::string& newPath) {
  if (path.empty() || newPath.empty() || !ostrel::File::Exists(path)) return;
  if (!ostrel::File::Copy(path, newPath, true)) Raise("Cannot copy " + path + " to " + newPath);
}

}  // namespace MOSK::Common
