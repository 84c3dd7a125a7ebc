#pragma once
// The integrity constants of the saved values: the private key and the five key-table texts.
// They live in assets/config/integrity.json, are checked once at load, and must stay the same
// for the life of an installation (other texts make every saved value read 0).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace save {

inline constexpr size_t kKeyTableSize = 5;       ///< texts in the key table
inline constexpr size_t kKeyTextLength = 8;      ///< letters and digits per key-table text
inline constexpr size_t kPrivateKeyLength = 20;  ///< letters and digits of the private key

struct IntegrityConfig {
  std::array<std::string, kKeyTableSize> keyTable;  ///< in their fixed order: the stored index refers to it
  std::string privateKey;                           ///< the store's private key
};

/// A loaded config, or the reason there is none.
struct IntegrityConfigResult {
  std::optional<IntegrityConfig> config;  ///< set on success
  std::string error;                      ///< "<file>:<place>: <reason>" on failure, empty on success
  explicit operator bool() const { return config.has_value(); }
};

/// Reads and checks the config file: {"privateKey": "<20>", "keyTable": ["<8>", x5]} plus an
/// optional "comment". Errors name the file, the place (line:column for malformed JSON, a JSON
/// pointer otherwise) and the reason.
IntegrityConfigResult LoadIntegrityConfig(const std::filesystem::path& file);

/// The same check on text already read; `fileName` is only used in error messages.
IntegrityConfigResult ParseIntegrityConfig(std::string_view json, std::string_view fileName);

}  // namespace save
