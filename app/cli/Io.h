// Input and output of the command line on raw file descriptors: output is
// gathered and written in large blocks, every failure is reported with the
// system's reason, and a caller flushes before it waits for more input.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/SystemReason.h"

namespace cli {

// A failed read, write or open: what failed, and errno.
class SystemError : public std::runtime_error {
public:
  SystemError(const std::string& what, int error);
  int Error() const noexcept { return FError; }

private:
  int FError;
};

// SIGINT asks the run to end after the lines being written: from
// CatchInterruption on, Interrupted() says whether it came, and a read that
// it breaks throws Interruption.
void CatchInterruption();
bool Interrupted() noexcept;
struct Interruption {};
constexpr int kInterrupted = 130; // the exit status, as a shell gives it for SIGINT

// "polonaise-cli: TEXT\n" on standard error, written at once.
void Complain(std::string_view text);

// Standard output (or any descriptor) written in blocks; throws SystemError
// when a write fails.
class Output {
public:
  explicit Output(int fd) : FFd(fd) { FBuffer.reserve(1 << 16); }
  std::string& Buffer() noexcept { return FBuffer; }
  void Append(std::string_view text) { FBuffer.append(text); }
  void Line(std::string_view text) {
    FBuffer.append(text);
    FBuffer += '\n';
  }
  // Writes when the buffer has grown large; the rows stay streamed by Flush.
  void MaybeFlush() {
    if (FBuffer.size() >= (1 << 16)) Flush();
  }
  void Flush();
  // Flushes, then writes text at once (large blocks, without a copy).
  void Write(std::string_view text);

private:
  void WriteAll(std::string_view text);
  int FFd;
  std::string FBuffer;
};

// A block of memory for input, from malloc: it grows with realloc, which
// moves a large block by remapping its pages, without copying or touching
// them.
struct Buffer {
  struct Free {
    void operator()(char* p) const noexcept { std::free(p); }
  };
  std::unique_ptr<char[], Free> data;
  std::size_t capacity = 0;
  // Room for `capacity` bytes, the first `kept` of them kept; throws
  // std::bad_alloc when memory is short.
  void Resize(std::size_t capacity, std::size_t kept);
};

// Reads a descriptor in large blocks into one growing buffer: the caller takes
// the complete part it wants from the front, the rest stays for the next read.
class Input {
public:
  // Name is used in messages ("l'entrée standard", a file name).
  Input(int fd, std::string name);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Opens a file, or standard input for "-".
  static int Open(const std::string& path);

  const char* Data() const noexcept { return FBuffer.data.get() + FBegin; }
  std::size_t Size() const noexcept { return FEnd - FBegin; }
  bool Eof() const noexcept { return FEof; }
  // Drops the first count bytes.
  void Consume(std::size_t count) noexcept { FBegin += count; }
  // Reads more, growing the buffer when it is full. Returns the number of
  // bytes added (0 at the end of the input). Throws SystemError on a read
  // error, std::bad_alloc when the buffer cannot grow and Interruption.
  std::size_t Read();
  // Hands the first `count` held bytes over without copying them: the input's
  // buffer goes to `spare`, where they start at the offset returned, and the
  // input goes on in the former spare, with the bytes after them.
  std::size_t Exchange(std::size_t count, Buffer& spare);
  // Forgets the held bytes without giving back the buffer (a row too long).
  void Discard() noexcept;
  // Total bytes consumed or discarded so far, and the size of a regular file
  // (0 when unknown).
  std::size_t Position() const noexcept { return FPosition + FBegin; }
  std::size_t KnownSize() const noexcept { return FKnownSize; }
  const std::string& Name() const noexcept { return FName; }
  int Descriptor() const noexcept { return FFd; }

private:
  int FFd;
  std::string FName;
  Buffer FBuffer;
  std::size_t FBegin = 0, FEnd = 0;
  std::size_t FPosition = 0; // bytes dropped before the buffer's start
  std::size_t FKnownSize = 0;
  bool FEof = false;
  bool FClose = false;
};

} // namespace cli

namespace cli {

// Standard input, output and error closed when the program started are
// opened on /dev/null (so that no file takes their place) and remembered:
// Standard(fd) gives -1 for them, so that their use fails with EBADF.
void GuardStandardDescriptors();
int Standard(int fd);

} // namespace cli
