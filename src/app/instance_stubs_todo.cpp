// Placeholder bodies until the single-instance check lands.
#include "app/instance_checker.h"

namespace ostrel {
CInstanceChecker::CInstanceChecker(std::string name) : name_(std::move(name)) {}
CInstanceChecker::~CInstanceChecker() = default;
void CInstanceChecker::TakeStartupLock() {}
bool CInstanceChecker::PreviousInstanceRunning() { return false; }
void CInstanceChecker::ActivatePreviousInstance() {}
void CInstanceChecker::Publish(std::function<void()>) {}
}  // namespace ostrel
