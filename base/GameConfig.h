#pragma once
// The game's own settings (assets/config/game.json): identifiers of the outside services and
// the store pages. Read once at start-up; a bad file stops the game with its place and reason.
#include <string>
#include <vector>

struct GameConfig {
  std::string packageId;       ///< this game's store package identifier
  std::string otherPackageId;  ///< the other game of the same maker
  /// The two games' pages on the web, opened where the store's "market" scheme means nothing
  /// (a desktop, a browser); by default the store's own web pages of the two packages.
  std::string webPage;
  std::string otherWebPage;

  std::string adsGameId;       ///< advertising game identifier (seven decimal digits)
  std::string rewardedPlacement;  ///< rewarded-video placement identifier
  std::string leaderboardId;   ///< the best-score leaderboard (18 characters)
  struct Achievement {
    int level = 0;             ///< the level that reaches it (1, 3, 5)
    std::string id;            ///< the game services' identifier
    std::string title;         ///< shown on the achievements screen
    std::string titleKo;       ///< the same in Korean (the title when none is given)
  };
  std::vector<Achievement> achievements;  ///< by level, lowest first
  /// The identifier of the achievement of `level`; empty when there is none.
  std::string AchievementId(int level) const;

  /// Loads and checks the file; false and "file: place: reason" on failure.
  static bool Load(const std::string& file, std::string& error);
  static const GameConfig& Get();
  /// The store page of a package in the store's own "market" scheme.
  static std::string StoreLink(const std::string& packageId);
  /// What the review and more-games controls open on this platform: the store link on a phone,
  /// the web page elsewhere.
  static std::string PageLink(const std::string& packageId, const std::string& webPage);
};
