#include "shell/common/ostrel_app.h"

int main(int argc, char** argv) {
  ostrel::COstrelApp app(argc, argv);
  // No message loop of the application's own is ever needed: the main window's modal run
  // is over when InitInstance returns.
  app.InitInstance();
  return app.ExitInstance();
}
