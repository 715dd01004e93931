#pragma once

namespace ostrel {

class Journal;
class MessageQueue;
class Page;
class Shell;
struct AppPaths;
struct ClickedElement;

// What every controller of the main window reaches the outside through: the page, the
// desktop, the journal, the paths and the message queue. The window owns it and hands it to
// each controller at construction; the page and the desktop are attached later, so the
// controllers ask for them at each use.
class Services {
 public:
  Services(const AppPaths& paths, Journal& journal, MessageQueue& messages);
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // None stands for "no page yet" and "no desktop yet".
  void Attach(Page* page, Shell* shell);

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
  Page* page_;
  Shell* shell_;
};

}  // namespace ostrel
