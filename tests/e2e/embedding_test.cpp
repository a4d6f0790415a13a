// Velkan.exe carries the joiner of the same build, byte for byte, as RCDATA "SPLITJOINER", and
// a manifest that declares what the program handles.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/joiner/joiner_harness.h"

namespace {

using joiner_test::HostPath;
using joiner_test::ReadBytes;

TEST(Embedding, VelkanCarriesTheJoinerOfItsBuild) {
  std::string velkan = HostPath(VELKAN_EXE);
  HMODULE module = LoadLibraryExA(velkan.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << "cannot load " << velkan;
  HRSRC found = FindResourceA(module, "SPLITJOINER", MAKEINTRESOURCEA(10));  // RT_RCDATA
  std::string carried;
  if (found != nullptr) {
    HGLOBAL loaded = LoadResource(module, found);
    const char* data = loaded != nullptr ? (const char*)LockResource(loaded) : nullptr;
    if (data != nullptr) carried.assign(data, SizeofResource(module, found));
  }
  FreeLibrary(module);
  ASSERT_NE(found, nullptr) << "Velkan.exe has no RCDATA \"SPLITJOINER\"";

  std::string joiner = ReadBytes(HostPath(ORVIK_EXE));
  EXPECT_GT(joiner.size(), 1024u);
  EXPECT_EQ(carried.size(), joiner.size());
  EXPECT_TRUE(carried == joiner) << "the carried joiner differs from the built Orvik.exe";
}

// The program's manifest (RT_MANIFEST 1) as text.
std::string ManifestOf(const std::string& exe) {
  HMODULE module = LoadLibraryExA(exe.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return std::string();
  std::string text;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const char* data = loaded != nullptr ? (const char*)LockResource(loaded) : nullptr;
  if (data != nullptr) text.assign(data, SizeofResource(module, found));
  FreeLibrary(module);
  return text;
}

TEST(Embedding, VelkanDeclaresLongPathAwareness) {
  const std::string manifest = ManifestOf(HostPath(VELKAN_EXE));
  ASSERT_FALSE(manifest.empty()) << "Velkan.exe has no manifest";
  EXPECT_NE(manifest.find("xmlns:ws2=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\""),
            std::string::npos);
  EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
      << manifest;
}

}  // namespace
