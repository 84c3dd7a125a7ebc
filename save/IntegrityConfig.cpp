/*
 * Turns the integrity settings file into a checked IntegrityConfig, or into one error text with
 * file, place and reason. LoadIntegrityConfig reads the file and hands its text to
 * ParseIntegrityConfig, which parses it, refuses unknown fields, then checks the private key and
 * the table texts in turn. The first problem ends the work, so the caller gets a complete config
 * or an error, never a partly filled config.
 */
#include "save/IntegrityConfig.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/platform/Files.h"

namespace save {
namespace {

// "FILE:LINE:COLUMN (POINTER): REASON", the place found in the text by its JSON pointer.
IntegrityConfigResult Error(std::string_view text, std::string_view file, std::string_view pointer,
                            std::string_view reason) {
  eng::LoadError le{std::string(file), std::string(pointer), std::string(reason)};
  eng::LocateInText(std::string(text), le);
  IntegrityConfigResult r;
  r.error = le.Message();
  return r;
}

bool IsAlnum(std::string_view s) {
  // Plain ASCII ranges keep the answer independent of the locale. An empty text passes here, so
  // CheckText compares the length first.
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Checks one constant text; returns the reason it is wrong, or empty.
std::string CheckText(const nlohmann::json& value, size_t length) {
  // The type goes first because get_ref below throws on a value that is not a string.
  if (!value.is_string()) return fmt::format("must be a text of {} letters or digits, got {}", length, value.type_name());
  const auto& s = value.get_ref<const std::string&>();
  if (s.size() != length) return fmt::format("must be {} letters or digits, got {} characters", length, s.size());
  if (!IsAlnum(s)) return fmt::format("must be {} letters or digits (A-Z, a-z, 0-9), got \"{}\"", length, s);
  return {};
}

}  // namespace

IntegrityConfigResult ParseIntegrityConfig(std::string_view json, std::string_view fileName) {
  nlohmann::json doc;
  const std::string text(json);
  eng::LoadError le;
  if (!eng::ParseJsonText(text, std::string(fileName), doc, le)) {
    IntegrityConfigResult r;
    r.error = le.Message();
    return r;
  }
  // Hides the helper of the same name and supplies the text and file name itself; the first
  // argument is ignored. The save:: inside is needed because a plain Error there would mean this
  // lambda.
  auto Error = [&](std::string_view, std::string_view pointer, std::string_view reason) {
    return save::Error(text, fileName, pointer, reason);
  };

  if (!doc.is_object()) return Error(fileName, "/", fmt::format("must be an object, got {}", doc.type_name()));
  // A misspelt name such as "keytable" is reported as unknown here, before the search for required
  // fields could call it missing. The value of "comment" is not checked.
  for (const auto& [name, value] : doc.items()) {
    if (name != "privateKey" && name != "keyTable" && name != "comment")
      return Error(fileName, "/" + eng::PointerStep(name), "unknown field (expected privateKey, keyTable, comment)");
  }

  IntegrityConfig config;
  const auto key = doc.find("privateKey");
  if (key == doc.end()) return Error(fileName, "/privateKey", "missing field");
  if (std::string why = CheckText(*key, kPrivateKeyLength); !why.empty()) return Error(fileName, "/privateKey", why);
  config.privateKey = key->get<std::string>();

  const auto table = doc.find("keyTable");
  if (table == doc.end()) return Error(fileName, "/keyTable", "missing field");
  // An object with five members is refused as well, since the type is tested before the size. Four
  // entries give "got 4 entries", a number gives "got number".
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
  IntegrityConfigResult r;
  std::string text, why;
  if (!eng::ReadRegularFile(file.string(), text, why)) {
    r.error = eng::LoadError{file.string(), "", "cannot open: " + why}.Message();
    return r;
  }
  return ParseIntegrityConfig(text, file.string());
}

}  // namespace save
