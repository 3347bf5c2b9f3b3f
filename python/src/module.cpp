// polonaise._polonaise: the engine over NumPy arrays. The Python package
// (polonaise/__init__.py) turns its arguments into broadcast arrays of native
// dtypes and Latin-1 bytes; this module compiles, runs the rows on as many
// threads as asked (one engine each, the GIL released) and reports the first
// failing row, or the code of every row.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <polonaise/FloatingPointFault.h>
#include <polonaise/Latin1.h>
#include <polonaise/NumberText.h>
#include <polonaise/Polonaise_inverse.h>
#include <polonaise/StringListUtil.h>

#include "frontend/Diagnostics.h"
#include "frontend/Numbers.h"
#include "frontend/Tabulation.h"

namespace py = pybind11;
using polonaise::FloatingPointFault;
using polonaise::TPolonaise_inverse;

namespace {

// Codes of the processor faults, after the engine's own 1 to 29.
constexpr int kFaultCodeBase = 101; // + Kind: 101 overflow, 102 invalid operation, 103 division by zero

int FaultCode(FloatingPointFault::Kind kind) { return kFaultCodeBase + static_cast<int>(kind); }

// Latin-1 bytes to a Python str (every byte is the code point of the same value).
py::str Latin1(const std::string& text) {
  PyObject* s = PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
  if (!s) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  polonaise::TokenReader reader(text);
  std::string_view token;
  while (reader.Next(token)) tokens.emplace_back(token);
  return tokens;
}

// A compile error, turned into polonaise.CompileError by the translator below.
struct CompileFailure {
  frontend::Diagnostic diagnostic; // its code (101 to 103 for a fault), texts and token
};

// The diagnostic of a code: the engine's for 1 to 29, a processor fault's for 101 to 103.
frontend::Diagnostic OfCode(int code, frontend::Place place = {}) {
  if (code >= kFaultCodeBase && code < kFaultCodeBase + 3)
    return frontend::Diagnostic::Fault(static_cast<FloatingPointFault::Kind>(code - kFaultCodeBase), std::move(place));
  return frontend::Diagnostic::Error(code, std::move(place));
}

int CodeOf(const frontend::Diagnostic& d) { return d.FaultKind() ? FaultCode(*d.FaultKind()) : d.Code(); }

// An expression compiled once, with a pool of compiled engines: each running
// thread takes one and gives it back, so that no engine is shared and none is
// compiled twice for the same thread count.
class Program {
public:
  Program(std::string text, std::string names, bool extended)
      : FText(std::move(text)), FNames(std::move(names)),
        FLanguage(extended ? TPolonaise_inverse::TLanguage::Extended : TPolonaise_inverse::TLanguage::Standard) {
    auto engine = std::make_unique<TPolonaise_inverse>();
    engine->FRaiseLevel = 0;
    engine->SetLanguage(FLanguage);
    const frontend::TokenTexts tokens(polonaise::Latin1ToUtf8(FText));
    bool ok;
    try {
      ok = engine->Compile(FText, FNames);
    } catch (const FloatingPointFault& fault) {
      throw CompileFailure{frontend::Diagnostic::CompileFault(*engine, fault.kind(), tokens)};
    }
    if (!ok) throw CompileFailure{frontend::Diagnostic::Recorded(*engine, tokens)};
    FSlots = engine->BindValues().size();
    FIdle.push_back(std::move(engine));
  }

  std::size_t Slots() const { return FSlots; }
  const std::string& Text() const { return FText; }
  const std::string& Names() const { return FNames; }

  std::unique_ptr<TPolonaise_inverse> Acquire() {
    {
      const std::lock_guard lock(FMutex);
      if (!FIdle.empty()) {
        auto engine = std::move(FIdle.back());
        FIdle.pop_back();
        return engine;
      }
    }
    auto engine = std::make_unique<TPolonaise_inverse>();
    engine->FRaiseLevel = 0;
    engine->SetLanguage(FLanguage);
    engine->Compile(FText, FNames); // compiled once already: cannot fail
    return engine;
  }

  void Release(std::unique_ptr<TPolonaise_inverse> engine) {
    const std::lock_guard lock(FMutex);
    FIdle.push_back(std::move(engine));
  }

private:
  std::string FText, FNames;
  TPolonaise_inverse::TLanguage FLanguage;
  std::size_t FSlots = 0;
  std::mutex FMutex;
  std::vector<std::unique_ptr<TPolonaise_inverse>> FIdle;
};

// The element types read directly; the package converts any other real dtype.
enum class Kind { F32, F64, F80, I8, I16, I32, I64, U8, U16, U32, U64, Bool };

Kind KindOf(const py::dtype& dtype) {
  const char k = dtype.kind();
  const auto size = dtype.itemsize();
  if (k == 'f' && size == 4) return Kind::F32;
  if (k == 'f' && size == 8) return Kind::F64;
  if (k == 'f' && size == sizeof(long double)) return Kind::F80;
  if (k == 'b') return Kind::Bool;
  if (k == 'i' || k == 'u') {
    static constexpr Kind signedKinds[] = {Kind::I8, Kind::I16, Kind::I32, Kind::I64};
    static constexpr Kind unsignedKinds[] = {Kind::U8, Kind::U16, Kind::U32, Kind::U64};
    const int log = size == 1 ? 0 : size == 2 ? 1 : size == 4 ? 2 : size == 8 ? 3 : -1;
    if (log >= 0) return k == 'i' ? signedKinds[log] : unsignedKinds[log];
  }
  throw py::type_error("unsupported dtype " + py::repr(dtype).cast<std::string>());
}

template <typename T>
long double Read(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return static_cast<long double>(v);
}

long double Load(Kind kind, const char* p) {
  switch (kind) {
  case Kind::F32:
    return Read<float>(p);
  case Kind::F64:
    return Read<double>(p);
  case Kind::F80:
    return Read<long double>(p);
  case Kind::I8:
    return Read<std::int8_t>(p);
  case Kind::I16:
    return Read<std::int16_t>(p);
  case Kind::I32:
    return Read<std::int32_t>(p);
  case Kind::I64:
    return Read<std::int64_t>(p);
  case Kind::U8:
    return Read<std::uint8_t>(p);
  case Kind::U16:
    return Read<std::uint16_t>(p);
  case Kind::U32:
    return Read<std::uint32_t>(p);
  case Kind::U64:
    return Read<std::uint64_t>(p);
  case Kind::Bool:
    return *p != 0 ? 1.0L : 0.0L;
  }
  return 0.0L;
}

// One input: its elements in the common (broadcast) shape, with its strides.
// The values of the variables come first, one input each; then the int32
// codes of the values read wrong (a text beyond the range: its fault's code).
struct Input {
  const char* base;
  Kind kind;
  bool real; // may hold a NaN or an infinity
  std::vector<py::ssize_t> strides;
  int faults = -1; // a variable's: the index of its codes among the inputs, or -1
};

enum Mode { Raise = 0, Nan = 1, Codes = 2 };

struct Failure {
  std::int64_t row = -1;
  int code = 0;
  int position = -1; // token index, or -1
  int variable = -1; // the variable whose value is at fault, or -1
};

// Walks the rows [begin, end) of the common shape in C order, keeping one
// element pointer per input.
class Rows {
public:
  Rows(const std::vector<py::ssize_t>& shape, const std::vector<Input>& inputs, std::int64_t begin)
      : FShape(shape), FInputs(inputs), FIndex(shape.size()), FPointers(inputs.size()) {
    std::int64_t rest = begin;
    for (std::size_t d = shape.size(); d-- > 0;) {
      FIndex[d] = shape[d] ? rest % shape[d] : 0;
      rest = shape[d] ? rest / shape[d] : 0;
    }
    for (std::size_t j = 0; j < inputs.size(); ++j) {
      const char* p = inputs[j].base;
      for (std::size_t d = 0; d < shape.size(); ++d) p += FIndex[d] * inputs[j].strides[d];
      FPointers[j] = p;
    }
  }

  const char* operator[](std::size_t j) const { return FPointers[j]; }

  void Next() {
    for (std::size_t d = FShape.size(); d-- > 0;) {
      for (std::size_t j = 0; j < FPointers.size(); ++j) FPointers[j] += FInputs[j].strides[d];
      if (++FIndex[d] < FShape[d]) return;
      for (std::size_t j = 0; j < FPointers.size(); ++j) FPointers[j] -= FShape[d] * FInputs[j].strides[d];
      FIndex[d] = 0;
    }
  }

private:
  const std::vector<py::ssize_t>& FShape;
  const std::vector<Input>& FInputs;
  std::vector<py::ssize_t> FIndex;
  std::vector<const char*> FPointers;
};

// Ctrl-C while the rows run without the GIL. Python runs signal handlers in
// the main thread only: when evaluate was called there, that thread looks for
// pending signals between its batches (and while it waits for the other
// threads), every 50 ms at most (taking the GIL may wait for another Python
// thread to give it up). When a handler raises (KeyboardInterrupt), every
// thread stops at its next batch and evaluate raises that exception.
class Interrupt {
public:
  explicit Interrupt(bool polls) : FPolls(polls) {}

  bool Stopped() const { return FStopped.load(std::memory_order_relaxed); }

  // Called by the calling thread only, without the GIL: true once stopped.
  bool Poll() {
    if (!FPolls) return Stopped();
    const auto now = std::chrono::steady_clock::now();
    if (now < FNext) return Stopped();
    FNext = now + kInterval;
    const PyGILState_STATE gil = PyGILState_Ensure();
    const bool raised = PyErr_CheckSignals() != 0; // the exception stays set on this thread
    PyGILState_Release(gil);
    if (raised) FStopped.store(true);
    return Stopped();
  }

private:
  static constexpr std::chrono::milliseconds kInterval{50};
  const bool FPolls;
  std::atomic<bool> FStopped{false};
  std::chrono::steady_clock::time_point FNext = std::chrono::steady_clock::now() + kInterval;
};

// Runs the rows [begin, end) on one engine, gathered a few hundred at a time
// into rows of extended values that the engine runs in one call, each result
// going straight to out. In Raise mode it stops at its first failure, or as
// soon as a failure is known before its current rows. It stops between
// batches once interrupted; the calling thread (polls) looks for signals there.
Failure RunRows(TPolonaise_inverse& engine, const std::vector<py::ssize_t>& shape, const std::vector<Input>& inputs,
                std::size_t width, std::int64_t begin, std::int64_t end, long double* out, std::int32_t* codes,
                Mode mode, std::atomic<std::int64_t>& firstFailure, Interrupt& interrupt, bool polls) {
  constexpr long double nan = std::numeric_limits<long double>::quiet_NaN();
  constexpr std::int64_t kGathered = 256;
  std::vector<long double> gathered(static_cast<std::size_t>(kGathered) * width);
  Rows rows(shape, inputs, begin);
  Failure failure;
  // A failed row: NaN, its code, the first failure kept; true to stop.
  const auto fail = [&](std::int64_t r, int code, int position, int variable) {
    out[r] = nan;
    if (codes) codes[r] = code;
    if (failure.row < 0) failure = {r, code, position, variable};
    if (mode != Raise) return false;
    std::int64_t known = firstFailure.load();
    while (r < known && !firstFailure.compare_exchange_weak(known, r)) {
    }
    return true;
  };
  for (std::int64_t r = begin; r < end;) {
    if (mode == Raise && firstFailure.load(std::memory_order_relaxed) < r) break;
    if (polls ? interrupt.Poll() : interrupt.Stopped()) break;
    // The rows up to the next one with a value the engine cannot hold: a NaN
    // or an infinity cannot be read as a value, like an unreadable value text
    // (code 5); a text beyond the range fails with its fault.
    std::int64_t n = 0;
    int unreadable = -1, unreadableCode = 0;
    for (; n < kGathered && r + n < end; ++n, rows.Next()) {
      long double* row = gathered.data() + static_cast<std::size_t>(n) * width;
      for (std::size_t j = 0; j < width && unreadable < 0; ++j) {
        std::int32_t fault = 0;
        if (inputs[j].faults >= 0) std::memcpy(&fault, rows[static_cast<std::size_t>(inputs[j].faults)], sizeof fault);
        row[j] = Load(inputs[j].kind, rows[j]);
        if (fault != 0 || (inputs[j].real && !std::isfinite(row[j]))) {
          unreadable = static_cast<int>(j);
          unreadableCode = fault != 0 ? fault : 5;
        }
      }
      if (unreadable >= 0) break;
    }
    if (codes) std::fill(codes + r, codes + r + n, 0);
    bool stop = false;
    frontend::RunRows(engine, width, std::span<const long double>(gathered.data(), static_cast<std::size_t>(n) * width),
                      std::span<long double>(out + r, static_cast<std::size_t>(n)),
                      [&](std::size_t i, const frontend::RowFailure& f) {
                        int code = 0, position = -1;
                        if (f.fault) {
                          code = FaultCode(f.kind);
                          if (f.step >= 0 && f.step < static_cast<int>(engine.Opcodes().size())) position = f.step;
                        } else {
                          code = engine.ErrorCode();
                          if (engine.ErrorPlace() == TPolonaise_inverse::TErrorPlace::Token)
                            position = engine.ErrorIndex();
                        }
                        stop = fail(r + static_cast<std::int64_t>(i), code, position, -1);
                        return !stop;
                      });
    if (stop) return failure;
    r += n;
    if (unreadable >= 0) {
      if (fail(r, unreadableCode, -1, unreadable)) return failure;
      ++r;
      rows.Next();
    }
  }
  return failure;
}

// Evaluates every row of the broadcast inputs into out (and codes). faults:
// None, or per array None or the int32 codes of its values read wrong (0 for
// a value read). Returns None, or (row, code, position, variable) for the
// first failing row. mainThread: called from Python's main thread, where
// Ctrl-C stops it (see Interrupt).
py::object Evaluate(Program& program, const py::list& arrays, py::object faultsArg, py::array_t<long double> out,
                    py::object codesArg, int modeArg, int threads, bool mainThread) {
  const Mode mode = static_cast<Mode>(modeArg);
  if (arrays.size() != program.Slots())
    throw py::value_error("expected " + std::to_string(program.Slots()) + " arrays, got " +
                          std::to_string(arrays.size()));
  py::list faults;
  if (faultsArg.is_none())
    for (std::size_t j = 0; j < arrays.size(); ++j) faults.append(py::none());
  else
    faults = faultsArg.cast<py::list>();
  if (faults.size() != arrays.size()) throw py::value_error("faults must have one entry per array");
  std::vector<py::ssize_t> shape;
  std::vector<Input> inputs;
  std::vector<py::array> keep;
  const auto add = [&](const py::handle& item, bool first) {
    if (!py::isinstance<py::array>(item)) throw py::type_error("arrays must be NumPy arrays");
    py::array a = py::reinterpret_borrow<py::array>(item);
    if (first) shape.assign(a.shape(), a.shape() + a.ndim());
    if (static_cast<std::size_t>(a.ndim()) != shape.size() || !std::equal(shape.begin(), shape.end(), a.shape()))
      throw py::value_error("arrays must share one shape");
    if (!a.dtype().attr("isnative").cast<bool>()) throw py::value_error("arrays must be in native byte order");
    const Kind kind = KindOf(a.dtype());
    inputs.push_back({static_cast<const char*>(a.data()), kind,
                      kind == Kind::F32 || kind == Kind::F64 || kind == Kind::F80,
                      std::vector<py::ssize_t>(a.strides(), a.strides() + a.ndim())});
    keep.push_back(a);
    return kind;
  };
  for (std::size_t j = 0; j < arrays.size(); ++j) add(arrays[j], j == 0);
  const std::size_t width = inputs.size();
  for (std::size_t j = 0; j < width; ++j) {
    if (faults[j].is_none()) continue;
    if (add(faults[j], false) != Kind::I32) throw py::type_error("faults must be int32 arrays");
    inputs[j].faults = static_cast<int>(inputs.size() - 1);
  }
  std::int64_t n = 1;
  for (const auto s : shape) n *= s;
  if (out.ndim() != 1 || out.shape(0) != n || !(out.flags() & py::array::c_style))
    throw py::value_error("out must be a contiguous array of one value per row");
  long double* outData = out.mutable_data();
  std::int32_t* codes = nullptr;
  py::array_t<std::int32_t> codesArray;
  if (!codesArg.is_none()) {
    codesArray = codesArg.cast<py::array_t<std::int32_t>>();
    if (codesArray.ndim() != 1 || codesArray.shape(0) != n || !(codesArray.flags() & py::array::c_style))
      throw py::value_error("codes must be a contiguous int32 array of one code per row");
    codes = codesArray.mutable_data();
  }

  // Rows per thread below which another thread costs more than it saves.
  constexpr std::int64_t kMinRowsPerThread = 8192;
  const std::int64_t parts = std::clamp<std::int64_t>(std::min<std::int64_t>(threads, n / kMinRowsPerThread), 1, 256);
  std::vector<Failure> failures(static_cast<std::size_t>(parts));
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(parts));
  std::atomic<std::int64_t> firstFailure{std::numeric_limits<std::int64_t>::max()};
  Interrupt interrupt(mainThread);
  {
    py::gil_scoped_release release;
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    std::int64_t done = 0;
    auto work = [&](std::int64_t part, bool polls) {
      try {
        const std::int64_t begin = n * part / parts, end = n * (part + 1) / parts;
        auto engine = program.Acquire();
        failures[part] =
            RunRows(*engine, shape, inputs, width, begin, end, outData, codes, mode, firstFailure, interrupt, polls);
        program.Release(std::move(engine));
      } catch (...) {
        errors[part] = std::current_exception();
      }
      const std::lock_guard lock(doneMutex);
      ++done;
      doneChanged.notify_all();
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(parts - 1));
    for (std::int64_t p = 1; p < parts; ++p) {
      try {
        pool.emplace_back(work, p, false);
      } catch (const std::system_error&) { // no thread to be had: this one does the part
        work(p, true);
      }
    }
    work(0, true);
    // The other threads' parts: signals are still looked for meanwhile.
    for (std::unique_lock lock(doneMutex); done < parts;) {
      doneChanged.wait_for(lock, std::chrono::milliseconds(50));
      lock.unlock();
      interrupt.Poll();
      lock.lock();
    }
    for (auto& t : pool) t.join();
  }
  if (interrupt.Stopped()) throw py::error_already_set(); // KeyboardInterrupt, or what a handler raised
  for (const auto& e : errors)
    if (e) std::rethrow_exception(e);
  for (const Failure& f : failures) // parts in row order: the first found is the first row
    if (f.row >= 0) return py::make_tuple(f.row, f.code, f.position, f.variable);
  return py::none();
}

long double ScalarOf(const py::array_t<long double>& value) {
  if (value.size() != 1) throw py::value_error("one value expected");
  return *value.data();
}

} // namespace

PYBIND11_MODULE(_polonaise, m) {
  m.doc() = "The Polonaise engine over NumPy arrays (used through the polonaise package).";
  m.attr("VERSION") = POLONAISE_VERSION;

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const CompileFailure& f) {
      const frontend::Diagnostic& d = f.diagnostic;
      py::object cls = py::module_::import("polonaise._errors").attr("CompileError");
      const bool at = d.Where().Kind == frontend::PlaceKind::Token;
      py::object error = cls(CodeOf(d), d.Message(), d.Type(), at ? py::object(py::int_(d.Where().Index)) : py::none(),
                             at ? py::object(py::str(d.Where().Text)) : py::none());
      PyErr_SetObject(cls.ptr(), error.ptr());
    } catch (const FloatingPointFault& f) {
      PyErr_SetString(PyExc_OverflowError, frontend::Diagnostic::Fault(f.kind()).Text().c_str());
    }
  });

  py::class_<Program>(m, "Program")
      .def(py::init([](py::bytes text, py::bytes names, bool extended) {
             return std::make_unique<Program>(std::string(text), std::string(names), extended);
           }),
           py::arg("text"), py::arg("names"), py::arg("extended") = false)
      .def_property_readonly("slots", &Program::Slots)
      .def_property_readonly("names", [](const Program& p) {
        py::list names;
        for (const auto& name : Tokens(p.Names())) names.append(Latin1(name));
        return py::tuple(names);
      });

  m.def("evaluate", &Evaluate, py::arg("program"), py::arg("arrays"), py::arg("faults"), py::arg("out"),
        py::arg("codes"), py::arg("mode"), py::arg("threads"), py::arg("main_thread"));

  m.def("tokens", [](py::bytes text) {
    py::list tokens;
    for (const auto& t : Tokens(std::string(text))) tokens.append(Latin1(t));
    return py::tuple(tokens);
  });

  m.def("error_texts", [](int code) {
    const frontend::Diagnostic d = OfCode(code);
    return py::make_tuple(d.Message(), d.Type());
  });

  // The whole text of an error: at token position (with its text), at the
  // expression's end, for the value of a variable, or for a value text.
  m.def(
      "describe",
      [](int code, std::optional<int> position, std::optional<std::string> token, std::optional<std::string> variable,
         bool atEnd, std::optional<std::string> value) {
        frontend::Place place;
        if (variable)
          place = {frontend::PlaceKind::Variable, -1, *variable};
        else if (value)
          place = frontend::Place::Value(0, *value);
        else if (position)
          place = frontend::Place::Token(*position, token.value_or(""));
        else if (atEnd)
          place.Kind = frontend::PlaceKind::ExpressionEnd;
        return OfCode(code, std::move(place)).Text();
      },
      py::arg("code"), py::arg("position"), py::arg("token"), py::arg("variable"), py::arg("at_end"),
      py::arg("value") = py::none());

  // The encoding error of a text (UTF-8, surrogates passed) that Latin-1
  // cannot hold, its place a token, a name or a value.
  // A NUL byte, where the engine would stop reading the text, comes first;
  // then a character beyond Latin-1.
  m.def("encoding_error", [](py::bytes utf8, const std::string& kind) {
    const frontend::PlaceKind place = kind == "name"    ? frontend::PlaceKind::Name
                                      : kind == "value" ? frontend::PlaceKind::Value
                                                        : frontend::PlaceKind::Token;
    const std::string text(utf8);
    std::string latin1;
    auto error = frontend::FindNul(text, place);
    if (!error) error = frontend::ToLatin1(text, place, latin1);
    return error ? py::object(py::str(error->Text())) : py::object(py::none());
  });

  // digits 0: the engine's text; 1 to 21 significant digits, correctly rounded.
  m.def(
      "format",
      [](const py::array_t<long double>& value, int digits) {
        if (digits < 0 || digits > 21) throw py::value_error("digits must be 1 to 21");
        return frontend::NumberText(ScalarOf(value), false, digits);
      },
      py::arg("value"), py::arg("digits") = 0);

  // Reads a number text: (status, the value in a one-element array), status 0
  // for a value, the 1-based position of the first rejected character, or
  // minus the code of the fault beyond the range (the value then 0).
  m.def("parse", [](py::bytes text) {
    long double value = 0;
    int status;
    try {
      status = frontend::ReadNumber(std::string(text), false, value);
    } catch (const FloatingPointFault& fault) {
      status = -FaultCode(fault.kind());
      value = 0;
    }
    py::array_t<long double> result(1);
    *result.mutable_data() = value;
    return py::make_tuple(status, result);
  });

  m.attr("FAULT_OVERFLOW") = FaultCode(FloatingPointFault::Kind::Overflow);
  m.attr("FAULT_INVALID_OPERATION") = FaultCode(FloatingPointFault::Kind::InvalidOperation);
  m.attr("FAULT_DIVISION_BY_ZERO") = FaultCode(FloatingPointFault::Kind::DivisionByZero);
}
