/*
 * Carries bytes between raw descriptors and memory, with retries after signals and failures thrown
 * as SystemError. Input keeps its unread bytes between FBegin and FEnd of one buffer: Read adds at
 * the end, Consume moves the front, and FPosition counts what lay before the buffer. Output
 * gathers text and writes it whole. SIGINT only sets a flag, which Input::Read turns into
 * Interruption. GuardStandardDescriptors has to run before other files are opened and before
 * Standard is asked.
 */
#include "Io.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {
// Small: fresh memory costs a page fault per 4 KiB (about 15 us each on a
// virtual machine), and with several threads two more buffers of this size
// hold the blocks being evaluated.
constexpr std::size_t kFirstCapacity = 1 << 19;
} // namespace

SystemError::SystemError(const std::string& what, int error)
    : std::runtime_error(what + " : " + SystemReason(error)), FError(error) {}

namespace {
// Set by the handler and not reset, so once SIGINT has come, Interrupted() stays true.
volatile std::sig_atomic_t gInterrupted = 0;
extern "C" void OnInterrupt(int) { gInterrupted = 1; }
} // namespace

void CatchInterruption() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0; // no SA_RESTART: a waiting read returns at once
  sigaction(SIGINT, &action, nullptr);
}

bool Interrupted() noexcept { return gInterrupted != 0; }

// Writes to descriptor 2 itself, past any Output buffer, and drops the rest of the line on failure
// instead of throwing.
void Complain(std::string_view text) {
  std::string line = "polonaise-cli: ";
  line.append(text);
  line += '\n';
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(2, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return; // nowhere left to say it
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// The text leaves FBuffer before the write: if WriteAll throws, a later Flush does not send the
// same bytes again.
void Output::Flush() {
  std::string pending;
  pending.swap(FBuffer); // gone even when the write fails
  WriteAll(pending);
  pending.clear();
  FBuffer.swap(pending); // keeps the storage
}

// The gathered text goes first, which keeps the output in order.
void Output::Write(std::string_view text) {
  Flush();
  WriteAll(text);
}

void Output::WriteAll(std::string_view text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(FFd, p, left);
    if (n < 0) {
      // Goes on even after SIGINT, so a block being written is not cut short.
      if (errno == EINTR) continue;
      throw SystemError("\xC3\xA9"
                        "criture de la sortie",
                        errno);
    }
    // A write may take only part: after 60 of 100 bytes, the next one starts at byte 60 with 40
    // left.
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void Buffer::Resize(std::size_t size, std::size_t kept) {
  // (nothing to keep: a fresh block, rather than a copy of the old one)
  if (kept == 0) data.reset();
  char* grown = static_cast<char*>(std::realloc(data.get(), size));
  // Thrown before data is released: a failed realloc leaves the old block valid and still owned.
  if (!grown) throw std::bad_alloc();
  (void)data.release();
  data.reset(grown);
  capacity = size;
}

Input::Input(int fd, std::string name) : FFd(fd), FName(std::move(name)) {
  FBuffer.Resize(kFirstCapacity, 0);
  struct stat st;
  // A descriptor of -1, as Standard may give, is accepted here; the first Read then throws.
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) FKnownSize = static_cast<std::size_t>(st.st_size);
  // Descriptors 0 to 2 are left open; a higher one belongs to this object, whose destructor closes
  // it.
  FClose = fd > 2;
}

Input::~Input() {
  if (FClose) ::close(FFd);
}

int Input::Open(const std::string& path) {
  if (path == "-") return Standard(0);
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) throw SystemError("ouverture de " + path, errno);
  return fd;
}

void Input::Discard() noexcept {
  // FEnd covers the consumed bytes at the front as well as the unread ones.
  FPosition += FEnd;
  FBegin = FEnd = 0;
}

// With FBegin = 10, FEnd = 100 and count = 60, the 30 bytes from offset 70 are copied to the start
// of the spare, the buffers are swapped and 10 is returned. Count must not exceed Size(), or the
// subtraction for rest wraps.
std::size_t Input::Exchange(std::size_t count, Buffer& spare) {
  if (spare.capacity < FBuffer.capacity) spare.Resize(FBuffer.capacity, 0);
  const std::size_t start = FBegin, rest = FEnd - FBegin - count;
  std::memcpy(spare.data.get(), FBuffer.data.get() + start + count, rest);
  std::swap(FBuffer, spare);
  FPosition += start + count;
  FBegin = 0;
  FEnd = rest;
  return start;
}

std::size_t Input::Read() {
  if (FEof) return 0;
  if (Interrupted()) throw Interruption{};
  char* data = FBuffer.data.get();
  // Slides the unread bytes to the front when the end is reached or half the buffer is consumed.
  // Pointers from Data() do not survive a Read.
  if (FBegin > 0 && (FEnd == FBuffer.capacity || FBegin >= FBuffer.capacity / 2)) {
    std::memmove(data, data + FBegin, FEnd - FBegin);
    FPosition += FBegin;
    FEnd -= FBegin;
    FBegin = 0;
  }
  // Still full after the slide means one unfinished piece fills the buffer, so it doubles.
  if (FEnd == FBuffer.capacity) {
    FBuffer.Resize(FBuffer.capacity * 2, FEnd); // may throw std::bad_alloc: the caller reports the row
    data = FBuffer.data.get();
  }
  for (;;) {
    const ssize_t n = ::read(FFd, data + FEnd, FBuffer.capacity - FEnd);
    if (n < 0) {
      if (errno == EINTR) {
        if (Interrupted()) throw Interruption{};
        continue;
      }
      throw SystemError("lecture de " + FName, errno);
    }
    if (n == 0) FEof = true;
    FEnd += static_cast<std::size_t>(n);
    return static_cast<std::size_t>(n);
  }
}

} // namespace cli

namespace cli {
namespace {
bool gClosed[3] = {};
}

// Goes upward because open returns the lowest free descriptor: with those below already in use,
// /dev/null lands on fd itself.
void GuardStandardDescriptors() {
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    gClosed[fd] = true;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

// Takes 0, 1 or 2 only, as fd indexes gClosed.
int Standard(int fd) { return gClosed[fd] ? -1 : fd; }

} // namespace cli
