// The application title rule (pure: builds without Windows).
#pragma once

#include <string>

// The title for a program file: the name without its folder ("\", "/" or ":"), cut at its
// first full stop, the first character kept as it is and the rest in lower case
// ("Velkan" for C:\X\VELKAN.EXE). lower maps one character (ASCII lower case by default; the
// application passes the system's ANSI rule).
std::string TitleFromExeName(const std::string& exePath, char (*lower)(char) = nullptr);
