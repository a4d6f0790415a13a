// The program's command line: what Windows passes when a file is dropped on the program's icon,
// opened with it ("Open with") or sent to it (the Send To menu).
#pragma once

#include <string>
#include <vector>

// The arguments after the program's own name, split as Windows splits them (quotes group
// spaces, backslashes before a quote escape it), each made a full path against the current
// folder, in UTF-8.
std::vector<std::string> CommandLineFiles(const wchar_t* commandLine);
// The same for this process's command line (GetCommandLineW).
std::vector<std::string> CommandLineFiles();
