// Resource IDs of Velkan's pictures and icon, shared by the resource script and the code.
#pragma once

// The program icon (16, 24, 32, 40, 48, 64 and 256 px). Lowest icon ID and no named icon
// group, so that it is the first icon resource: the one Explorer shows for Velkan.exe.
#define IDI_VELKAN 1

// 32-bit bitmaps with alpha; load them with LoadPicture (splitter/ui/Chrome.h), which blends
// them onto the window colour.
#define IDB_ABOUT 101    // About box picture, 73x57
#define IDB_WELCOME 102  // welcome panel picture, 71x57
