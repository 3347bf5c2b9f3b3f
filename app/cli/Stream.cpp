#include "Stream.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace cli {

void Summary::Add(const PartResult& part) {
  for (std::size_t row : part.failedRows)
    if (listed.size() < 10) listed.push_back(rows + row + 1);
  rows += part.rows;
  failed += part.failed;
}

std::string Summary::Text(const char* what, const char* whats) const {
  if (failed == 0) return {};
  std::string text = std::to_string(failed) + " " + (failed > 1 ? whats : what) +
                     " en \xC3\xA9"
                     "chec sur " +
                     std::to_string(rows) + " :";
  for (std::size_t i = 0; i < listed.size(); ++i) text += (i ? ", " : " ") + std::to_string(listed[i]);
  if (failed > listed.size()) text += "\xE2\x80\xA6";
  return text;
}

int Summary::Close(const char* what, const char* whats) const {
  if (failed) Complain(Text(what, whats));
  if (interrupted) {
    Complain("interrompu apr\xC3\xA8s " + std::to_string(rows) + " " + (rows > 1 ? whats : what));
    return kInterrupted;
  }
  return failed ? 1 : 0;
}

Progress::Progress() : FEnabled(isatty(2) && !isatty(1)), FStart(std::chrono::steady_clock::now()), FLast(FStart) {}

void Progress::Update(std::size_t rows, std::size_t position, std::size_t size) {
  if (!FEnabled) return;
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double>(now - FStart).count();
  if (elapsed < 1.0 || now - FLast < std::chrono::milliseconds(250)) return;
  FLast = now;
  char line[160];
  int n = std::snprintf(line, sizeof line, "\r%zu lignes, %.0f lignes/s", rows, static_cast<double>(rows) / elapsed);
  if (size > 0 && position <= size && position > 0) {
    const double done = static_cast<double>(position) / static_cast<double>(size);
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ", %.0f %%, reste %.0f s", done * 100,
                       elapsed * (1 - done) / done);
  }
  n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "\033[K");
  if (::write(2, line, static_cast<std::size_t>(n)) > 0) FShown = true;
}

void Progress::Finish() {
  if (!FShown) return;
  FShown = false;
  static constexpr char kErase[] = "\r\033[K";
  if (::write(2, kErase, sizeof kErase - 1) < 0) return;
}

bool SkipByteOrderMark(Input& input) {
  static constexpr char kMark[] = "\xEF\xBB\xBF";
  for (;;) {
    const std::size_t n = std::min<std::size_t>(input.Size(), 3);
    if (n > 0 && std::memcmp(input.Data(), kMark, n) != 0) return false;
    if (n == 3) {
      input.Consume(3);
      return true;
    }
    if (input.Eof() || input.Read() == 0) return false;
  }
}

namespace {

// Below this, a block is evaluated on the calling thread alone.
constexpr std::size_t kParallelBytes = 1 << 14;
// Parts of a block per thread: small enough to even out the threads.
constexpr unsigned kPartsPerThread = 4;

// Whether a read of the descriptor would return at once.
bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;
}

// A block of rows handed to the threads, with what each part gave.
struct Block {
  Buffer buffer;
  std::vector<std::string_view> texts;
  std::vector<PartResult> parts;
};

} // namespace

Summary RunStream(Input& input, Output& output, Mode& mode, Workers& workers, Progress& progress) {
  Summary summary;
  const unsigned threads = std::max(1u, workers.Count());
  const unsigned partsPerBlock = threads > 1 ? threads * kPartsPerThread : 1;
  // Two blocks: the threads evaluate one while the caller reads the next.
  Block blocks[2];
  for (Block& b : blocks) {
    b.texts.resize(partsPerBlock);
    b.parts.resize(partsPerBlock);
  }
  // Whatever way this ends, the threads are done with the blocks first.
  struct Drain {
    Workers& workers;
    ~Drain() { workers.WaitAll(); }
  } drain{workers};
  Block* pending = nullptr; // started, its answers not yet written
  int next = 0;
  auto write = [&](const Block& block, unsigned used) {
    for (unsigned k = 0; k < used; ++k) {
      if (block.parts[k].out.size() >= (1 << 14))
        output.Write(block.parts[k].out);
      else
        output.Append(block.parts[k].out);
      summary.Add(block.parts[k]);
    }
    progress.Update(summary.rows, input.Position(), input.KnownSize());
  };
  unsigned pendingParts = 0;
  auto finish = [&] {
    if (!pending) return;
    Block* block = std::exchange(pending, nullptr);
    workers.Wait();
    write(*block, pendingParts);
  };

  bool skipping = false; // inside a row too long for memory
  std::size_t skipped = 0;
  for (;;) {
    if (Interrupted()) {
      finish();
      summary.interrupted = true;
      break;
    }
    if (skipping) {
      const std::size_t end = mode.RowEnd(input.Data(), input.Size());
      if (end != std::string::npos || input.Eof()) {
        const std::size_t length = end != std::string::npos ? end : input.Size();
        skipped += length;
        input.Consume(length);
        mode.Consumed(length);
        PartResult row;
        row.out = mode.LongRow(skipped);
        row.Fail();
        row.rows = 1;
        finish();
        output.Append(row.out);
        summary.Add(row);
        skipping = false;
      } else {
        skipped += input.Size();
        input.Discard();
        mode.Consumed(0);
      }
    }
    if (!skipping) {
      const std::size_t ready = mode.Ready(input.Data(), input.Size(), input.Eof());
      Block* large = ready >= kParallelBytes && workers.Count() > 1 ? &blocks[next] : nullptr;
      std::size_t offset = 0;
      if (large) {
        try {
          offset = input.Exchange(ready, large->buffer);
        } catch (const std::bad_alloc&) {
          large = nullptr; // no room for a second block: evaluated here
        }
      }
      if (large) {
        // A large block: taken from the input without a copy, cut at row
        // boundaries, and evaluated on the threads while the caller writes
        // the block before it and reads the one after.
        Block& block = *large;
        next ^= 1;
        const char* data = block.buffer.data.get() + offset;
        std::size_t start = 0;
        unsigned used = 0;
        for (unsigned k = 0; k < partsPerBlock && start < ready; ++k) {
          const std::size_t end =
              k + 1 == partsPerBlock ? ready
                                     : mode.Split(data, ready, start, std::max(start, ready / partsPerBlock * (k + 1)));
          block.texts[used++] = std::string_view(data + start, end - start);
          start = end;
        }
        mode.Consumed(ready);
        // Queued behind the block before it, whose answers are then written
        // while the threads go on with this one.
        workers.Start(used, [&mode, &block](unsigned thread, unsigned k) {
          block.parts[k].Clear(block.texts[k].size());
          mode.Process(thread, block.texts[k], block.parts[k]);
        });
        finish();
        pending = &block;
        pendingParts = used;
      } else if (ready > 0) {
        // A few rows (or no room for a second block): evaluated here, at once.
        finish();
        Block& block = blocks[next];
        block.parts[0].Clear(ready);
        mode.Process(0, std::string_view(input.Data(), ready), block.parts[0]);
        input.Consume(ready);
        mode.Consumed(ready);
        write(block, 1);
      }
    }
    if (input.Eof()) break;
    // Every answer is out before waiting for more input.
    if (pending && !Readable(input.Descriptor())) finish();
    if (!pending) output.Flush();
    try {
      input.Read();
    } catch (const std::bad_alloc&) {
      // The row at the front fills the buffer and cannot grow further.
      finish();
      mode.StartSkip();
      skipping = true;
      skipped = input.Size();
      input.Discard();
      mode.Consumed(0);
    } catch (const Interruption&) {
      finish();
      summary.interrupted = true;
      break;
    } catch (...) {
      // A read error: the answers before it are written first.
      finish();
      output.Flush();
      throw;
    }
  }
  finish();
  output.Flush();
  progress.Finish();
  return summary;
}

} // namespace cli
