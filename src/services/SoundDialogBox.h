#pragma once
// Sounds of the dialogs, bound to their buttons and animation events.
#include "engine/TypeRegistry.h"
#include "services/SoundBase.h"

namespace tapway {

class SoundDialogBox : public SoundBase {
 public:
  void TouchClick();
  void DiaLogSoundBox();
  void SnailGot();

  static void describe(eng::TypeBuilder<SoundDialogBox>& b);
};

}  // namespace tapway
