/*
 * Stands in for the desktop: requests are written to public fields for a test to inspect, and
 * dialogs are answered at once from queues filled beforehand. Nothing is shown or opened, and
 * message handling is left to optional callbacks.
 */
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "loop/shell.h"

namespace ostrel::test {

// A desktop that records what the handlers asked of it and answers dialogs from queues.
class FakeShell : public Shell {
 public:
  // An empty queue and a queued nullopt give the same answer: nothing chosen.
  std::deque<std::optional<std::string>> fileAnswers, folderAnswers;
  std::vector<std::string> captions, opened, notifications;
  std::vector<std::pair<std::string, std::string>> errors;  // caption, text
  // The maximum keeps the peak after the depth falls back: two nested waits, both ended, leave 0
  // and 2.
  int waitCursorDepth = 0, maxWaitCursorDepth = 0;
  int abouts = 0, endDialogs = 0;
  bool inhibited = false;
  bool openFails = false;  // TryOpenWithDefaultProgram says no program could be started
  // Runs for HandleOneMessage; MessageWaiting asks `waiting`.
  std::function<void()> onHandleMessage;
  // Left unset, it means that no message is waiting.
  std::function<bool()> waiting;

  std::optional<std::string> ChooseImageFile() override { return Next(fileAnswers); }
  std::optional<std::string> ChooseFolder() override { return Next(folderAnswers); }
  void ShowError(const std::string& caption, const std::string& text) override {
    errors.emplace_back(caption, text);
  }
  void ShowAbout() override { ++abouts; }
  void OpenWithDefaultProgram(const std::string& what) override { opened.push_back(what); }
  bool TryOpenWithDefaultProgram(const std::string& what) override {
    // Recorded before the outcome is known, so `opened` includes attempts that fail.
    opened.push_back(what);
    return !openFails;
  }
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
  void SetWaitCursor(bool wait) override {
    waitCursorDepth += wait ? 1 : -1;
    if (waitCursorDepth > maxWaitCursorDepth)
      maxWaitCursorDepth = waitCursorDepth;
  }
  void HandleOneMessage() override {
    if (onHandleMessage)
      onHandleMessage();
  }
  bool MessageWaiting() override { return waiting && waiting(); }
  void EndDialog() override { ++endDialogs; }
  void InhibitSuspend(bool inhibit) override { inhibited = inhibit; }
  void Notify(const std::string& title, const std::string& body) override {
    notifications.push_back(title + ": " + body);
  }

 private:
  // Each dialog uses up one answer. It is copied before the pop, which destroys the element
  // front() refers to.
  static std::optional<std::string> Next(std::deque<std::optional<std::string>>& answers) {
    if (answers.empty())
      return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace ostrel::test
