// What the joiner would carry to rebuild lost parts: the tables' start-up, a layout, a window of
// syndromes and the solver, called as the joiner would call them. Compiled, never run, by
// bench/recovery_code_size.sh to measure the code's size with the joiner's flags.
#include "recovery_code.h"

static recovery::Code g_code;

extern "C" void Probe(const void* data, unsigned size, unsigned long long offset, unsigned part,
                      const unsigned* lost, const unsigned* rows, unsigned count,
                      unsigned char** syndromes, unsigned char** out) {
  g_code.Init();
  recovery::Layout layout;
  layout.Set(part + 10, 1u << 20, 1000);
  recovery::RecoveryWindow window;
  window.Set(offset, size, rows, count, syndromes);
  window.AddPart(g_code, layout, part, offset, data, size);
  window.AddRecovery(g_code, rows[0], offset, data, size);
  recovery::Solver solver;
  if (solver.Plan(g_code, lost, rows, count)) solver.Solve(g_code, syndromes, size, out);
}
