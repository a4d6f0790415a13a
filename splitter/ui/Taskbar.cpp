#include "splitter/ui/Taskbar.h"

#include <objbase.h>
#include <shobjidl.h>

namespace {

// The interface's and the shell object's identifiers, written out so that nothing beyond the
// system's DLLs is linked.
const CLSID kClsidTaskbarList = {0x56FDF344, 0xFD6D, 0x11D0,
                                 {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
const IID kIidTaskbarList3 = {0xEA1AFB91, 0x9E28, 0x4B86,
                              {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};

using CoInitializeExFn = HRESULT(WINAPI*)(LPVOID, DWORD);
using CoUninitializeFn = void(WINAPI*)();
using CoCreateInstanceFn = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);

}  // namespace

bool TTaskbarProgress::Connect() {
  if (tried_) return list_ != nullptr;
  tried_ = true;
  ole32_ = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!ole32_) return false;
  auto init = reinterpret_cast<CoInitializeExFn>(
      reinterpret_cast<void*>(GetProcAddress(ole32_, "CoInitializeEx")));
  auto create = reinterpret_cast<CoCreateInstanceFn>(
      reinterpret_cast<void*>(GetProcAddress(ole32_, "CoCreateInstance")));
  if (!init || !create) return false;
  // S_FALSE: already started on this thread (a file dialog did); either way it is undone once.
  comStarted_ = SUCCEEDED(init(nullptr, COINIT_APARTMENTTHREADED));
  void* list = nullptr;
  if (FAILED(create(kClsidTaskbarList, nullptr, CLSCTX_INPROC_SERVER, kIidTaskbarList3, &list)) ||
      !list)
    return false;
  list_ = static_cast<ITaskbarList3*>(list);
  if (FAILED(list_->HrInit())) {
    list_->Release();
    list_ = nullptr;
  }
  return list_ != nullptr;
}

TTaskbarProgress::~TTaskbarProgress() {
  if (list_) {
    list_->SetProgressState(window_, TBPF_NOPROGRESS);
    list_->Release();
  }
  if (comStarted_ && ole32_) {
    auto uninit = reinterpret_cast<CoUninitializeFn>(
        reinterpret_cast<void*>(GetProcAddress(ole32_, "CoUninitialize")));
    if (uninit) uninit();
  }
  if (ole32_) FreeLibrary(ole32_);
}

bool TTaskbarProgress::Available() { return Connect(); }

void TTaskbarProgress::Show(int percent, bool paused) {
  if (!Connect()) return;
  list_->SetProgressState(window_, paused ? TBPF_PAUSED : TBPF_NORMAL);
  list_->SetProgressValue(window_, static_cast<ULONGLONG>(percent), 100);
}

void TTaskbarProgress::Clear() {
  if (list_) list_->SetProgressState(window_, TBPF_NOPROGRESS);
}
