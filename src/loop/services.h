#pragma once

#include "loop/page.h"
#include "loop/shell.h"

namespace ostrel {

class Journal;
class MessageQueue;
struct AppPaths;

// What every controller of the main window reaches the outside through: the page, the
// desktop, the journal, the paths and the message queue. The window owns it and hands it to
// each controller at construction; the page and the desktop are attached later, so the
// controllers ask for them at each use.
class Services {
 public:
  Services(const AppPaths& paths, Journal& journal, MessageQueue& messages)
      : paths_(paths), journal_(journal), messages_(messages) {}
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // None stands for "no page yet" and "no desktop yet".
  void Attach(Page* page, Shell* shell) {
    page_ = page ? page : &noPage_;
    shell_ = shell ? shell : &noShell_;
  }

  Page& page() const { return *page_; }
  Shell& shell() const { return *shell_; }
  Journal& journal() const { return journal_; }
  const AppPaths& paths() const { return paths_; }
  MessageQueue& messages() const { return messages_; }

  // Set once the window starts to close; loops that let messages run stop at it.
  bool closing = false;

 private:
  const AppPaths& paths_;
  Journal& journal_;
  MessageQueue& messages_;
  NoPage noPage_;
  NoShell noShell_;
  Page* page_ = &noPage_;
  Shell* shell_ = &noShell_;
};

}  // namespace ostrel
