// Allocation failures on demand: while a FailingAllocations lives, the
// allocations (operator new) of its thread fail once Allowed of them have
// succeeded. Link FailingAllocations.cpp, which replaces operator new.
#pragma once

namespace polonaise::test {

extern thread_local int gAllowedAllocations; // -1: no limit

struct FailingAllocations {
  explicit FailingAllocations(int Allowed) { gAllowedAllocations = Allowed; }
  ~FailingAllocations() { gAllowedAllocations = -1; }
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace polonaise::test
