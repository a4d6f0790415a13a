// Reads the headers of Windows programs (built on this machine for it, run on the build host) and
// checks that each is hardened as a program that travels must be:
//   - loaded at a random base with its data not executable: dynamic base and NX set, high-entropy
//     addresses in 64-bit, relocations not stripped (and present in 32-bit, whose code has
//     absolute addresses);
//   - static imports only of DLLs the system always takes from System32 (the KnownDLLs of
//     Windows 7, the oldest system supported), and comctl32 only with the manifest's dependency
//     on the common controls 6 (which the side-by-side store resolves); never the version
//     library, which a copy beside the program would replace.
//   pe_check [--32|--64] [--fixed-base] PROGRAM...
// Prints what it read for each program and every fault; exits with 1 when there is one.
// --fixed-base: the programs after it are known to be linked at a fixed base; their missing
// ASLR is printed as known, not counted as a fault (everything else still is).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// KnownDLLs of Windows 7 (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs);
// later systems keep them all.
const std::set<std::string> kKnownDlls = {
    "ADVAPI32.DLL", "CLBCATQ.DLL", "COMDLG32.DLL", "DIFXAPI.DLL", "GDI32.DLL",  "IERTUTIL.DLL",
    "IMAGEHLP.DLL", "IMM32.DLL",   "KERNEL32.DLL", "LPK.DLL",     "MSCTF.DLL",  "MSVCRT.DLL",
    "NORMALIZ.DLL", "NSI.DLL",     "OLE32.DLL",    "OLEAUT32.DLL", "PSAPI.DLL", "RPCRT4.DLL",
    "SECHOST.DLL",  "SETUPAPI.DLL", "SHELL32.DLL", "SHLWAPI.DLL", "URLMON.DLL", "USER32.DLL",
    "USP10.DLL",    "WININET.DLL", "WLDAP32.DLL",  "WS2_32.DLL"};

const uint16_t kRelocsStripped = 0x0001;
const uint16_t kHighEntropyVa = 0x0020, kDynamicBase = 0x0040, kNxCompat = 0x0100;
const int kImportDirectory = 1, kResourceDirectory = 2, kRelocationDirectory = 5;

struct Image {
  std::vector<unsigned char> bytes;
  bool pe32plus = false;
  uint16_t machine = 0, characteristics = 0, dllCharacteristics = 0;
  struct Section {
    uint32_t rva, virtualSize, rawSize, rawOffset;
  };
  std::vector<Section> sections;
  struct Directory {
    uint32_t rva = 0, size = 0;
  } directories[16];

  bool Has(size_t offset, size_t n) const { return offset <= bytes.size() && n <= bytes.size() - offset; }
  uint32_t U16(size_t at) const { return Has(at, 2) ? bytes[at] | bytes[at + 1] << 8 : 0; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
  // The file offset of an address relative to the image base; SIZE_MAX when no section holds it.
  size_t Offset(uint32_t rva) const {
    for (const Section& s : sections) {
      if (rva >= s.rva && rva - s.rva < std::max(s.virtualSize, s.rawSize)) {
        return rva - s.rva < s.rawSize ? s.rawOffset + (rva - s.rva) : SIZE_MAX;
      }
    }
    return SIZE_MAX;
  }
  std::string Text(uint32_t rva) const {
    std::string text;
    for (size_t at = Offset(rva); at != SIZE_MAX && Has(at, 1) && bytes[at] != 0; ++at)
      text += static_cast<char>(bytes[at]);
    return text;
  }
};

bool Read(const std::string& path, Image* image, std::string* fault) {
  std::ifstream file(path, std::ios::binary);
  image->bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) return *fault = "cannot be read", false;
  const uint32_t pe = image->U32(0x3C);
  if (image->U16(0) != 0x5A4D || !image->Has(pe, 24) || image->U32(pe) != 0x4550)
    return *fault = "is not a PE program", false;
  image->machine = image->U16(pe + 4);
  const uint32_t sectionCount = image->U16(pe + 6), optionalSize = image->U16(pe + 20);
  image->characteristics = image->U16(pe + 22);
  const size_t optional = pe + 24;
  const uint32_t magic = image->U16(optional);
  if (magic != 0x10B && magic != 0x20B) return *fault = "has no PE optional header", false;
  image->pe32plus = magic == 0x20B;
  image->dllCharacteristics = image->U16(optional + 70);
  const size_t directories = optional + (image->pe32plus ? 112 : 96);
  const uint32_t directoryCount = std::min<uint32_t>(image->U32(directories - 4), 16);
  for (uint32_t i = 0; i < directoryCount; ++i) {
    image->directories[i] = {image->U32(directories + 8 * i), image->U32(directories + 8 * i + 4)};
  }
  const size_t table = optional + optionalSize;
  if (!image->Has(table, 40 * sectionCount)) return *fault = "has a cut section table", false;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    const size_t s = table + 40 * i;
    image->sections.push_back(
        {image->U32(s + 12), image->U32(s + 8), image->U32(s + 16), image->U32(s + 20)});
  }
  return true;
}

// The DLL names of the import directory, as stored.
std::vector<std::string> Imports(const Image& image) {
  std::vector<std::string> names;
  const Image::Directory& d = image.directories[kImportDirectory];
  size_t at = d.rva ? image.Offset(d.rva) : SIZE_MAX;
  for (; at != SIZE_MAX && image.Has(at, 20); at += 20) {
    const uint32_t name = image.U32(at + 12);
    if (name == 0) break;
    names.push_back(image.Text(name));
  }
  return names;
}

// The bytes of resource type/id (first language), "" when there is none.
std::string Resource(const Image& image, uint32_t type, uint32_t id) {
  const Image::Directory& d = image.directories[kResourceDirectory];
  const size_t root = d.rva ? image.Offset(d.rva) : SIZE_MAX;
  if (root == SIZE_MAX) return "";
  // The entry of `wanted` in the directory at `dir` (an offset from the root); 0 for the first.
  auto find = [&](uint32_t dir, uint32_t wanted, bool first, uint32_t* target) {
    const size_t at = root + dir;
    const uint32_t count = image.U16(at + 12) + image.U16(at + 14);
    for (uint32_t i = 0; i < count; ++i) {
      const size_t e = at + 16 + 8 * i;
      if (first || image.U32(e) == wanted) return *target = image.U32(e + 4), true;
    }
    return false;
  };
  uint32_t names = 0, languages = 0, data = 0;
  if (!find(0, type, false, &names) || !(names & 0x80000000) ||
      !find(names & 0x7FFFFFFF, id, false, &languages) || !(languages & 0x80000000) ||
      !find(languages & 0x7FFFFFFF, 0, true, &data) || (data & 0x80000000))
    return "";
  const size_t entry = root + data;
  const size_t at = image.Offset(image.U32(entry));
  const uint32_t size = image.U32(entry + 4);
  if (at == SIZE_MAX || !image.Has(at, size)) return "";
  return std::string(image.bytes.begin() + at, image.bytes.begin() + at + size);
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Checks one program; prints what it found and returns its faults (those of a missing random
// base in `known` instead when fixedBase).
std::vector<std::string> Check(const std::string& path, int bits, bool fixedBase,
                               std::vector<std::string>* known) {
  Image image;
  std::string fault;
  if (!Read(path, &image, &fault)) return {fault};
  std::vector<std::string> faults;
  const int imageBits = image.pe32plus ? 64 : 32;
  if (bits != 0 && imageBits != bits) faults.push_back("is not a " + std::to_string(bits) + "-bit program");
  std::vector<std::string>& aslr = fixedBase ? *known : faults;
  if (!(image.dllCharacteristics & kDynamicBase)) aslr.push_back("has no dynamic base (ASLR)");
  if (!(image.dllCharacteristics & kNxCompat)) faults.push_back("is not NX compatible (DEP)");
  if (image.pe32plus && !(image.dllCharacteristics & kHighEntropyVa))
    aslr.push_back("has no high-entropy addresses");
  if (image.characteristics & kRelocsStripped) aslr.push_back("has its relocations stripped");
  const Image::Directory& relocations = image.directories[kRelocationDirectory];
  if (!image.pe32plus && relocations.size == 0) aslr.push_back("has no relocations");

  const std::string manifest = Resource(image, 24, 1);
  const bool commonControls6 =
      manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos &&
      manifest.find("6.0.0.0") != std::string::npos;
  std::string imported;
  for (const std::string& dll : Imports(image)) {
    imported += " " + dll;
    const std::string name = Upper(dll);
    if (name == "VERSION.DLL") {
      faults.push_back("imports " + dll + ", which a copy beside it would replace");
    } else if (name == "COMCTL32.DLL") {
      if (!commonControls6)
        faults.push_back("imports " + dll + " without the manifest's common controls 6 dependency");
    } else if (kKnownDlls.count(name) == 0) {
      faults.push_back("imports " + dll + ", which is not a KnownDLL");
    }
  }
  if (imported.empty()) faults.push_back("has no imports that can be read");
  char flags[160];
  std::snprintf(flags, sizeof flags, "%d-bit, DllCharacteristics 0x%04x, %u bytes of relocations%s",
                imageBits, image.dllCharacteristics, relocations.size,
                commonControls6 ? ", manifest with common controls 6" : "");
  std::printf("%s: %s; imports%s\n", path.c_str(), flags, imported.c_str());
  return faults;
}

}  // namespace

int main(int argc, char** argv) {
  int bits = 0, failed = 0, programs = 0;
  bool fixedBase = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--32" || arg == "--64") {
      bits = arg == "--32" ? 32 : 64;
      continue;
    }
    if (arg == "--fixed-base") {
      fixedBase = true;
      continue;
    }
    ++programs;
    std::vector<std::string> known;
    for (const std::string& fault : Check(arg, bits, fixedBase, &known)) {
      std::printf("%s %s\n", arg.c_str(), fault.c_str());
      failed = 1;
    }
    for (const std::string& note : known)
      std::printf("%s %s (known: linked at a fixed base)\n", arg.c_str(), note.c_str());
  }
  if (programs == 0) {
    std::fprintf(stderr, "usage: pe_check [--32|--64] PROGRAM...\n");
    return 2;
  }
  return failed;
}
