// Where the program takes DLLs from. It is a portable program, started from whatever folder it
// was unpacked to: a DLL loaded by a bare name is searched in the program's folder first, so a
// planted copy there would run inside it. These keep every such load in System32.
#pragma once

#include <windows.h>

// Restricts the search of every later load by name (the program's own and those that system
// code makes on its behalf: the theme, text services, the open dialog's shell extensions) to
// System32. Called first thing, before any window, dialog or font exists. On Windows 7 without
// its 2011 loader update, which lacks the restriction, it at least takes the current folder out
// of the search.
void RestrictDllSearchToSystem32();

// A system DLL (a bare file name) from System32 only; nullptr when it is not there. Windows 7
// without that update knows no search flags: there it is loaded by its full path in System32.
HMODULE LoadSystemLibrary(const wchar_t* name);
