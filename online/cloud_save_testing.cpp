/*
 * Gives the cloud save tests a hex MD5 and a whole-file read that yields an empty string when the
 * file does not open.
 */
#include "online/cloud_save_testing.h"

#include <sstream>

#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"

namespace MOSK::Core::CloudSave::testing {

std::string Md5(const std::string& bytes) { return ostrel::crypto::ToHex(ostrel::crypto::Md5(bytes)); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace MOSK::Core::CloudSave::testing
