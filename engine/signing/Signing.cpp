/*
 * Builds the byte string a request is signed over, makes Ed25519 keys, signs and verifies through
 * OpenSSL, and turns bytes into hex or base64 text. Generate draws a random seed and has PublicOf
 * derive the other half; Sign and Verify must be given the same Message bytes to agree. Keys and
 * signatures are raw bytes here, not text. The functions share no mutable state, and failure comes
 * back as an empty string, nullopt or false.
 */
#include "engine/signing/Signing.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace sign {

namespace {
// These deleters let the early returns below release OpenSSL objects without cleanup code.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using Ctx = std::unique_ptr<EVP_MD_CTX, CtxFree>;

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet, so the two must change together. '=' gives -1, which is how misplaced
// padding gets refused.
int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}
}  // namespace

std::string Message(std::string_view method, std::string_view path, std::string_view time,
                    std::string_view nonce, std::string_view body) {
  // This line, the field order and the newlines are all signed: changing any of them invalidates
  // signatures made before. The body goes last, so newlines inside it cannot shift the other
  // fields.
  std::string m = "spindrel-request-1\n";
  m.append(method).append("\n").append(path).append("\n").append(time).append("\n");
  m.append(nonce).append("\n").append(body);
  return m;
}

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the uint8_t casts, a byte above 127 could sign-extend and overwrite its neighbours'
    // bits.
    uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8 | uint8_t(bytes[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[v >> 12 & 63], kAlphabet[v >> 6 & 63], kAlphabet[v & 63]};
  }
  // One byte left over fills two characters, two bytes fill three, and '=' makes up the four. "M"
  // is 77, which splits into 19 and 16 and gives "TQ==".
  if (i + 1 == bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[v >> 12 & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16 | uint8_t(bytes[i + 1]) << 8;
    out += {kAlphabet[v >> 18], kAlphabet[v >> 12 & 63], kAlphabet[v >> 6 & 63], '='};
  }
  return out;
}

// Accepts just the text Base64Encode would produce, so no two texts decode to the same bytes.
// Empty text is valid and gives an empty string, not nullopt.
std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int a = Sextet(text[i]), b = Sextet(text[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    char c3 = text[i + 2], c4 = text[i + 3];
    // Padding counts in the last group only. "TQ==" gives 19 << 2 | 16 >> 4 = 77; "TR==" would
    // give 77 too, but its spare bits are not zero, so it is refused.
    if (last && c3 == '=' && c4 == '=') {
      if (b & 15) return std::nullopt;  // bits that padding must leave zero
      out.push_back(char(a << 2 | b >> 4));
      break;
    }
    int c = Sextet(c3);
    if (c < 0) return std::nullopt;
    if (last && c4 == '=') {
      // Three characters carry 18 bits for two bytes, so the lowest two must be zero.
      if (c & 3) return std::nullopt;
      out.push_back(char(a << 2 | b >> 4));
      out.push_back(char((b & 15) << 4 | c >> 2));
      break;
    }
    int d = Sextet(c4);
    if (d < 0) return std::nullopt;
    out.push_back(char(a << 2 | b >> 4));
    out.push_back(char((b & 15) << 4 | c >> 2));
    out.push_back(char((c & 3) << 6 | d));
  }
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  // A real digest is 64 hex characters, even for empty input, so an empty result can only mean
  // failure.
  if (EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr) != 1) return {};
  return Hex(md, n);
}

// The result has two characters per byte: 16 gives 32. Callers must check for an empty result
// before using it as a nonce.
std::string RandomHex(size_t bytes) {
  std::string buf(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(buf.data()), int(bytes)) != 1) return {};
  return Hex(reinterpret_cast<const unsigned char*>(buf.data()), bytes);
}

std::optional<KeyPair> Generate() {
  // Any 32 bytes are a valid Ed25519 seed, so random ones need no further test.
  std::string seed(kPrivateKeySize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(seed.data()), int(seed.size())) != 1) return std::nullopt;
  auto pub = PublicOf(seed);
  if (!pub) return std::nullopt;
  // The seed is moved only now, after PublicOf has read it.
  return KeyPair{std::move(seed), std::move(*pub)};
}

std::optional<std::string> PublicOf(std::string_view privateKey) {
  if (privateKey.size() != kPrivateKeySize) return std::nullopt;
  Pkey k(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                      reinterpret_cast<const unsigned char*>(privateKey.data()),
                                      privateKey.size()));
  if (!k) return std::nullopt;
  std::string pub(kPublicKeySize, '\0');
  // Goes in as the room in the buffer and comes back as the length written, hence the check after
  // the call.
  size_t n = pub.size();
  if (EVP_PKEY_get_raw_public_key(k.get(), reinterpret_cast<unsigned char*>(pub.data()), &n) != 1 ||
      n != kPublicKeySize)
    return std::nullopt;
  return pub;
}

std::string Sign(std::string_view privateKey, std::string_view message) {
  if (privateKey.size() != kPrivateKeySize) return {};
  Pkey k(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                      reinterpret_cast<const unsigned char*>(privateKey.data()),
                                      privateKey.size()));
  Ctx ctx(EVP_MD_CTX_new());
  // The digest argument is null because Ed25519 does its own hashing; OpenSSL refuses a digest
  // named here. It also takes the message in one call, not in pieces.
  if (!k || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1) return {};
  std::string sig(kSignatureSize, '\0');
  size_t n = sig.size();
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &n,
                     reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
      n != kSignatureSize)
    return {};
  // Ed25519 is deterministic: the same key and message give the same signature, so two requests
  // differ only if their Message bytes do.
  return sig;
}

bool Verify(std::string_view publicKey, std::string_view message, std::string_view signature) {
  // Wrong lengths are refused before OpenSSL reads the raw pointers.
  if (publicKey.size() != kPublicKeySize || signature.size() != kSignatureSize) return false;
  Pkey k(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char*>(publicKey.data()),
                                     publicKey.size()));
  Ctx ctx(EVP_MD_CTX_new());
  if (!k || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, k.get()) != 1) return false;
  // Compared with 1 because errors can return negative values, which would convert to true.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                          signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace sign
