#pragma once
// Packing a set of bundles from a list of (bundle, asset name, source file):
//   {"bundles": [{"name": "localization/main/en", "dependencies": [],
//                 "assets": [{"name": "Localization/Main/Main_en.bytes",
//                             "source": "localization/Main_en.csv"}]}]}
// Sources are read relative to a source folder. Each bundle is written as
// "<name with '/' as '_'>.bundle" with PackBundle, and the manifest beside
// them; the same inputs give the same bytes.

#include <optional>
#include <string>

#include "platform/bundles/manifest.h"

namespace ostrel::bundles {

std::optional<Manifest> PackBundleSet(const std::string& listJson, const std::string& sourceFolder,
                                      const std::string& outputFolder, std::string* error = nullptr);

// The file name a bundle is packed to.
std::string PackedFileName(const std::string& bundleName);

}  // namespace ostrel::bundles
