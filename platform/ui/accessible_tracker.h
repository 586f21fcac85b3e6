#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class TControl;
class TForm;

// What assistive technology was last shown of each control, and which controls may show
// something else since: the application's, one for its forms. Controls need not report each
// change of their text or selection themselves; the message loop has this compare after every
// turn and tell the listeners the differences. It costs nothing while nobody listens.
class TAccessibleTracker {
 public:
  // A control says it may show something else (it is repainted, shown, hidden, enabled or
  // disabled): it and the tree below it are compared at the next report.
  void Touched(const TControl& control);
  // Something that changes what every control's states say (the focus, the window's activation,
  // its showing, a menu or a box over it): the next report compares the whole tree.
  void TouchedAll() { everything_ = true; }
  // The program's own news, which no control's change says (what a search found): said where
  // the focus is, after the changes the same report tells.
  void Announce(const std::string& text);
  // Tells the listeners what differs from the last report, in tree order, then the news. The
  // first report after a listener comes only takes note of the whole tree.
  void Report(const std::vector<TForm*>& forms);
  // The control is going away: forgets it and tells the listeners.
  void Gone(TControl* control);

 private:
  struct TSeen {
    std::string name;
    std::string text;
    int caret = -1;
    std::pair<int, int> selection;
    int selected = -1;
    int items = 0;
    uint32_t states = 0;
  };
  bool IsTouched(const TControl& control) const;
  void Compare(const TControl& control);
  void Sync(const TControl& control, bool all);

  std::unordered_map<const TControl*, TSeen> seen_;
  std::unordered_set<const TControl*> touched_;
  // Those of the report under way: what listeners touch while they hear it waits for the next.
  std::unordered_set<const TControl*> comparing_;
  std::vector<std::string> news_;
  bool everything_ = true;  // the next report compares the whole tree
  bool listening_ = false;
};
