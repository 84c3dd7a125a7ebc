#pragma once
// The game's own settings (assets/config/game.json): identifiers of the outside services and
// the store pages. Read once at start-up; a bad file stops the game with its place and reason.
#include <string>

struct GameConfig {
  std::string packageId;       ///< this game's store package identifier
  std::string otherPackageId;  ///< the other game of the same maker

  /// Loads and checks the file; false and "file: place: reason" on failure.
  static bool Load(const std::string& file, std::string& error);
  static const GameConfig& Get();
  /// The store page of a package in the store's own "market" scheme.
  static std::string StoreLink(const std::string& packageId);
};
