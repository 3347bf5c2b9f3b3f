// A fixed set of threads that evaluate the parts of one block at a time,
// each thread taking the next part not yet taken, while the caller goes on
// reading and writing. With several parts per thread, a thread that the
// caller's own work slows down takes fewer of them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace cli {

class Workers {
public:
  // No thread at all for one: the caller does everything itself.
  explicit Workers(unsigned count) {
    if (count > 1)
      for (unsigned k = 0; k < count; ++k) FThreads.emplace_back([this, k] { Loop(k); });
  }
  ~Workers() {
    {
      std::lock_guard lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    for (std::thread& t : FThreads) t.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // The threads; 0 when the caller works alone.
  unsigned Count() const noexcept { return static_cast<unsigned>(FThreads.size()); }

  // Starts task(thread, part) for every part below parts, each on the thread
  // that takes it.
  void Start(unsigned parts, std::function<void(unsigned, unsigned)> task) {
    {
      std::lock_guard lock(FMutex);
      FTask = std::move(task);
      FParts = parts;
      FNext.store(0, std::memory_order_relaxed);
      FPending = Count();
      FError = nullptr;
      ++FGeneration;
    }
    FWake.notify_all();
  }

  // Waits for the parts started; an exception of a part is thrown again here.
  void Wait() {
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [this] { return FPending == 0; });
    if (FError) std::rethrow_exception(std::exchange(FError, nullptr));
  }

private:
  void Loop(unsigned k) {
    unsigned long seen = 0;
    for (;;) {
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return FStop || FGeneration != seen; });
        if (FStop) return;
        seen = FGeneration;
      }
      std::exception_ptr error;
      try {
        // (the task is not changed until every thread has ended)
        for (unsigned part; (part = FNext.fetch_add(1, std::memory_order_relaxed)) < FParts;) FTask(k, part);
      } catch (...) {
        error = std::current_exception();
        FNext.store(FParts, std::memory_order_relaxed); // the other threads stop too
      }
      std::lock_guard lock(FMutex);
      if (error && !FError) FError = error;
      if (--FPending == 0) FDone.notify_one();
    }
  }

  std::vector<std::thread> FThreads;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  std::function<void(unsigned, unsigned)> FTask;
  unsigned FParts = 0, FPending = 0;
  std::atomic<unsigned> FNext = 0;
  unsigned long FGeneration = 0;
  std::exception_ptr FError;
  bool FStop = false;
};

} // namespace cli
