#pragma once
// Every name the game's code looks up in its scenes, templates, animations
// and level data: scene and object names, tags, layers, child names,
// animation parameters and states, and resource paths. Exact and
// case-sensitive. Append new names; do not reorder.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace tapway::names {

// --- Tags. ---
inline constexpr std::string_view kTagPlayer = "Player";  // the runner and the snail
inline constexpr std::string_view kTagFlag = "Flag";      // the progress flag

// --- Camera rig animation (RotationCamera::_animCam). ---
inline constexpr std::string_view kRigBoolRight = "Right";
inline constexpr std::string_view kRigBoolLeft = "Left";
inline constexpr std::string_view kRigStateRotation = "Rotation";  // reached while "Right" is raised
inline constexpr std::string_view kRigStateLeft = "Left";          // reached while "Left" is raised
inline constexpr std::string_view kRigStateIdle = "Idle";

// --- Runner animation (PlayerController::Anim). ---
inline constexpr std::string_view kRunnerBoolChange = "Change";

// --- Resource paths. ---
// Level data texts: this folder followed by the level string ("Level12").
inline constexpr std::string_view kLevelDataFolder = "Levels/Level1/";
// Level piece templates: this folder followed by the kind's text ("Level12").
inline constexpr std::string_view kPrefabsFolder = "Prefabs/";

// --- Scenes, loaded by name. ---
inline constexpr std::string_view kSceneMenu = "Menu";            // the back key during play
inline constexpr std::string_view kSceneGame = "Game";            // PlayerController::LoadScene
inline constexpr std::string_view kSceneLevelGame = "LevelGame";  // key A while the roster is live

// --- Scene-object names the contact rules compare. ---
inline constexpr std::string_view kObjDead = "Dead";        // a hazard: touching it kills the runner
inline constexpr std::string_view kObjDiamond = "Diamond";  // a diamond: contact or the jump cast collects it
inline constexpr std::string_view kObjFinish = "VeDich";    // the finish of a level
// Clones of character templates lose this suffix from their names.
inline constexpr std::string_view kCloneSuffix = "(Clone)";

// --- More tags. ---
inline constexpr std::string_view kTagLevelUp = "LevelUp";  // a level's start block; the runner spawns on it
inline constexpr std::string_view kTagLevel = "Level";      // a level's root object
inline constexpr std::string_view kTagHard = "Hard";        // vanishes when touched
inline constexpr std::string_view kTagStop = "Stop";        // the stop marker
inline constexpr std::string_view kTagUnLock = "UnLock";    // where a newly available character is swapped in
// Colour markers.
inline constexpr std::string_view kTagGreen = "Green";
inline constexpr std::string_view kTagOrange = "Orange";
inline constexpr std::string_view kTagPink = "Pink";
inline constexpr std::string_view kTagViolet = "Violet";
inline constexpr std::string_view kTagBlueBlur = "BlueBlur";
inline constexpr std::string_view kTagCamSam = "CamSam";
inline constexpr std::string_view kTagBlue = "Blue";
inline constexpr std::string_view kTagPinkBlur = "PinkBlur";
// Arrow and jump blocks.
inline constexpr std::string_view kTagRight = "Right";
inline constexpr std::string_view kTagLeft = "Left";
inline constexpr std::string_view kTagUp = "Up";
inline constexpr std::string_view kTagJump = "Jump";

// --- Layers, looked up by name every frame by the runner's look-ahead. ---
inline constexpr std::string_view kLayerNumber = "Number";  // arrow blocks; z rotation 0, 90 or 270 gives the heading
inline constexpr std::string_view kLayerJump = "Jump";      // jump blocks
inline constexpr std::string_view kLayerGround = "Ground";  // plain ground: a tap over it stops the runner

// --- Child names, found under a known object. ---
inline constexpr std::string_view kChildDiamond = "Diamond";          // under a level's root: its diamonds
inline constexpr std::string_view kChildAvata = "Avata";              // level map entry: highest level reached
inline constexpr std::string_view kChildKeyLevel = "KeyLevel";        // level map entry: lock
inline constexpr std::string_view kChildButtonLevel = "ButtonLevel";  // level map entry, then kChildKey: badge
inline constexpr std::string_view kChildKey = "Key";
inline constexpr std::string_view kChildChoose = "Choose";  // character button: picked mark
inline constexpr std::string_view kChildLock = "Lock";      // character button: not yet available

// --- Runner animation (PlayerController::Anim): jump triggers, and the tag
// prefix of the jump states ("Fly" + variant: "Fly1" to "Fly4"). Variant 1 is
// started by the plain "Fly" trigger. ---
inline constexpr std::string_view kRunnerTriggerFly = "Fly";
inline constexpr std::string_view kRunnerTriggerFly2 = "Fly2";
inline constexpr std::string_view kRunnerTriggerFly3 = "Fly3";
inline constexpr std::string_view kRunnerTriggerFly4 = "Fly4";
inline constexpr std::string_view kRunnerJumpTagPrefix = "Fly";

// --- Menu animation (MenuScripts::_animMenu) bools. ---
inline constexpr std::string_view kMenuBoolBack = "Back";
inline constexpr std::string_view kMenuBoolLevel = "Level";
inline constexpr std::string_view kMenuBoolOptions = "Options";

// --- Game-over panel animation (UIManager::_animGameOver). ---
inline constexpr std::string_view kGameOverTrigger = "GameOver";
inline constexpr std::string_view kGameOverBoolZoomMap = "ZoomMapBool";
inline constexpr std::string_view kGameOverBoolCharacter = "Character";
inline constexpr std::string_view kGameOverBoolSnail = "Snail";
inline constexpr std::string_view kGameOverBoolSnailEarned = "SnailEarned";
inline constexpr std::string_view kGameOverBoolSetSnail = "SetSnail";

// --- Character templates: this folder followed by 0 to 19, or the snail. ---
inline constexpr std::string_view kCharacterFolder = "Prefabs/Character/";
inline constexpr std::string_view kSnailTemplate = "Prefabs/Character/OcSen";
// A level string is this prefix followed by the level number ("Level12").
inline constexpr std::string_view kLevelStringPrefix = "Level";

// "Prefabs/Character/" + i, i in decimal.
inline std::string characterTemplate(int i) { return std::string(kCharacterFolder) + std::to_string(i); }
// "Levels/Level1/" + level string: the level data text of that level.
inline std::string levelDataPath(std::string_view levelString) {
  return std::string(kLevelDataFolder) + std::string(levelString);
}
// "Level" + n.
inline std::string levelString(int n) { return std::string(kLevelStringPrefix) + std::to_string(n); }
// The n of a level string: exactly "Level" and a positive number in
// decimal (no sign, no leading zero), or nothing.
inline std::optional<int> levelNumber(std::string_view levelString) {
  if (!levelString.starts_with(kLevelStringPrefix)) return std::nullopt;
  const std::string_view digits = levelString.substr(kLevelStringPrefix.size());
  if (digits.empty() || digits.front() == '0') return std::nullopt;
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

// --- Operations called by name. ---
// UIManager's restart, a delayed call 0.95 s after play again.
inline constexpr std::string_view kOpReset = "Reset";

}  // namespace tapway::names
