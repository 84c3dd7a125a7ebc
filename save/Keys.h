#pragma once
// The keys of every value the game keeps between launches. They keep their meaning forever:
// a new key goes at the end of All, none is ever renamed or reused.
#include <array>
#include <string_view>

namespace save::keys {

inline constexpr std::string_view Bgm = "bgm";                        ///< 1 while the music is muted
inline constexpr std::string_view Sfx = "sfx";                        ///< 1 while the sound effects are muted
inline constexpr std::string_view Coin = "coin";                      ///< coin balance
inline constexpr std::string_view BestScore = "bestScore";            ///< best score, metres
inline constexpr std::string_view LastScore = "lastScore";            ///< metres of the last finished run
inline constexpr std::string_view NewBestScore = "newbestScore";      ///< 1 while a new best waits to be celebrated
inline constexpr std::string_view CurrentUserExp = "currentUserExp";  ///< total experience (sum of metres)
inline constexpr std::string_view OldUserExp = "oldUserExp";          ///< experience already counted into the bar
inline constexpr std::string_view UserLevel = "userLevel";            ///< the player's level
inline constexpr std::string_view Track = "track";                    ///< chosen track, 0..19
inline constexpr std::string_view RandomTrack = "randomtrack";        ///< 1 while a random track is used
inline constexpr std::string_view SelectSkin = "selectskin";          ///< chosen ball skin, 0..35
inline constexpr std::string_view RandomSkin = "randomskin";          ///< 1 while a random skin is used
inline constexpr std::string_view FromLogo = "fromlogo";              ///< 1 once the logo scene has run
inline constexpr std::string_view Quality = "quality";                ///< scene scale: 0 the game's choice, 1 100 %, 2 75 %, 3 50 %
inline constexpr std::string_view DailyDate = "dailyDate";            ///< the day (YYYYMMDD, UTC) of dailyBest
inline constexpr std::string_view DailyBest = "dailyBest";            ///< the best daily run of that day, metres

/// Every key of the game, in the order above.
inline constexpr std::array<std::string_view, 17> All = {
    Bgm,        Sfx,        Coin,  BestScore,   LastScore,  NewBestScore, CurrentUserExp,
    OldUserExp, UserLevel,  Track, RandomTrack, SelectSkin, RandomSkin,   FromLogo,
    Quality,    DailyDate,  DailyBest,
};

/// Appended to a key for the entry holding its check digest (a text).
inline constexpr std::string_view CheckSuffix = "_encryption_check";
/// Appended to a key for the entry holding the key-table index used (an integer, 0..4).
inline constexpr std::string_view UsedKeySuffix = "_used_key";

}  // namespace save::keys
