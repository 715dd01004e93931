#include "loop/services.h"

#include "loop/page.h"
#include "loop/shell.h"

namespace ostrel {

namespace {

// Both answer nothing and keep nothing, so every window can share them.
NoPage noPage;
NoShell noShell;

}  // namespace

Services::Services(const AppPaths& paths, Journal& journal, MessageQueue& messages)
    : paths_(paths), journal_(journal), messages_(messages), page_(&noPage), shell_(&noShell) {}

void Services::Attach(Page* page, Shell* shell) {
  page_ = page ? page : &noPage;
  shell_ = shell ? shell : &noShell;
}

}  // namespace ostrel
