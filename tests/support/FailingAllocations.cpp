/*
 * Global operator new counts down a per-thread allowance and throws at zero; a negative allowance
 * is left unchanged and sets no limit.
 */
#include "support/FailingAllocations.h"

#include <cstdlib>
#include <new>

namespace {
thread_local int gAllowedAllocations = -1;
}

void polonaise::test::AllowAllocations(int Allowed) noexcept { gAllowedAllocations = Allowed; }

void* operator new(std::size_t size) {
  if (gAllowedAllocations == 0) throw std::bad_alloc();
  if (gAllowedAllocations > 0) --gAllowedAllocations;
  // malloc(0) may return null, which would be taken for exhaustion here, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
