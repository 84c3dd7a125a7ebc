#include "save/Md5.h"

#include <openssl/evp.h>

#include "engine/platform/Log.h"

namespace save {

std::string Md5Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr) != 1 || size != 16) {
    // Happens only with a crypto configuration that forbids MD5 (a FIPS-only provider).
    eng::log::Error("save: the crypto library refused to compute MD5; saved values cannot be checked");
    return {};
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(2 * size, '0');
  for (unsigned int i = 0; i < size; ++i) {
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0x0f];
  }
  return hex;
}

}  // namespace save
