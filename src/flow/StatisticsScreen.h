#pragma once
// The statistics screen, from the main menu: the totals over every level,
// the charts of one page of levels (StatisticsPlot.h) with the arrows
// between pages, and the export of every level's figures as a CSV file
// into the data folder. It opens on the page of the highest level reached
// and reads the store whenever it is shown.
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Text;
}

namespace tapway {

class StatisticsPlot;

class StatisticsScreen : public eng::Component {
 public:
  static constexpr int kPerPage = 20;

  eng::ObjectRef mainMenu;            // where Back leads
  eng::Ref<eng::Text> totalsText;     // the totals, two lines
  eng::Ref<eng::Text> pageText;       // "Levels 1 to 20"
  eng::Ref<eng::Text> exportText;     // what the last export did
  eng::Ref<StatisticsPlot> plot;

  void start() override;
  void onActiveChanged(bool active) override;

  // Bound to buttons: the main menu's Statistics, Back, the page arrows and
  // Export.
  void Open();
  void Back();
  void PrevPage();
  void NextPage();
  void Export();

  // The first level of the page shown.
  int firstLevel() const { return 1 + page_ * kPerPage; }

  static void describe(eng::TypeBuilder<StatisticsScreen>& b);

 private:
  int reached() const;
  void show();
  int page_ = -1;  // -1: the page of the highest level reached, found when shown
};

}  // namespace tapway
