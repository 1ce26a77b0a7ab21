#pragma once
// The file, folder and JSON-file operations through which the save layer, the
// map builder's build dump and the cloud save reach the device's files.
//
// Programming errors raise (an empty path, a missing file or folder where one
// is required, a write the system refuses); the tolerant operations (delete,
// rename of a missing file, copy of a missing file) quietly do nothing.
// Whole-file writes replace the file atomically: a crash or a full disk in the
// middle of a save leaves the previous file as it was.

#include <string>
#include <string_view>

#include "foundation/exceptions.h"
#include "platform/engine/io/json_utility.h"

namespace MOSK::Common {

class IOUtility {
 public:
  // Creates the file's folder when missing, then appends or replaces. Text is
  // written as UTF-8 without a byte-order mark. Throws ArgumentNullException
  // ("filepath") for an empty path and IOException when the write fails.
  static void WriteToFile(std::string_view content, const std::string& filepath, bool append);

  // The record as JSON (indented when prettyPrint), through WriteToFile.
  template <typename T>
  static void WriteJsonToFile(const T& record, const std::string& filepath, bool prettyPrint, bool append) {
    WriteToFile(ostrel::JsonUtility::ToJson(record, prettyPrint), filepath, append);
  }

  // The whole text. Throws FileNotFoundException "<path> not found." for a
  // missing file and IOException for one that cannot be read.
  static std::string ReadAllFromFile(const std::string& filepath);

  // A new record read from the file. The missing-file error as above; a text
  // that does not fit the record throws ostrel::JsonError.
  template <typename T>
  static T ReadJsonFromFile(const std::string& filepath) {
    return ostrel::JsonUtility::FromJson<T>(ReadAllFromFile(filepath));
  }

  // Whether the file holds a JSON object a record could be read from. False,
  // never an error, for a missing, unreadable, truncated or non-object file.
  static bool IsValidJsonFile(const std::string& filepath);

  static bool FileExists(const std::string& path);
  static bool DirectoryExists(const std::string& path);

  // Throws DirectoryNotFoundException for a missing source and IOException
  // when the target exists or the move fails.
  static void MoveDirectory(const std::string& source, const std::string& target);

  // Copies every file (never over an existing one: that raises IOException)
  // and, when recursive, every subfolder. Throws DirectoryNotFoundException
  // "Source directory does not exist or could not be found: <source>".
  static void CopyDirectory(const std::string& source, const std::string& target, bool recursive);

  static std::string Combine(std::string_view a, std::string_view b);

  // When both paths are given and the old file exists: moves it; a taken new
  // path raises IOException. Otherwise nothing.
  static void RenameFile(const std::string& oldPath, const std::string& newPath);
  // When the path is given and the file exists: deletes it. Otherwise nothing.
  static void DeleteFile(const std::string& path);
  // When both paths are given and the source exists: copies it, replacing the
  // target atomically. Otherwise nothing.
  static void CopyFile(const std::string& path, const std::string& newPath);
};

}  // namespace MOSK::Common
