// What the joiner would carry to rebuild lost parts from PAR2 volumes (common/par2_code.h): the
// tables' start-up, the constants of the intact and lost slices, a window of syndromes and the
// solver with row exchanges, called as the joiner would call them. Compiled, never run, by
// bench/recovery_code_size.sh beside recovery_size_probe.cpp (the Cauchy code's rebuild).
#include "par2_code.h"

static recovery::Code g_code;

extern "C" void Probe(const void* data, unsigned size, unsigned part, const unsigned* lostLogs,
                      unsigned lost, const unsigned* exponents, unsigned offered,
                      unsigned char** syndromes, unsigned char** out) {
  g_code.Init();
  par2::Solver solver;
  if (!solver.Plan(g_code, lostLogs, lost, exponents, offered)) return;
  unsigned log = 0;
  for (unsigned i = 0; i <= part; ++i) log = par2::NextLog(log);
  for (unsigned i = 0; i < solver.Count(); ++i) {
    recovery::u16 c = par2::Coefficient(g_code, log, exponents[solver.Row(i)]);
    g_code.MulAdd(&c, 1, data, size, syndromes + i);
  }
  solver.Solve(g_code, syndromes, size, out);
}
