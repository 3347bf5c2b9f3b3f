// A fixed set of threads that run the parts of one block at a time: part 0
// on the calling thread, the others on the workers, and the caller waits.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

class Workers {
public:
  // count: the threads in all, the caller's included.
  explicit Workers(unsigned count) {
    for (unsigned k = 1; k < count; ++k) FThreads.emplace_back([this, k] { Loop(k); });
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

  unsigned Count() const noexcept { return static_cast<unsigned>(FThreads.size()) + 1; }

  // Runs task(k) for every k below parts (at most Count()) and waits for all.
  // An exception of a part is thrown again here, after every part ended.
  void Run(unsigned parts, const std::function<void(unsigned)>& task) {
    {
      std::lock_guard lock(FMutex);
      FTask = &task;
      FParts = parts;
      FPending = parts > 1 ? parts - 1 : 0;
      FError = nullptr;
      ++FGeneration;
    }
    if (parts > 1) FWake.notify_all();
    std::exception_ptr own;
    try {
      task(0);
    } catch (...) {
      own = std::current_exception();
    }
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [this] { return FPending == 0; });
    FTask = nullptr;
    if (own) std::rethrow_exception(own);
    if (FError) std::rethrow_exception(FError);
  }

private:
  void Loop(unsigned k) {
    unsigned long seen = 0;
    for (;;) {
      const std::function<void(unsigned)>* task;
      {
        std::unique_lock lock(FMutex);
        FWake.wait(lock, [&] { return FStop || FGeneration != seen; });
        if (FStop) return;
        seen = FGeneration;
        if (k >= FParts) continue;
        task = FTask;
      }
      std::exception_ptr error;
      try {
        (*task)(k);
      } catch (...) {
        error = std::current_exception();
      }
      {
        std::lock_guard lock(FMutex);
        if (error && !FError) FError = error;
        if (--FPending == 0) FDone.notify_one();
      }
    }
  }

  std::vector<std::thread> FThreads;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  const std::function<void(unsigned)>* FTask = nullptr;
  unsigned FParts = 0, FPending = 0;
  unsigned long FGeneration = 0;
  std::exception_ptr FError;
  bool FStop = false;
};

} // namespace cli
