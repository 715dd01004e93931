#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/page_host.h"

namespace ostrel::test {

// A shell's web view in memory: it records every script run and every evaluation, answers
// evaluations through `answer`, keeps the work asked for later until the test runs it, and
// lets the test post messages as the page would.
class RecordingHost : public PageHost {
 public:
  struct Run {
    std::string script;
    ScriptWorld world;
  };

  bool hasDocument = true;
  bool loading = false;
  std::vector<Run> runs;
  std::vector<std::string> evaluations;
  std::function<std::optional<std::string>(const std::string&)> answer = [](const std::string&) {
    return std::optional<std::string>();
  };
  std::string listener;
  std::vector<std::function<void()>> later;
  int loads = 0;

  void Load(const std::string&, const std::string&) override {
    hasDocument = true;
    ++loads;
  }
  void Reload() override { ++loads; }
  bool HasDocument() const override { return hasDocument; }
  bool Loading() const override { return loading; }
  void Run(const std::string& script, ScriptWorld world) override {
    runs.push_back({script, world});
  }
  std::optional<std::string> Evaluate(const std::string& script) override {
    evaluations.push_back(script);
    return answer(script);
  }
  void Listen(const std::string& script, std::function<void(const std::string&)> receive) override {
    listener = script;
    receive_ = std::move(receive);
  }
  void Later(std::function<void()> work) override { later.push_back(std::move(work)); }

  // The page posts `text` to the program.
  void Post(const std::string& text) { receive_(text); }
  // Runs the work asked for later, as the shell's next turn would.
  void RunLater() {
    std::vector<std::function<void()>> work;
    work.swap(later);
    for (auto& step : work)
      step();
  }
  std::vector<std::string> Scripts() const {
    std::vector<std::string> out;
    for (const auto& run : runs)
      out.push_back(run.script);
    return out;
  }

 private:
  std::function<void(const std::string&)> receive_;
};

}  // namespace ostrel::test
