// The step report: the step run, showing every step and the stack it leaves.
#include <polonaise/Polonaise_inverse.h>

#include "engine/EngineImpl.h"
#include "numeric/FpuEnvironment.h"
#include "numeric/FpuFlags.h"

namespace polonaise {

// The loop of the step run, with the flags read after every step: the first
// step that raises one is the step that the step run's replay finds. From
// there the run goes on unseen, as the step run does, until its end or an
// error, where RaiseFirstFault finds that step again and leaves the stack and
// the state exactly as it does for RunSteps. A handler that records an error
// with a fault pending throws the fault from SetError, as in the step run.
TPolonaise_inverse::TStepEnd TPolonaise_inverse::RunEachStep(const TStepVisitor& Visit) {
  using TKind = TStepEnd::TKind;
  TStepEnd end;
  if (FError || !FRunnable) return end;
  const fpu::Modes modes(true);
  const fpu::KeptFlags kept;
  const int n = static_cast<int>(FOpcodes.size());
  FPC = FTop = FOperandPos = -1;
  const TEngineImpl::TRunning running(*this);
  while (FPC < n - 1) {
    const int step = ++FPC;
    try {
      (this->*TEngineImpl::HandlerOf(*this, FOpcodes[static_cast<std::size_t>(step)]))();
      if (fpu::Pending()) {
        while (FPC < n - 1) {
          ++FPC;
          (this->*TEngineImpl::HandlerOf(*this, FOpcodes[static_cast<std::size_t>(FPC)]))();
        }
        TEngineImpl::RaiseFirstFault(*this, n - 1, fpu::Pending());
      }
    } catch (const FloatingPointFault& fault) {
      end.Kind = TKind::Fault;
      end.Step = FPC;
      end.Fault = fault.kind();
      return end;
    }
    end.Step = step;
    if (FError) {
      end.Kind = TKind::Error;
      return end;
    }
    const TStepView view{step, FOpcodes[static_cast<std::size_t>(step)], FTop + 1,
                         std::span<const TExtended>(FStack.data(), static_cast<std::size_t>(FTop + 1))};
    const bool goOn = Visit(view);
    fpu::ClearStale(); // the visitor's own arithmetic is no fault of the run
    if (!goOn && step < n - 1) {
      end.Kind = TKind::Stopped;
      return end;
    }
  }
  end.Kind = TKind::Finished;
  end.Result = FStack[0];
  return end;
}

} // namespace polonaise
