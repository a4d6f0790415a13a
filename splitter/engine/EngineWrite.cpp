// The engine's one write call, alone in its object file: a test program that links its own
// EngineWriteFile never pulls this one from the library.
#include "splitter/engine/FileIO.h"

namespace engine {

BOOL EngineWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD done) {
  return ::WriteFile(file, data, size, done, nullptr);
}

}  // namespace engine
