#pragma once
// The level pages as a carousel. It sits on the level menu's scroll view,
// whose content holds one child per page: it lays the pages out one viewport
// apart, opens on the page of the highest level reached (twelve levels to a
// page, the last page holding 133 and up), snaps to the nearest page when a
// drag ends or to the next one after a quick flick, slides to a page when the
// previous or next button is pressed, shows those buttons only where there is
// somewhere to go, and keeps only the page contents near the current page
// active (a drag shows the pages either side of the one it starts and ends
// on, so it never uncovers an empty page). Positions are the content's
// anchoredPosition in UI units.
//
// The level map shows it with Setpage() and hides it with disableALl(), and
// sets CheckScroll while the level menu is in use.
//
// The scene supplies the page contents (`page`, index = page number) and the
// buttons. In a scene with fewer than twelve pages its last page stands in
// for the twelfth; a stored level beyond the pages opens the last page, and
// a page content the scene does not have is left alone.
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/ReadiesAhead.h"
#include "engine/TypeRegistry.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UISystem.h"

namespace eng {
class RectTransform;
}

namespace tapway {

class ScrollSnapRect : public eng::Component, public eng::DragHandler, public eng::ReadiesAhead {
 public:
  static constexpr int kLevelsPerPage = 12;
  static constexpr int kLastPage = 11;  // the twelfth page: levels 133 and up

  int startingPage = 0;                  // the progress page, as last opened by Setpage
  float fastSwipeThresholdTime = 0.3f;   // s: a quicker drag may be a flick
  int fastSwipeThresholdDistance = 100;  // UI units: a flick moves further than this...
  float decelerationRate = 10;           // speed of the slide to a page (per second)
  eng::ObjectRef prevButton;
  eng::ObjectRef nextButton;
  int _fastSwipeThresholdMaxLimit = 0;  // ...and less than one page length
  std::vector<eng::ObjectRef> page;     // page contents, index = page number
  eng::Ref<eng::ScrollRect> _scrollRectComponent;
  eng::Ref<eng::RectTransform> _scrollRectRect;  // the viewport
  eng::Ref<eng::RectTransform> _container;       // the content; its children are the pages
  bool _horizontal = true;
  int _pageCount = 0;
  int _currentPage = 0;
  bool _lerp = false;
  eng::Vec2 _lerpTo;
  std::vector<eng::Vec2> _pagePositions;  // content position that shows page i
  bool _dragging = false;
  float _timeStamp = 0;  // unscaled s at the drag's first movement
  eng::Vec2 _startPosition;
  int count = 0;  // page the buttons have moved to: never below 0
  bool CheckScroll = false;

  static eng::Ref<ScrollSnapRect> _instance;

  void awake() override;
  void start() override;
  void update() override;

  // Opens the progress page without a slide: the map calls this each time
  // it is shown.
  void Setpage();
  // Hides every page content (a level is starting).
  void disableALl();
  void LerpToPage(int aPageIndex);
  void NextScreen();
  void PreviousScreen();
  int GetNearestPage() const;

  // The progress page into startingPage and count, and its content shown.
  void UpdatePAge();
  void SetPagePositions();
  void SetPage(int aPageIndex);

  // While the scene is built ahead: draws the page it will open on (and
  // the scroll view around it) with the renderer's readier, a graphic a
  // call. As built, every page lies where the one shown will.
  bool readyAhead() override;

  void onBeginDrag(eng::Vec2 screen) override;
  void onDrag(eng::Vec2 screen, eng::Vec2 delta) override;
  void onEndDrag(eng::Vec2 screen) override;

  static void describe(eng::TypeBuilder<ScrollSnapRect>& b);

 private:
  void NextButtonPressed();
  void PreviousButtonPressed();
  // The highest page index there is, at most kLastPage.
  int lastPage() const;
  // The page that holds level v (the highest reached) among `pages` pages.
  static int progressPage(int v, int pages);
  // Index into page, or nothing when the scene has no such entry.
  void showPage(int index, bool on);
  // Page c and its two neighbours shown, every other page hidden.
  void showAround(int c);
  eng::Vec2 contentPosition() const;

  std::optional<eng::UISystem::DrawInSteps> readying_;
};

}  // namespace tapway
