// Rows of blank- or tab-separated values, one output line each: the results
// of the expressions separated by tabs, or the row's error.
#pragma once

#include <memory>
#include <vector>

#include "Evaluator.h"
#include "Stream.h"

namespace cli {

class PlainMode : public Mode {
public:
  PlainMode(const Job& job, unsigned threads);
  std::size_t Ready(const char* data, std::size_t size, bool eof) override;
  std::size_t Split(const char* data, std::size_t size, std::size_t start, std::size_t target) override;
  void Process(unsigned k, std::string_view text, PartResult& result) override;
  std::string LongRow(std::size_t bytes) override;
  std::size_t RowEnd(const char* data, std::size_t size) override;

private:
  // What a thread works with, on cache lines of its own; its engines are
  // made by the thread itself, in its own memory.
  struct alignas(64) Thread {
    std::unique_ptr<Evaluator> evaluator;
    std::string cell, error;
  };
  const Job& FJob;
  std::vector<Thread> FThreads;
};

} // namespace cli
