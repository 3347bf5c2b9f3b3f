// A fixed set of threads that evaluate the parts of blocks while the caller
// goes on reading and writing. The caller queues a block's parts before it
// waits for the block before it, so the threads go from one block to the next
// without waiting for the caller; each thread takes the next part not yet
// taken, so a thread that the caller's own work slows down takes fewer.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace cli {

class Workers {
public:
  // No thread at all for one: the caller does everything itself. The
  // threads never take SIGINT: it goes to the caller, whose wait for input
  // it ends.
  explicit Workers(unsigned count) {
    if (count <= 1) return;
    sigset_t interrupt, before;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &before);
    for (unsigned k = 0; k < count; ++k) FThreads.emplace_back([this, k] { Loop(k); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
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

  // Queues task(thread, part) for every part below parts, after the parts
  // queued before.
  void Start(unsigned parts, std::function<void(unsigned, unsigned)> task) {
    {
      std::lock_guard lock(FMutex);
      FBatches.push_back({std::move(task), parts, 0, parts, nullptr});
    }
    FWake.notify_all();
  }

  // Waits for the parts of the oldest batch not yet waited for; an exception
  // of one of them is thrown here.
  void Wait() {
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [&] { return FBatches.front().pending == 0; });
    const std::exception_ptr error = FBatches.front().error;
    FBatches.pop_front();
    if (error) std::rethrow_exception(error);
  }

  // Waits for every batch queued, forgetting their errors: nothing the
  // threads read may go away before.
  void WaitAll() noexcept {
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [&] {
      for (const Batch& b : FBatches)
        if (b.pending != 0) return false;
      return true;
    });
    FBatches.clear();
  }

private:
  struct Batch {
    std::function<void(unsigned, unsigned)> task;
    unsigned parts, next, pending;
    std::exception_ptr error;
  };

  Batch* NextPart(unsigned& part) {
    for (Batch& b : FBatches)
      if (b.next < b.parts) {
        part = b.next++;
        return &b;
      }
    return nullptr;
  }

  void Loop(unsigned k) {
    std::unique_lock lock(FMutex);
    for (;;) {
      Batch* batch;
      unsigned part = 0;
      FWake.wait(lock, [&] { return FStop || (batch = NextPart(part)) != nullptr; });
      if (FStop) return;
      // (a batch stays in place until its parts have ended)
      lock.unlock();
      std::exception_ptr error;
      try {
        batch->task(k, part);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error && !batch->error) {
        batch->error = error;
        batch->pending -= batch->parts - batch->next; // the parts not taken are dropped
        batch->next = batch->parts;
      }
      if (--batch->pending == 0) FDone.notify_all();
    }
  }

  std::vector<std::thread> FThreads;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  std::deque<Batch> FBatches; // queued and not yet waited for, oldest first
  bool FStop = false;
};

} // namespace cli
