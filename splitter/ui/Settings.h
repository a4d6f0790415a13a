// The settings file Velkan.ini beside the program: an INI file read and written through the
// system's profile functions, key by key (no copy of the values is kept), and the helpers
// around it: the file's place, the version text of the program, the user's decimal
// separator.
#pragma once

#include <windows.h>

#include <string>

// Sections, keys and the defaults that are constants.
namespace ini {
constexpr const char* kDirectories = "Directories";
constexpr const char* kPreferences = "Preferences";

constexpr const char* kOpenPath = "OpenPath";  // default: the program's folder
constexpr const char* kSavePath = "SavePath";
constexpr const char* kSaveSize = "SaveSize";  // in Directories, in the unit of SaveUnit
constexpr const char* kSaveUnit = "SaveUnit";
constexpr const char* kSaveLastPath = "SaveLastPath";
constexpr const char* kSaveLastSize = "SaveLastSize";
constexpr const char* kOldBatchFile = "OldBatchFile";
constexpr const char* kDonated = "Donated";
constexpr const char* kVersion = "Version";
constexpr const char* kRecoveryParts = "RecoveryParts";  // in Preferences
constexpr const char* kChecksumFile = "ChecksumFile";    // in Preferences; default true

constexpr const char* kDefaultSavePath = "";
constexpr const char* kDefaultSaveSize = "0";
constexpr int kDefaultSaveUnit = 2;
constexpr const char* kDefaultVersion = "0.0.0.0";
constexpr int kDefaultRecoveryParts = 0;
constexpr int kMaxRecoveryParts = 4;
}  // namespace ini

// An INI file at a full path (UTF-8, any length). Reads never fail: a missing file, section or key
// gives the default. Values are UTF-8 and any character is kept: the file is UTF-16 LE with a
// byte-order mark, created so by the first write; an existing single-byte file (ANSI code page) is
// read as it is and made UTF-16, its text kept, at the first write. A write the system refuses, or
// one the file cannot hold, throws EVelkanError "Unable to write to <path>". Releasing the object
// flushes the system's profile cache for the file.
class TIniFile {
 public:
  explicit TIniFile(const std::string& fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }

  // Up to 2047 characters; a key that is present but empty reads as empty.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) const;
  // Decimal, or hexadecimal after "$" or "0x"; anything else (and empty) gives def.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // Read as an integer: any non-zero value is true.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;

  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // Writes the system's cached copy of the file to disk (done on release too).
  void UpdateFile();

 private:
  void MakeUnicodeFile();

  std::string fileName_;
  bool unicodeChecked_ = false;  // the file was found, or made, UTF-16
};

// How many recovery parts a split writes (RecoveryParts in Preferences): 0 to 4; a missing key,
// a value outside 0..4 or one that is no integer reads as 0 (no recovery parts).
int ReadRecoveryParts(const TIniFile& ini);
// Stores r (0..4; any other value is stored as 0).
void WriteRecoveryParts(TIniFile& ini, int r);

// Full path of the running program file.
std::string ProgramFileName();
// The folder of the program file (ending in "\") + "Velkan.ini".
std::string SettingsFileName();

// "   (v1.0.2.8)" from the fixed file version in the version resource of a loaded module (by
// default the running program); empty when it has none. Read from the module itself: the
// version library is not a DLL the system always takes from System32, and a copy of it planted
// beside the program would run inside it. Stored and compared trimmed (Trim in NumberFormat.h).
std::string VersionText(HMODULE module = nullptr);

// The user's decimal separator ('.' when the system gives none).
char UserDecimalSeparator();
