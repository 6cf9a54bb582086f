#pragma once
// Handing a file to the player in a phone's browser, whose data folder is
// the page's own storage, out of the player's reach: the share sheet where
// the browser shares files (navigator.share), else a download of the file
// under its own name (the page's tapwayHandOver, tools/web/shell.html).
#include "platform/Share.h"

namespace platform::web {

class BrowserShare : public Share {
 public:
  // False when the file cannot be read or the page cannot hand it on.
  bool share(const ShareRequest& request) override;
  bool dataFolderReachable() const override { return false; }
};

}  // namespace platform::web
