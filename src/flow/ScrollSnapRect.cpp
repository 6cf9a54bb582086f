/*
 * Keeps three things in step: which page is current, where the content lies, and which page
 * contents are active. Setpage works out the opening page, lays the children out and jumps there;
 * the other movements read the positions it fills. Drags and buttons then choose a target:
 * LerpToPage makes it current at once, and update moves the content there over the following
 * frames. The layout needs the container, page count and direction that start stores, so start has
 * to run first.
 */
#include "flow/ScrollSnapRect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"

namespace tapway {

eng::Ref<ScrollSnapRect> ScrollSnapRect::_instance;

namespace {

// Left squared, which is enough to compare distances and spares the root; a threshold set against
// it must be squared too.
float squaredDistance(eng::Vec2 a, eng::Vec2 b) {
  const eng::Vec2 d = a - b;
  return d.x * d.x + d.y * d.y;
}

// Within half a UI unit the slide has arrived.
constexpr float kArrivedSquared = 0.25f;

}  // namespace

void ScrollSnapRect::awake() {
  // The first one to wake takes the slot, and a later one leaves it alone while that reference
  // holds.
  if (!_instance) _instance = this;
}

// Bounded at both ends: 5 pages give 4, 15 give 11, and no pages give 0 rather than -1.
int ScrollSnapRect::lastPage() const { return std::clamp(_pageCount - 1, 0, kLastPage); }

// Level 24 gives 23 / 12 = 1 and level 25 gives 24 / 12 = 2. With 5 pages, level 133 is cut from
// 11 to 4.
int ScrollSnapRect::progressPage(int v, int pages) {
  // Levels 1 to 12 are on page 0, 13 to 24 on page 1, ... 133 and up on
  // the last page; a level beyond the pages there are opens the last one.
  return v <= kLevelsPerPage ? 0 : std::min((v - 1) / kLevelsPerPage, std::clamp(pages - 1, 0, kLastPage));
}

// Meant to be called until it returns true: the first call picks the page and sets up the drawing,
// and each call takes one step. Clearing readying_ at the end makes a later call begin afresh.
bool ScrollSnapRect::readyAhead() {
  if (!readying_) {
    const eng::ScrollRect* view = getComponent<eng::ScrollRect>();
    const eng::Object* content = view ? view->content().get() : nullptr;
    const int v = engine().store().getInt(keys::ValueMaxLevel, 0);
    // Counts the content's children itself, because _pageCount stays 0 until start. A negative
    // stored level keeps startingPage, as in UpdatePAge.
    const int opens = v >= 0 ? progressPage(v, content ? static_cast<int>(content->childCount()) : 0) : startingPage;
    std::vector<const eng::Object*> others;
    for (std::size_t i = 0; i < page.size(); ++i)
      if (static_cast<int>(i) != opens && page[i]) others.push_back(page[i].get());
    // Contents of the other pages are passed over, since start hides them anyway.
    readying_.emplace(eng::UISystem::drawnUnder(object(), [&others](const eng::Object& o) {
      return std::find(others.begin(), others.end(), &o) != others.end();
    }));
  }
  if (!readying_->step(engine().renderer().readier())) return false;
  readying_.reset();
  return true;
}

// An index outside the list is ignored, so callers may pass a page number that has no entry.
void ScrollSnapRect::showPage(int index, bool on) {
  if (index < 0 || index >= static_cast<int>(page.size())) return;
  page[static_cast<std::size_t>(index)]->setActive(on);
}

eng::Vec2 ScrollSnapRect::contentPosition() const { return _container->anchoredPosition(); }

void ScrollSnapRect::start() {
  // Overrides whatever value the scene stored for this field.
  CheckScroll = true;
  _scrollRectComponent = getComponent<eng::ScrollRect>();
  _scrollRectRect = getComponent<eng::RectTransform>();
  if (!_scrollRectComponent || !_scrollRectRect)
    throw std::runtime_error(object().path() + ": the level pages need a ScrollRect and a RectTransform here");
  eng::Object* content = _scrollRectComponent->content().get();
  _container = content ? content->getComponent<eng::RectTransform>() : nullptr;
  if (!_container) throw std::runtime_error(object().path() + ": the scroll view's content has no RectTransform");
  // Has to be known before Setpage, which limits the opening page by it and lays out that many
  // children.
  _pageCount = static_cast<int>(content->childCount());
  // Pages run top to bottom only in a scroll view that scrolls that way alone.
  _horizontal = !(_scrollRectComponent->vertical() && !_scrollRectComponent->horizontal());

  // Also sets _currentPage, which the hiding loop below relies on.
  Setpage();
  _lerp = false;

  eng::Ref<ScrollSnapRect> self(this);
  auto bind = [&](const eng::ObjectRef& button, void (ScrollSnapRect::*handler)()) {
    eng::Object* o = button.get();
    if (!o) return;
    auto* b = o->getComponent<eng::Button>();
    if (!b) throw std::runtime_error(o->path() + ": a page button without a Button");
    // The listener keeps a reference rather than a bare pointer, and does nothing once the
    // component is gone.
    b->addListener([self, handler] {
      if (ScrollSnapRect* s = self.get()) (s->*handler)();
    });
  };
  bind(nextButton, &ScrollSnapRect::NextButtonPressed);
  // Setpage shows the opening page but hides none, so contents the scene left active are put away
  // here.
  for (int i = 0; i < static_cast<int>(page.size()); ++i)
    if (i != _currentPage) showPage(i, false);
  bind(prevButton, &ScrollSnapRect::PreviousButtonPressed);
}

void ScrollSnapRect::update() {
  // CheckScroll governs the buttons alone; a slide below goes on without it.
  if (CheckScroll) {
    if (eng::Object* prev = prevButton.get()) prev->setActive(_currentPage >= 1);
    if (eng::Object* next = nextButton.get()) {
      // Beyond the last page the button stays as it was.
      if (_currentPage >= lastPage())
        next->setActive(false);
      else if (count <= lastPage() - 1)
        next->setActive(true);
    }
  }
  if (_lerp) {
    // The share of the remaining way covered this frame: at rate 10 a 0.02 s frame covers 0.2 of
    // it, so the slide slows as it nears. The cap keeps a long frame, 0.25 s giving 2.5, from
    // overshooting the page.
    const float t = std::min(decelerationRate * engine().time().deltaTime, 1.0f);
    const eng::Vec2 from = contentPosition();
    eng::Vec2 to = from + (_lerpTo - from) * t;
    if (squaredDistance(to, _lerpTo) < kArrivedSquared) {
      // Each step covers only a share of the rest, so without this snap the slide would creep on
      // and _lerp would stay set.
      to = _lerpTo;
      _lerp = false;
      // The engine's scroll view only moves while it is dragged (it has no
      // inertia), so there is no glide of its own to stop here.
    }
    _container->setAnchoredPosition(to);
  }
}

// A negative stored level leaves startingPage and count as they were. Only the opening page is
// switched on; hiding the others is left to the caller.
void ScrollSnapRect::UpdatePAge() {
  const int v = engine().store().getInt(keys::ValueMaxLevel, 0);
  if (v >= 0) {
    const int p = progressPage(v, _pageCount);
    startingPage = p;
    count = p;
  }
  showPage(startingPage, true);
}

// Three pages of 800 units across give a total of 2400, children at -800, 0 and 800, and content
// positions 800, 0 and -800. An odd length is rounded in the halves, but pages still lie exactly
// one length apart.
void ScrollSnapRect::SetPagePositions() {
  const int n = _pageCount;
  const eng::LayoutRect viewport = eng::UISystem::layoutRect(_scrollRectRect->object());
  const int length = static_cast<int>(_horizontal ? viewport.w : viewport.h);
  _fastSwipeThresholdMaxLimit = length;
  const int total = n * length;
  const eng::Vec2 size =
      _horizontal ? eng::Vec2{static_cast<float>(total), 0} : eng::Vec2{0, static_cast<float>(total)};
  _container->setSizeDelta(size);
  // A provisional place: SetPage moves the content to a page's position straight after, unless
  // there are no pages.
  _container->setAnchoredPosition(
      {static_cast<float>(static_cast<int>(size.x) / 2), static_cast<float>(static_cast<int>(size.y) / 2)});
  _pagePositions.clear();
  eng::Object& content = _container->object();
  for (int i = 0; i < n; ++i) {
    eng::Object* child = content.child(static_cast<std::size_t>(i));
    auto* rt = child->getComponent<eng::RectTransform>();
    if (!rt) throw std::runtime_error(child->path() + ": a level page without a RectTransform");
    const int offset = i * length - total / 2 + length / 2;
    // The vertical offset is negated so that page 0 is at the top and later pages go down.
    const eng::Vec2 at =
        _horizontal ? eng::Vec2{static_cast<float>(offset), 0} : eng::Vec2{0, static_cast<float>(-offset)};
    rt->setAnchoredPosition(at);
    // Moving the content by the opposite of a child's offset brings that child to the middle.
    _pagePositions.push_back(eng::Vec2{} - at);
  }
}

// Jumps without a slide. It changes neither count nor which contents are active.
void ScrollSnapRect::SetPage(int aPageIndex) {
  if (_pagePositions.empty()) return;
  aPageIndex = std::clamp(aPageIndex, 0, static_cast<int>(_pagePositions.size()) - 1);
  _container->setAnchoredPosition(_pagePositions[static_cast<std::size_t>(aPageIndex)]);
  _currentPage = aPageIndex;
}

// The order matters: UpdatePAge sets startingPage, SetPagePositions fills the positions, and
// SetPage needs both.
void ScrollSnapRect::Setpage() {
  UpdatePAge();
  SetPagePositions();
  SetPage(startingPage);
}

// _currentPage becomes the target before the slide has moved, so callers can show contents around
// it at once. Targets past either end are clamped, which lets callers pass the current page plus
// or minus one unchecked.
void ScrollSnapRect::LerpToPage(int aPageIndex) {
  if (_pagePositions.empty()) return;
  aPageIndex = std::clamp(aPageIndex, 0, static_cast<int>(_pagePositions.size()) - 1);
  _currentPage = aPageIndex;
  _lerpTo = _pagePositions[static_cast<std::size_t>(aPageIndex)];
  _lerp = true;
}

// These two only slide: count and the active contents stay as they are, unlike with the button
// handlers.
void ScrollSnapRect::NextScreen() { LerpToPage(_currentPage + 1); }
void ScrollSnapRect::PreviousScreen() { LerpToPage(_currentPage - 1); }

int ScrollSnapRect::GetNearestPage() const {
  const eng::Vec2 at = contentPosition();
  float best = std::numeric_limits<float>::max();
  // The answer when there are no positions. On a tie the lower page wins, as only a strictly
  // smaller distance replaces the best.
  int nearest = _currentPage;
  for (std::size_t i = 0; i < _pagePositions.size(); ++i) {
    const float d = squaredDistance(at, _pagePositions[i]);
    if (d < best) {
      best = d;
      nearest = static_cast<int>(i);
    }
  }
  return nearest;
}

void ScrollSnapRect::showAround(int c) {
  for (int i = 0; i < static_cast<int>(page.size()); ++i) showPage(i, std::abs(i - c) <= 1);
}

void ScrollSnapRect::onBeginDrag(eng::Vec2) {
  // A slide in progress stops where it is. The finger may pull in either
  // neighbour: their entries are there as they come into view.
  _dragging = false;
  // Otherwise update would go on pulling the content towards the old target during the drag.
  _lerp = false;
  showAround(_currentPage);
}

void ScrollSnapRect::onDrag(eng::Vec2, eng::Vec2) {
  // Only the first movement of a drag records time and place; onEndDrag measures the whole drag
  // from them.
  if (_dragging) return;
  _dragging = true;
  // Real time: a flick is as quick with the game slowed or frozen.
  _timeStamp = static_cast<float>(engine().time().unscaledTime);
  _startPosition = contentPosition();
}

void ScrollSnapRect::onEndDrag(eng::Vec2) {
  const eng::Vec2 at = contentPosition();
  // Positive: the content moved on towards the next page.
  const float d = _horizontal ? _startPosition.x - at.x : at.y - _startPosition.y;
  const float held = static_cast<float>(engine().time().unscaledTime) - _timeStamp;
  const float far = std::abs(d);
  int target = 0;
  // With the default limits and 800 unit pages, 150 units in 0.2 s from page 1 is a flick to page
  // 2, though page 1 is still nearer. The same 150 units in 0.5 s slides back to page 1. A drag of
  // a full page or more goes by nearest page however quick it was.
  if (held < fastSwipeThresholdTime && far > static_cast<float>(fastSwipeThresholdDistance) &&
      far < static_cast<float>(_fastSwipeThresholdMaxLimit))
    target = d > 0 ? _currentPage + 1 : _currentPage - 1;
  else
    target = GetNearestPage();
  LerpToPage(target);
  // The page landed on shows its entries (a drag may take the content
  // further than the neighbours shown when it began), and the buttons go
  // on from it.
  showAround(_currentPage);
  // Taken after LerpToPage, so it holds the clamped page and not the raw target.
  count = _currentPage;
  _dragging = false;
}

void ScrollSnapRect::NextButtonPressed() {
  LerpToPage(_currentPage + 1);
  ++count;
  // The new page comes in, the one left slides out, pages two behind go.
  const int c = _currentPage;
  // Arriving on page 3 hides 0 and 1, leaves 2 active while it slides out, and shows 3. The last
  // page has no index above it to trigger the second test, so the third shows it.
  for (int i = 0; i < static_cast<int>(page.size()); ++i) {
    if (i + 1 < c) showPage(i, false);
    if (i > c) showPage(c, true);
    if (c == lastPage()) showPage(lastPage(), true);
  }
}

void ScrollSnapRect::PreviousButtonPressed() {
  LerpToPage(_currentPage - 1);
  count = std::max(count - 1, 0);
  const int c = _currentPage;
  // The mirror case: arriving on page 3 hides 5 and up and leaves 4 sliding out. Page 0 has no
  // index below it, so the last test shows it, and on page 1 that test readies page 0 as well.
  for (int i = 0; i < static_cast<int>(page.size()); ++i) {
    if (i - 1 > c) showPage(i, false);
    if (i + 1 <= c) showPage(c, true);
    if (c < 2) showPage(0, true);
  }
}

// Positions, current page and count are kept; Setpage brings the progress page back.
void ScrollSnapRect::disableALl() {
  for (int i = 0; i < static_cast<int>(page.size()); ++i) showPage(i, false);
}

// The button handlers are not listed as operations because start binds them directly.
void ScrollSnapRect::describe(eng::TypeBuilder<ScrollSnapRect>& b) {
  b.field("startingPage", &ScrollSnapRect::startingPage);
  b.field("fastSwipeThresholdTime", &ScrollSnapRect::fastSwipeThresholdTime);
  b.field("fastSwipeThresholdDistance", &ScrollSnapRect::fastSwipeThresholdDistance);
  b.field("decelerationRate", &ScrollSnapRect::decelerationRate);
  b.field("prevButton", &ScrollSnapRect::prevButton);
  b.field("nextButton", &ScrollSnapRect::nextButton);
  b.field("page", &ScrollSnapRect::page);
  b.field("CheckScroll", &ScrollSnapRect::CheckScroll);
  // Worked out at run time; readable by name.
  b.field("_pageCount", &ScrollSnapRect::_pageCount);
  b.field("_currentPage", &ScrollSnapRect::_currentPage);
  b.field("_lerp", &ScrollSnapRect::_lerp);
  b.field("count", &ScrollSnapRect::count);
  b.op("Setpage", &ScrollSnapRect::Setpage);
  b.op("disableALl", &ScrollSnapRect::disableALl);
  b.op("NextScreen", &ScrollSnapRect::NextScreen);
  b.op("PreviousScreen", &ScrollSnapRect::PreviousScreen);
  b.op("LerpToPage", &ScrollSnapRect::LerpToPage);
}

}  // namespace tapway
