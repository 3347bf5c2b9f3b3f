// Allocation failures on demand: while a FailingAllocations lives, the
// allocations (operator new) of its thread fail once Allowed of them have
// succeeded. Link FailingAllocations.cpp, which replaces operator new.
#pragma once

namespace polonaise::test {

// How many more allocations of this thread succeed; -1: no limit.
void AllowAllocations(int Allowed) noexcept;

struct FailingAllocations {
  explicit FailingAllocations(int Allowed) { AllowAllocations(Allowed); }
  ~FailingAllocations() { AllowAllocations(-1); }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace polonaise::test
