/*
 * Samples the curves of a plot, directly through CurveSampler or on a background thread through
 * SamplingWorker. The worker holds at most one waiting request: Post replaces it and wakes Loop,
 * which runs it with its own sampler and queues the result to the worker object's thread. FLatest
 * holds the generation wanted now, and a run with another number is cancelled or its result
 * dropped.
 */
#include "CurveSampling.h"

#include <chrono>

namespace trace {

// Reuses the function prepared for an equal input, so a change of range alone prepares nothing
// again. When 8 are held, a new input evicts the one created first, however recently used; the
// reference returned is good only until its function is evicted.
frontend::Function& CurveSampler::FunctionFor(const frontend::FunctionInput& input) {
  for (auto& f : FFunctions)
    if (f->Input() == input) return *f;
  // A few more than a plot shows (the current curve and five pinned ones).
  if (FFunctions.size() >= 8) FFunctions.erase(FFunctions.begin());
  FFunctions.push_back(std::make_unique<frontend::Function>());
  FFunctions.back()->Prepare(input);
  return *FFunctions.back();
}

PlotResult CurveSampler::Run(const PlotRequest& request, const std::function<bool()>& cancelled) {
  const auto start = std::chrono::steady_clock::now();
  PlotResult result;
  for (const frontend::FunctionInput& input : request.inputs) {
    frontend::Function& f = FunctionFor(input);
    CurveResult curve;
    curve.variable = f.VariableName();
    // An input that fails to prepare yields a curve with its error and no samples, and the others
    // are still drawn.
    if (!f.Ready()) {
      curve.error = f.Error();
    } else {
      auto samples = std::make_shared<Samples>(Sample(f, request.x.lo, request.x.hi, request.options, cancelled));
      result.evaluated += samples->Size();
      result.cancelled |= samples->cancelled;
      curve.samples = std::move(samples);
    }
    result.curves.push_back(std::move(curve));
    // The curve cut short is already in the list and later inputs have none, so a cancelled result
    // may hold fewer curves than the request.
    if (result.cancelled) break;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

SamplingWorker::SamplingWorker(QObject* parent) : QObject(parent) {}

SamplingWorker::~SamplingWorker() {
  {
    std::lock_guard lock(FMutex);
    FStop = true;
    FLatest = ~std::uint64_t{0}; // the running request stops at its next batch
  }
  FWake.notify_all();
  // The thread uses this object's members, so it must end before they are destroyed; without any
  // Post there is no thread to join.
  if (FThread.joinable()) FThread.join();
}

void SamplingWorker::Post(std::uint64_t generation, PlotRequest request) {
  {
    std::lock_guard lock(FMutex);
    FLatest = generation;
    // Replaces a request still waiting: if 4 then 5 are posted while 3 runs, 3 is cancelled and 4,
    // if not yet taken, never runs.
    FPending.emplace(generation, std::move(request));
    if (!FThread.joinable()) FThread = std::thread([this] { Loop(); });
  }
  FWake.notify_all();
}

void SamplingWorker::Supersede(std::uint64_t generation) {
  std::lock_guard lock(FMutex);
  FLatest = generation;
  FPending.reset();
}

void SamplingWorker::Loop() {
  CurveSampler sampler; // this thread's engines
  for (;;) {
    std::pair<std::uint64_t, PlotRequest> job;
    {
      std::unique_lock lock(FMutex);
      FWake.wait(lock, [this] { return FStop || FPending.has_value(); });
      if (FStop) return;
      job = std::move(*FPending);
      // Moving out leaves the optional engaged; without the reset the loop would take an emptied
      // job again.
      FPending.reset();
    }
    const std::uint64_t generation = job.first;
    // Runs without the lock, so Post and Supersede do not wait for the sampling.
    auto result = std::make_shared<PlotResult>(
        sampler.Run(job.second, [this, generation] { return FLatest.load(std::memory_order_relaxed) != generation; }));
    result->generation = generation;
    // The number may have changed after the last cancellation check, so a complete result can be
    // stale too.
    if (result->cancelled || FLatest.load() != generation) continue;
    // Delivered in this object's thread; dropped there too if superseded
    // meanwhile, or with this object if it is gone.
    QMetaObject::invokeMethod(
        this,
        [this, result] {
          if (result->generation == FLatest.load()) emit Finished(result);
        },
        Qt::QueuedConnection);
  }
}

} // namespace trace
