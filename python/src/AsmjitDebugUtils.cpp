// Debian's libasmjit.a is built for executables: of its objects, only the one
// with AsmJit's debugging helpers (globals.cpp.o) reads the C library's
// stderr in a way that a shared object cannot link. The module defines those
// three helpers itself, so that object is never taken from the archive and
// the engine's machine code comes into the module with the rest of AsmJit.
// The engine never calls them: they only serve AsmJit's own error texts,
// debug output and assertions.
#include <asmjit/core.h>

#include <cstdio>
#include <cstdlib>

namespace asmjit {
inline namespace ASMJIT_ABI_NAMESPACE {
namespace DebugUtils {

const char* errorAsString(Error err) noexcept { return err == kErrorOk ? "Ok" : "AsmJit error"; }

void debugOutput(const char* str) noexcept { std::fputs(str, stderr); }

void assertionFailed(const char* file, int line, const char* msg) noexcept {
  std::fprintf(stderr, "[asmjit] assertion failed at %s:%d: %s\n", file, line, msg);
  std::abort();
}

} // namespace DebugUtils
} // namespace ASMJIT_ABI_NAMESPACE
} // namespace asmjit
