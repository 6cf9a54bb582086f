/*
 * Turns stored per-level figures into one page of charts, a line of totals and a CSV export.
 * Whatever changes the page goes through show, which settles page_ within its range, reads the
 * store again and fills those widgets that are set. A page_ of -1 asks show for the page of the
 * highest level reached, so coming back to the screen starts there.
 */
#include "flow/StatisticsScreen.h"

#include <algorithm>
#include <vector>

#include "base/Log.h"
#include "core/Prefs.h"
#include "core/Statistics.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/StatisticsPlot.h"
#include "levels/LevelRange.h"
#include "platform/Share.h"

namespace tapway {
namespace {

// "1:05:09", "12:34" or "0:07" from physics steps.
std::string clockText(std::int64_t steps) {
  // Whole seconds, any fraction dropped. 3909 s splits into 1, 65 % 60 = 5 and 9, giving
  // "1:05:09"; minutes are padded only when an hour stands before them.
  const std::int64_t s = steps / Statistics::kStepsPerSecond;
  const std::int64_t h = s / 3600, m = s / 60 % 60, sec = s % 60;
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(sec) : std::to_string(m) + ":" + two(sec);
}

}  // namespace

void StatisticsScreen::start() { show(); }

void StatisticsScreen::onActiveChanged(bool active) {
  if (active) {
    // Forgets the page last looked at, so each activation opens on the progress page.
    page_ = -1;
    show();
  }
}

int StatisticsScreen::reached() const {
  return LevelRange::clampNumber(engine(), engine().store().getInt(keys::ValueMaxLevel));
}

// With level 45 reached, lastPage is 44 / 20 = 2, and page 2 runs from level 41 to min(60, 45) =
// 45. With 41 reached, first equals upTo and the label names a single level.
void StatisticsScreen::show() {
  const eng::Store& store = engine().store();
  const int last = reached();
  const int lastPage = (last - 1) / kPerPage;
  if (page_ < 0) page_ = lastPage;
  page_ = std::clamp(page_, 0, lastPage);
  const int first = firstLevel();
  const int upTo = std::min(first + kPerPage - 1, last);

  std::vector<LevelStats> levels;
  for (int n = first; n <= upTo; ++n) levels.push_back(Statistics::read(store, n));
  if (StatisticsPlot* p = plot.get()) p->setLevels(first, std::move(levels));
  if (eng::Text* t = pageText.get())
    t->setText(first == upTo ? "Level " + std::to_string(first)
                             : "Levels " + std::to_string(first) + " to " + std::to_string(upTo));
  if (eng::Text* t = totalsText.get()) {
    // Totals cover the whole level range, not just the page or the levels reached.
    const Statistics::Totals sum = Statistics::totals(store, LevelRange::last(engine()));
    t->setText("Attempts " + std::to_string(sum.attempts) + "   Deaths " + std::to_string(sum.deaths) +
               "   Finishes " + std::to_string(sum.finishes) + "\nLevels played " + std::to_string(sum.levelsPlayed) +
               "   Time played " + clockText(sum.steps));
  }
}

void StatisticsScreen::Open() {
  // The screen comes on before the menu goes, and Back does the reverse, so the two are not both
  // off in between.
  object().setActive(true);
  if (eng::Object* menu = mainMenu.get()) menu->setActive(false);
}

void StatisticsScreen::Back() {
  if (eng::Object* menu = mainMenu.get()) menu->setActive(true);
  object().setActive(false);
}

void StatisticsScreen::PrevPage() {
  // The guard matters: going from 0 to -1 would make show jump to the last page instead of staying
  // on the first.
  if (page_ > 0) --page_;
  show();
}

void StatisticsScreen::NextPage() {
  // Needs no guard, because show clamps a page past the end back to the last one.
  ++page_;
  show();
}

void StatisticsScreen::Export() {
  std::string why;
  const std::filesystem::path folder = engine().options().dataDir;
  // With no data folder the export is not tried and why stays empty, hence the separate message
  // below.
  const bool ok = !folder.empty() &&
                  Statistics::exportCsv(engine().store(), LevelRange::last(engine()), folder, &why);
  if (ok) {
    base::log::info("statistics written to " + (folder / Statistics::kCsvName).string());
  } else {
    base::log::error("cannot write the statistics: " + (folder.empty() ? std::string("no data folder") : why));
  }
  // Where the player cannot reach the data folder (a phone's browser keeps
  // it in its own storage), the file is handed to them too: the share
  // sheet or a download.
  platform::Share& share = engine().share();
  const bool handOver = ok && !share.dataFolderReachable();
  // The share call is made only when handOver holds, that is, after a successful export whose
  // folder the player cannot reach.
  const bool handed = handOver && share.share({.type = "text/csv",
                                               .text = "",
                                               .subject = "Tapway statistics",
                                               .file = folder / Statistics::kCsvName});
  const std::string name(Statistics::kCsvName);
  // Tested in this order because handed implies handOver, and handOver implies ok; testing
  // handOver first would report a completed handover as failed.
  if (eng::Text* t = exportText.get())
    t->setText(!ok       ? "Could not save the file"
               : handed  ? "Sent " + name + " to your browser"
               : handOver ? "Could not hand " + name + " over"
                          : "Saved " + name + " in the data folder");
}

void StatisticsScreen::describe(eng::TypeBuilder<StatisticsScreen>& b) {
  b.field("mainMenu", &StatisticsScreen::mainMenu);
  b.field("totalsText", &StatisticsScreen::totalsText);
  b.field("pageText", &StatisticsScreen::pageText);
  b.field("exportText", &StatisticsScreen::exportText);
  b.field("plot", &StatisticsScreen::plot);
  b.op("Open", &StatisticsScreen::Open);
  b.op("Back", &StatisticsScreen::Back);
  b.op("PrevPage", &StatisticsScreen::PrevPage);
  b.op("NextPage", &StatisticsScreen::NextPage);
  b.op("Export", &StatisticsScreen::Export);
}

}  // namespace tapway
