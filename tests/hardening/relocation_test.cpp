// The joiner runs from any address (it is built for a random base): mapped at another base than
// its own, the loader applies every one of its relocations. Wine maps a program that it starts
// at the base the program asks for (and refuses one whose range it cannot give), and maps a
// program file loaded as a library without relocating it; it relocates DLLs. So a copy of the
// joiner marked as a DLL is mapped into this process, with its base taken, its imports and
// entry point left alone.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "splitter/base/Text.h"
#include "tests/joiner/joiner_harness.h"

namespace {

using namespace joiner_test;

struct Headers {
  uintptr_t imageBase = 0;
  uint32_t sizeOfImage = 0;
  uint32_t relocationsRva = 0, relocationsSize = 0;
  bool relocationsStripped = false;
  const IMAGE_SECTION_HEADER* sections = nullptr;
  int sectionCount = 0;
};

Headers HeadersOf(const std::string& file) {
  Headers h;
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(file.data());
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(file.data() + dos->e_lfanew);
  h.imageBase = static_cast<uintptr_t>(nt->OptionalHeader.ImageBase);
  h.sizeOfImage = nt->OptionalHeader.SizeOfImage;
  h.relocationsStripped = (nt->FileHeader.Characteristics & IMAGE_FILE_RELOCS_STRIPPED) != 0;
  const IMAGE_DATA_DIRECTORY& r =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
  h.relocationsRva = r.VirtualAddress;
  h.relocationsSize = r.Size;
  h.sections = IMAGE_FIRST_SECTION(nt);
  h.sectionCount = nt->FileHeader.NumberOfSections;
  return h;
}

// The file's bytes at an address relative to the image (nullptr outside every section's data).
const char* FileBytesAt(const std::string& file, const Headers& h, uint32_t rva) {
  for (int i = 0; i < h.sectionCount; ++i) {
    const IMAGE_SECTION_HEADER& s = h.sections[i];
    if (rva >= s.VirtualAddress && rva - s.VirtualAddress < s.SizeOfRawData)
      return file.data() + s.PointerToRawData + (rva - s.VirtualAddress);
  }
  return nullptr;
}

// The real joiner (a copy marked as a DLL) mapped into this process with its own base taken:
// every address its relocations name holds the linked value moved by the distance between the
// two bases.
TEST(Relocation, TheJoinersRelocationsAreAppliedAtAnotherBase) {
  const std::string path = HostPath(ORVIK_EXE);
  const std::string file = ReadBytes(path);
  ASSERT_GT(file.size(), 512u);
  const Headers h = HeadersOf(file);
  if (h.relocationsStripped)
    GTEST_SKIP() << "the joiner is still linked at a fixed base, its relocations stripped (a "
                    "random base would take it past its size limit: joiner/CMakeLists.txt)";
  // Its base is taken here (this test program's own, or reserved now).
  MEMORY_BASIC_INFORMATION at = {};
  void* reserved = nullptr;
  if (VirtualQuery(reinterpret_cast<void*>(h.imageBase), &at, sizeof at) && at.State == MEM_FREE)
    reserved = VirtualAlloc(reinterpret_cast<void*>(h.imageBase), h.sizeOfImage, MEM_RESERVE,
                            PAGE_NOACCESS);
  TempFolder folder;
  std::string copy = file;
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(
      &copy[reinterpret_cast<const IMAGE_DOS_HEADER*>(copy.data())->e_lfanew]);
  nt->FileHeader.Characteristics |= IMAGE_FILE_DLL;
  WriteBytes(folder / "joiner.dll", copy);
  HMODULE module =
      LoadLibraryExW(Widen(folder / "joiner.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr) << "error " << GetLastError();
  const uintptr_t base = reinterpret_cast<uintptr_t>(module);
  EXPECT_NE(base, h.imageBase) << "loaded at its own base";
  const uintptr_t delta = base - h.imageBase;

  // 32-bit code addresses its data absolutely: hundreds of relocations. 64-bit code has none (and
  // Wine maps such an image anywhere: its flags are checked by pe_headers_test).
  int applied = 0, wrong = 0;
  const char* block = reinterpret_cast<const char*>(base) + h.relocationsRva;
  const char* end = block + h.relocationsSize;
  while (h.relocationsSize != 0 && block < end) {
    const auto* b = reinterpret_cast<const IMAGE_BASE_RELOCATION*>(block);
    ASSERT_GE(b->SizeOfBlock, sizeof(IMAGE_BASE_RELOCATION));
    const auto* entry = reinterpret_cast<const WORD*>(b + 1);
    for (size_t i = 0; i < (b->SizeOfBlock - sizeof *b) / sizeof(WORD); ++i) {
      const int type = entry[i] >> 12;
      const uint32_t rva = b->VirtualAddress + (entry[i] & 0xFFF);
      if (type == IMAGE_REL_BASED_ABSOLUTE) continue;  // padding
      const char* linked = FileBytesAt(file, h, rva);
      ASSERT_NE(linked, nullptr) << "relocation outside the file's sections";
      const char* loaded = reinterpret_cast<const char*>(base) + rva;
      if (type == IMAGE_REL_BASED_HIGHLOW) {
        uint32_t was, is;
        std::memcpy(&was, linked, 4), std::memcpy(&is, loaded, 4);
        wrong += is != static_cast<uint32_t>(was + delta);
      } else if (type == IMAGE_REL_BASED_DIR64) {
        uint64_t was, is;
        std::memcpy(&was, linked, 8), std::memcpy(&is, loaded, 8);
        wrong += is != was + delta;
      } else {
        ADD_FAILURE() << "relocation of type " << type;
      }
      ++applied;
    }
    block += b->SizeOfBlock;
  }
  if (sizeof(void*) == 4)
    EXPECT_GT(applied, 100) << "the 32-bit joiner addresses its data absolutely";
  else
    EXPECT_EQ(applied, 0) << "64-bit code addresses its data relative to itself";
  EXPECT_EQ(wrong, 0) << "of " << applied << " relocations";
  FreeLibrary(module);
  if (reserved) VirtualFree(reserved, 0, MEM_RELEASE);
}

}  // namespace
