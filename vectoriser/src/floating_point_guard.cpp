#include "vectoriser/floating_point_guard.h"

#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdio>

#if defined(__linux__)
#include <ucontext.h>
#endif

namespace pixtra::vectoriser {

namespace {

struct GuardState {
  RunFrontEnd* frontEnd = nullptr;
  std::fenv_t savedEnvironment;
  struct sigaction savedAction;
};

// The saved state of the one active guard; gActive is set only while a guard lives.
GuardState gState;
GuardState* gActive = nullptr;
volatile std::sig_atomic_t gCaughtSignals = 0;

bool IsFloatingPointCode(int code) {
  return code == FPE_FLTDIV || code == FPE_FLTOVF || code == FPE_FLTUND || code == FPE_FLTRES ||
         code == FPE_FLTINV || code == FPE_FLTSUB;
}

void OnFloatingPointSignal(int, siginfo_t* info, void* context) {
  bool handled = false;
#if defined(__linux__) && defined(__x86_64__)
  // Mask and clear in the interrupted context, so the faulting instruction runs again and
  // gives the masked default result instead of trapping forever.
  auto* uc = static_cast<ucontext_t*>(context);
  if (IsFloatingPointCode(info->si_code) && uc->uc_mcontext.fpregs != nullptr) {
    uc->uc_mcontext.fpregs->mxcsr = (uc->uc_mcontext.fpregs->mxcsr | 0x1f80u) & ~0x3fu;
    uc->uc_mcontext.fpregs->cwd |= 0x3f;
    uc->uc_mcontext.fpregs->swd &= static_cast<unsigned short>(~0x80ffu);
    handled = true;
  }
#else
  (void)info;
  (void)context;
#endif
  if (handled) {
    gCaughtSignals = gCaughtSignals + 1;
    return;
  }
  // Integer division and the like cannot be resumed: take the default action.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGFPE, &dfl, nullptr);
}

void SetControlWord() {
#if defined(__x86_64__) || defined(__i386__)
  // All six masks, 64-bit precision, round to nearest.
  const unsigned short controlWord = 0x133f;
  __asm__ volatile("fldcw %0" : : "m"(controlWord));
#endif
}

}  // namespace

FloatingPointGuard::FloatingPointGuard(RunFrontEnd& frontEnd) {
  GuardState* state = &gState;
  state->frontEnd = &frontEnd;
  std::feholdexcept(&state->savedEnvironment);  // saves, clears flags, masks everything
  SetControlWord();
  struct sigaction action {};
  action.sa_sigaction = OnFloatingPointSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, &state->savedAction);
  gCaughtSignals = 0;
  gActive = state;
}

FloatingPointGuard::~FloatingPointGuard() {
  GuardState* state = gActive;
  gActive = nullptr;
  if (state == nullptr) return;
  sigaction(SIGFPE, &state->savedAction, nullptr);
  std::fesetenv(&state->savedEnvironment);
  gCaughtSignals = 0;
}

void FloatingPointGuard::ReportCaughtSignals() {
  if (gActive == nullptr) return;
  while (gCaughtSignals > 0) {
    gCaughtSignals = gCaughtSignals - 1;
    std::feclearexcept(FE_ALL_EXCEPT);
    gActive->frontEnd->ShowMessage(kSignalCaughtText, kSignalCaughtCaption);
  }
}

double GuardedSqrt(double x) {
  if (!(x < 0)) return std::sqrt(x);
  if (gActive != nullptr) {
    char text[128];
    std::snprintf(text, sizeof text, "%d %s %lf %lf", kMathDomainError, "sqrt", x, 0.0);
    gActive->frontEnd->ShowMessage(text, kMathErrorCaption);
  }
  return std::sqrt(-x);
}

}  // namespace pixtra::vectoriser
