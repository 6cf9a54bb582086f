#pragma once
// Every key the game keeps in the saved progress store, in one place. Keys
// that carry a number are the prefix followed by the number in decimal with
// no leading zeros ("ItemsLevel" + 7 is "ItemsLevel7"). Truth values are the
// integers 0 and 1, except "ItemsLevel" + n, which holds "True" or "False".
#include <string>
#include <string_view>

#include "engine/store/Store.h"

namespace tapway {
namespace keys {

inline constexpr std::string_view ValueMaxLevel = "ValueMaxLevel";    // int: highest level number reached
inline constexpr std::string_view ValuePlayLevel = "ValuePlayLevel";  // int: index of the level being played
inline constexpr std::string_view DiamondTotal = "DiamondTotal";      // int: diamonds banked, never below 0
inline constexpr std::string_view HelpPanel = "HelpPanel";            // int: 1 once the help panel was dismissed
inline constexpr std::string_view CheckFlag = "CheckFlag";            // int: 1 = place the progress flag at start
inline constexpr std::string_view PosFlag = "PosFlag";                // 3-vector (VectorCodec.h): flag position
inline constexpr std::string_view First = "First";                    // int: 0 or 10
inline constexpr std::string_view Check = "Check";                    // int: number of characters picked
inline constexpr std::string_view RandomNumber = "RandomNumber";      // int: character drawn for next attempt
inline constexpr std::string_view FBCharacter = "FBCharacter";        // int: 1 makes character 19 available
inline constexpr std::string_view Snail = "Snail";                    // int: snails owned
inline constexpr std::string_view Volum = "Volum";                    // float: 1.0 sound on, 0.0 off

// The player's options, apart from the rules' own keys: reading or writing
// them never changes what the rules keep.
inline constexpr std::string_view OptReduceMotion = "OptReduceMotion";    // int: 1 = view turns and zooms are cuts
inline constexpr std::string_view OptEffectsVolume = "OptEffectsVolume";  // float: effects volume, 0 to 1
inline constexpr std::string_view OptVibration = "OptVibration";  // int: 0 = no buzz on a turn or jump (phones)
inline constexpr std::string_view OptGhost = "OptGhost";  // int: 1 = race the level's best run as a ghost

inline constexpr std::string_view ItemsLevelPrefix = "ItemsLevel";
inline constexpr std::string_view ItemsCountLevelPrefix = "ItemsCountLevel";
inline constexpr std::string_view ChoosedPrefix = "Choosed";
inline constexpr std::string_view UnlockedPrefix = "Unlocked";

// Keys whose string is the Base64 text of a 3-vector (VectorCodec.h).
inline bool isVectorKey(std::string_view key) { return key == PosFlag; }

// string: "True" once every diamond of level n (a level number, from 1) was
// collected in one run to the finish, "False" after a finish that missed some.
std::string ItemsLevel(int n);
// int: best diamond count of one run to the finish of level n.
std::string ItemsCountLevel(int n);
// int: 1 when character i (0 to 19) is picked.
std::string Choosed(int i);
// int: 1 once character i + 1 has been announced and handled.
std::string Unlocked(int i);

}  // namespace keys

// "ItemsLevel" + n holds one of these texts.
inline constexpr std::string_view kItemsLevelTrue = "True";
inline constexpr std::string_view kItemsLevelFalse = "False";

// The sound setting reads as on (1.0) until the player first changes it.
inline constexpr float kVolumDefault = 1.0f;
float readVolum(const eng::Store& store);

// Off until the player turns it on.
bool readReduceMotion(const eng::Store& store);
// Full volume until the player moves the slider; a stored value from
// elsewhere is brought into [0, 1].
inline constexpr float kEffectsVolumeDefault = 1.0f;
float readEffectsVolume(const eng::Store& store);

// On until the player turns it off.
bool readVibration(const eng::Store& store);
// Off until the player turns it on.
bool readGhost(const eng::Store& store);

}  // namespace tapway
