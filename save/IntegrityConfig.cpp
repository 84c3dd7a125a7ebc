#include "save/IntegrityConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace save {
namespace {

IntegrityConfigResult Error(std::string_view file, std::string_view place, std::string_view reason) {
  IntegrityConfigResult r;
  r.error = place.empty() ? fmt::format("{}: {}", file, reason) : fmt::format("{}:{}: {}", file, place, reason);
  return r;
}

// 1-based line and column of a byte offset, as editors count them.
std::string LineColumn(std::string_view text, size_t offset) {
  offset = std::min(offset, text.size());
  size_t line = 1, column = 1;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return fmt::format("{}:{}", line, column);
}

bool IsAlnum(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Checks one constant text; returns the reason it is wrong, or empty.
std::string CheckText(const nlohmann::json& value, size_t length) {
  if (!value.is_string()) return fmt::format("must be a text of {} letters or digits, got {}", length, value.type_name());
  const auto& s = value.get_ref<const std::string&>();
  if (s.size() != length) return fmt::format("must be {} letters or digits, got {} characters", length, s.size());
  if (!IsAlnum(s)) return fmt::format("must be {} letters or digits (A-Z, a-z, 0-9), got \"{}\"", length, s);
  return {};
}

}  // namespace

IntegrityConfigResult ParseIntegrityConfig(std::string_view json, std::string_view fileName) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json.begin(), json.end());
  } catch (const nlohmann::json::parse_error& e) {
    // e.what() reads "[json.exception.parse_error.101] parse error at line 1, column 2: <reason>";
    // keep the reason, and give the place as line:column ourselves.
    std::string_view what = e.what();
    const size_t colon = what.find(": ");
    const std::string_view reason = colon == std::string_view::npos ? what : what.substr(colon + 2);
    const size_t offset = e.byte > 0 ? e.byte - 1 : 0;
    return Error(fileName, LineColumn(json, offset), fmt::format("malformed JSON: {}", reason));
  }

  if (!doc.is_object()) return Error(fileName, "/", fmt::format("must be an object, got {}", doc.type_name()));
  for (const auto& [name, value] : doc.items()) {
    if (name != "privateKey" && name != "keyTable" && name != "comment")
      return Error(fileName, "/" + name, "unknown field (expected privateKey, keyTable, comment)");
  }

  IntegrityConfig config;
  const auto key = doc.find("privateKey");
  if (key == doc.end()) return Error(fileName, "/privateKey", "missing field");
  if (std::string why = CheckText(*key, kPrivateKeyLength); !why.empty()) return Error(fileName, "/privateKey", why);
  config.privateKey = key->get<std::string>();

  const auto table = doc.find("keyTable");
  if (table == doc.end()) return Error(fileName, "/keyTable", "missing field");
  if (!table->is_array() || table->size() != kKeyTableSize)
    return Error(fileName, "/keyTable",
                 fmt::format("must be an array of {} texts, got {}", kKeyTableSize,
                             table->is_array() ? fmt::format("{} entries", table->size()) : table->type_name()));
  for (size_t i = 0; i < kKeyTableSize; ++i) {
    if (std::string why = CheckText((*table)[i], kKeyTextLength); !why.empty())
      return Error(fileName, fmt::format("/keyTable/{}", i), why);
    config.keyTable[i] = (*table)[i].get<std::string>();
  }

  IntegrityConfigResult r;
  r.config = std::move(config);
  return r;
}

IntegrityConfigResult LoadIntegrityConfig(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Error(file.string(), "", fmt::format("cannot open: {}", std::strerror(errno)));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Error(file.string(), "", "cannot read");
  return ParseIntegrityConfig(text.str(), file.string());
}

}  // namespace save
