// Sampling the curves of a plot, on the window's thread or on a worker of
// its own (one engine per thread), the newest request superseding the rest.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Sampler.h"
#include "frontend/Function.h"

namespace trace {

struct PlotRequest {
  std::vector<frontend::FunctionInput> inputs; // one per curve
  Range x;
  SamplingOptions options;
};

struct CurveResult {
  std::shared_ptr<const Samples> samples; // null when the function could not be prepared
  std::string error;                      // why not
  std::string variable;                   // the variable's name
};

struct PlotResult {
  std::uint64_t generation = 0;
  std::vector<CurveResult> curves; // in the order of the request's inputs
  bool cancelled = false;
  double seconds = 0;        // time taken
  std::size_t evaluated = 0; // points sampled, all curves
};

// Samples requests, keeping one prepared function per curve from one request
// to the next: an unchanged curve is not compiled again, and its engine's
// machine code, once made, serves again. Used from one thread at a time.
class CurveSampler {
public:
  PlotResult Run(const PlotRequest& request, const std::function<bool()>& cancelled = {});

private:
  frontend::Function& FunctionFor(const frontend::FunctionInput& input);
  std::vector<std::unique_ptr<frontend::Function>> FFunctions;
};

// A thread sampling the latest request posted; the result comes back as a
// signal in the worker object's thread, unless a newer generation was posted
// or superseded meanwhile, in which case it is dropped, and the work on it
// stops at its next batch.
class SamplingWorker : public QObject {
  Q_OBJECT

public:
  explicit SamplingWorker(QObject* parent = nullptr);
  ~SamplingWorker() override;

  void Post(std::uint64_t generation, PlotRequest request);
  // Drops whatever older than Generation is pending or running.
  void Supersede(std::uint64_t generation);

signals:
  void Finished(std::shared_ptr<const trace::PlotResult> result);

private:
  void Loop();

  std::mutex FMutex;
  std::condition_variable FWake;
  std::optional<std::pair<std::uint64_t, PlotRequest>> FPending;
  std::atomic<std::uint64_t> FLatest{0};
  bool FStop = false;
  std::thread FThread;
};

} // namespace trace
