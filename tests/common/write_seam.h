// The engine's writes in a test program: tests/common/write_seam.cpp, linked into it, defines
// engine::EngineWriteFile in place of the library's, passing every write to a function the test
// installs (one that fails as a full disk does, or that changes a file midway) or to WriteFile.
#pragma once

#include <windows.h>

namespace engine {

using WriteFileFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
// Installs fn for every later write of the engine; nullptr restores WriteFile. Set it only while
// no split job runs.
void SetWriteFileSeam(WriteFileFn fn);

}  // namespace engine
