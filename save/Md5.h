#pragma once
// MD5 digest (RFC 1321) through OpenSSL's EVP interface, for the saved values' integrity records.
#include <string>
#include <string_view>

namespace save {

/// The MD5 digest of `data` as 32 lowercase hexadecimal digits (each byte high digit first).
/// Empty only when the crypto library refuses MD5 (logged); callers treat that as "no digest".
std::string Md5Hex(std::string_view data);

}  // namespace save
