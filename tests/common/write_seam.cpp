/*
 * Forwards each engine write through one global pointer, which SetWriteFileSeam swaps.
 */
#include "tests/common/write_seam.h"

#include "splitter/engine/FileIO.h"

namespace engine {

namespace {
// Never null, so EngineWriteFile calls it unchecked.
WriteFileFn g_writeFile = ::WriteFile;
}  // namespace

void SetWriteFileSeam(WriteFileFn fn) { g_writeFile = fn ? fn : ::WriteFile; }

BOOL EngineWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD done) {
  return g_writeFile(file, data, size, done, nullptr);
}

}  // namespace engine
