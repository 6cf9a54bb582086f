#pragma once
// The sound manager as test scenes carry it: an object "Sound" with its audio
// source and every clip from assets/Sounds, and the two toggle controls
// under "/Toggle". Two scene-file entries (comma-separated), for a scene's
// "objects" list.
namespace tapway::test {

inline constexpr const char* kSoundManagerObjects = R"(
  {"name": "Sound", "components": [
    {"type": "AudioSource"},
    {"type": "SoundManager", "touchClick": "Sounds/touchClick", "_diamonSound": "Sounds/diamond",
     "jumpBirdRed1": "Sounds/jumpBirdRed1", "jumpBirdRed2": "Sounds/jumpBirdRed2",
     "jumpBirdRed3": "Sounds/jumpBirdRed3", "_buttonClick": "Sounds/buttonClick",
     "_birdRedDead": "Sounds/birdRedDead", "GameOverShowClip": "Sounds/gameOverShow",
     "_levelUp": "Sounds/levelUp", "_zoomMAp": "Sounds/zoomMap", "helpDialog": "Sounds/helpDialog",
     "Snail": ["Sounds/snail0", "Sounds/snail1", "Sounds/snail2", "Sounds/snail3", "Sounds/snail4"],
     "soundOff": "/Toggle/Off", "soundOn": "/Toggle/On"}]},
  {"name": "Toggle", "children": [{"name": "Off"}, {"name": "On"}]})";

}  // namespace tapway::test
