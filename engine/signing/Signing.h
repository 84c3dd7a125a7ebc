#pragma once
// Players without passwords: each player is an Ed25519 key pair made by the game on its first
// launch. A request to the score server carries the public key, a timestamp, a nonce and a
// signature over all of them with the body, so the server can tell who sent it, refuse a copy
// of an old request, and never holds anything that could sign for a player.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sign {

inline constexpr size_t kPublicKeySize = 32;
inline constexpr size_t kPrivateKeySize = 32;
inline constexpr size_t kSignatureSize = 64;

// The headers a signed request carries.
inline constexpr const char* kKeyHeader = "X-Spindrel-Key";
inline constexpr const char* kTimeHeader = "X-Spindrel-Time";
inline constexpr const char* kNonceHeader = "X-Spindrel-Nonce";
inline constexpr const char* kSignatureHeader = "X-Spindrel-Signature";

/// What is signed: the method, the path, the time, the nonce and the body, one after another.
std::string Message(std::string_view method, std::string_view path, std::string_view time,
                    std::string_view nonce, std::string_view body);

/// Standard base64 with padding; Decode refuses anything else (no spaces, no missing padding).
std::string Base64Encode(std::string_view bytes);
std::optional<std::string> Base64Decode(std::string_view text);

/// Lower-case hex SHA-256.
std::string Sha256Hex(std::string_view bytes);
/// Lower-case hex of bytes from the system's random source.
std::string RandomHex(size_t bytes);

struct KeyPair {
  std::string privateKey;  ///< 32 raw bytes (the seed); a secret
  std::string publicKey;   ///< 32 raw bytes
};
/// A fresh key pair; nullopt when the crypto library failed.
std::optional<KeyPair> Generate();
/// The public key of a private key; nullopt when it is not one.
std::optional<std::string> PublicOf(std::string_view privateKey);
/// The 64-byte signature of message; empty when the key is not one.
std::string Sign(std::string_view privateKey, std::string_view message);
/// Whether signature is publicKey's signature of message.
bool Verify(std::string_view publicKey, std::string_view message, std::string_view signature);

}  // namespace sign
