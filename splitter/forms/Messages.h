// Private window messages of the splitter. WM_APP-based: WM_USER is used by dialogs.
#pragma once
#include <windows.h>

// To the thread window: run a synchronised call of a worker thread.
//   wParam: 0; lParam: const std::function<void()>* to run in the main thread.
#define VM_SYNCHRONIZE (WM_APP + 1)

// To the thread window: a worker thread's Execute has returned.
//   wParam: 0; lParam: TThread* whose end notification is due.
#define VM_THREAD_DONE (WM_APP + 2)

// To the main window: move the open-file dialog beside the main window.
//   wParam: 0; lParam: HWND of the dialog's frame window.
#define VM_PLACE_DIALOG (WM_APP + 3)

// To the main window: put the pre-filled name back into the open-file dialog that chooses the
// save folder, once it has moved to a typed folder (and emptied its name box).
//   wParam: 0; lParam: HWND of the dialog's frame window.
#define VM_REFILL_DIALOG_NAME (WM_APP + 6)

// To a control, from its own mouse tracking: the mouse came over the control.
//   wParam: 0; lParam: 0.
#define VM_MOUSEENTER (WM_APP + 4)

// To a control, from its own mouse tracking: the mouse left the control (also while the left
// button is held down on it and the pointer moves off it).
//   wParam: 0; lParam: 0.
#define VM_MOUSELEAVE (WM_APP + 5)
