// The application title rule (pure: builds without Windows).
#pragma once

#include <string>

// Lower-cases UTF-8 text (the application passes the system's rule).
using TLowerCaseRule = std::string (*)(const std::string& utf8);

// The title for a program file (UTF-8 path): the name without its folder ("\", "/" or ":"), cut at
// its first full stop, the first character kept as it is and the rest in lower case ("Velkan" for
// C:\X\VELKAN.EXE). lower maps the rest (ASCII letters only by default).
std::string TitleFromExeName(const std::string& exePath, TLowerCaseRule lower = nullptr);
