#pragma once

#include <functional>
#include <optional>
#include <string>

namespace ostrel {

// Where a script runs: the page's own script world (the page's functions), or ours, where a
// page script cannot replace what our scripts rely on. The DOM is the page's in both.
enum class ScriptWorld { Page, Own };

// What a shell's web view gives the page bridge: loading, the three verbs (run a script,
// evaluate one to a value, receive messages from the page) and a way to finish work later
// on the UI thread. Everything the program does with the page is built on these in the core.
class PageHost {
 public:
  virtual ~PageHost() = default;

  // Shows `html`, whose relative addresses resolve against `baseUri`; from then on there is
  // a document.
  virtual void Load(const std::string& html, const std::string& baseUri) = 0;
  // Loads the document again; a load under way already brings a fresh one.
  virtual void Reload() = 0;
  virtual bool HasDocument() const = 0;
  virtual bool Loading() const = 0;

  // Runs `script`; its result and any failure are ignored. Scripts sent while the page
  // loads wait for the load, so they reach the loaded document.
  virtual void Run(const std::string& script, ScriptWorld world) = 0;
  // Evaluates `script` in our world and waits for it (after a load under way): its value
  // when that is a string, none otherwise, on failure or without an answer in time.
  virtual std::optional<std::string> Evaluate(const std::string& script) = 0;
  // Installs `listener`, the text of a script function `function (post) {...}`, at the start
  // of every document in our world, with `post(text)` sending a string to `receive`.
  virtual void Listen(const std::string& listener,
                      std::function<void(const std::string&)> receive) = 0;

  // Runs `work` at a later turn of the UI loop.
  virtual void Later(std::function<void()> work) = 0;
};

}  // namespace ostrel
