#pragma once

#include <cstddef>

#include "loop/services.h"

namespace ostrel {

// The "История" tab's side in the program: the runs when the tab is opened, a run's photos
// when it is opened, and "Открыть папку" for a photo whose file is still there. The page
// shows them a page at a time; the history is read in pages too.
class HistoryView {
 public:
  // The newest runs the tab lists, and the page size of the history reads.
  static constexpr std::size_t kRunsListed = 1000;
  static constexpr std::size_t kReadPage = 500;

  explicit HistoryView(Services& services) : services_(services) {}

  int OnHistoryTab(const ClickedElement* element);  // the click on "History"
  int OnHistoryRun(const ClickedElement* element);  // class "HistoryRun", attribute "runid"
  int OnOpenFolder(const ClickedElement* element);  // class "OpenFolder", attribute "path"

 private:
  Services& services_;
};

}  // namespace ostrel
