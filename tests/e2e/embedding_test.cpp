// Velkan.exe carries the joiner of the same build, byte for byte, as RCDATA "SPLITJOINER", and
// a manifest that declares what the program handles.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/joiner/joiner_harness.h"

namespace {

using joiner_test::HostPath;
using joiner_test::ReadBytes;
using joiner_test::ResourceOf;

TEST(Embedding, VelkanCarriesTheJoinerOfItsBuild) {
  std::string velkan = HostPath(VELKAN_EXE);
  // Mapped as data, the program runs none of its own code and has no imports resolved, yet the
  // resource functions still accept the handle.
  HMODULE module = LoadLibraryExA(velkan.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(module, nullptr) << "cannot load " << velkan;
  HRSRC found = FindResourceA(module, "SPLITJOINER", MAKEINTRESOURCEA(10));  // RT_RCDATA
  std::string carried;
  if (found != nullptr) {
    HGLOBAL loaded = LoadResource(module, found);
    const char* data = loaded != nullptr ? (const char*)LockResource(loaded) : nullptr;
    // Copied out because LockResource's pointer into the mapping dies with FreeLibrary. The
    // explicit length keeps zero bytes inside the executable from ending the copy.
    if (data != nullptr) carried.assign(data, SizeofResource(module, found));
  }
  // Released before the assertion, which returns from the test when it fails. After this, found is
  // only compared with null, never used.
  FreeLibrary(module);
  ASSERT_NE(found, nullptr) << "Velkan.exe has no RCDATA \"SPLITJOINER\"";

  std::string joiner = ReadBytes(HostPath(ORVIK_EXE));
  // Without a lower bound, an empty joiner and an empty resource would compare equal and pass.
  EXPECT_GT(joiner.size(), 1024u);
  EXPECT_EQ(carried.size(), joiner.size());
  EXPECT_TRUE(carried == joiner) << "the carried joiner differs from the built Orvik.exe";
}

TEST(Embedding, VelkanDeclaresLongPathAwareness) {
  const std::string manifest =
      ResourceOf(HostPath(VELKAN_EXE), RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID);
  ASSERT_FALSE(manifest.empty()) << "Velkan.exe has no manifest";
  // Both searches match literal text, so another prefix or other spacing in the manifest fails
  // them.
  EXPECT_NE(manifest.find("xmlns:ws2=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\""),
            std::string::npos);
  EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos)
      << manifest;
}

}  // namespace
