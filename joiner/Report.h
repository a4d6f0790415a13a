// The joiner's fixed texts and its failure report: one error box, the temporary file removed,
// exit code 1. Part of main.cpp's translation unit (included once, after its paths and handles).
#pragma once

namespace {

// The fixed texts of the window and the boxes, stored as single bytes and widened once at
// start-up into g_texts (UTF-16 literals would take twice the room in every package).
#define ORVIK_FIXED_TEXTS(X)                                      \
  X(windowClass, "GenericMain")                                   \
  X(title, " Re-assembling...")                                   \
  X(progressClass, PROGRESS_CLASSA)                               \
  X(staticClass, "STATIC")                                        \
  X(wait, "Please wait :: re-assembling partial files ...")       \
  X(none, "")                                                     \
  X(errorCaption, "Application Error")                            \
  X(done, "File fully re-assembled.")                             \
  X(doneCaption, " Finished ok")                                 \
  X(questionCaption, " Replace file?")                            \
  X(folderCaption, " Folder read-only")

template <typename Char>
struct FixedTexts {
#define ORVIK_FIELD(name, text) Char name[sizeof text];
  ORVIK_FIXED_TEXTS(ORVIK_FIELD)
#undef ORVIK_FIELD
};
const FixedTexts<char> kTexts = {
#define ORVIK_TEXT(name, text) text,
    ORVIK_FIXED_TEXTS(ORVIK_TEXT)
#undef ORVIK_TEXT
};
FixedTexts<wchar_t> g_texts;
static_assert(sizeof g_texts == 2 * sizeof kTexts, "the texts are widened character by character");

void WidenTexts() {
  for (unsigned i = 0; i < sizeof kTexts; ++i) {
    ((wchar_t*)&g_texts)[i] = ((const char*)&kTexts)[i];
  }
}

const char kNothingChanged[] = "\r\n\r\nNothing was re-assembled; no file was changed.";

wchar_t g_reason[1024];
// Room for the longest paths: a message is never cut.
wchar_t g_message[16 * kPathChars];

// Closes the package and the temporary file and deletes the latter.
void Undo() {
  if (g_package != NULL) CloseHandle(g_package);
  if (g_temp != NULL) CloseHandle(g_temp);
  if (g_tempName.text[0] != '\0') DeleteFileW(System(&g_tempName));
}

// Undoes what was started, shows the error box (g_message) and ends with exit code 1. The box
// is modal to the window (which goes on answering on the main thread while the worker waits
// here), or has no owner before the window exists.
[[noreturn]] void Fail() {
  Undo();
  // The progress window, which would still say "Please wait", goes before the box says why.
  if (g_window != NULL) ShowWindow(g_window, SW_HIDE);
  MessageBoxW(g_window, g_message, g_texts.errorCaption, MB_OK | MB_ICONERROR | MB_TASKMODAL);
  ExitProcess(1);
}

// Ends the program quietly, with exit code 1, when the window was closed.
void StopIfCancelled() {
  if (__atomic_load_n(&g_stop, __ATOMIC_RELAXED) == 0) return;
  Undo();
  ExitProcess(1);
}

// g_message := the message pattern (ASCII), each "%s" replaced by the next text (UTF-16), "%a"
// by the next ASCII text, "%u" by the next number (64-bit) and "%e" by the system's text for
// the next error code.
Text Compose(const char* pattern, __builtin_va_list args) {
  Text text(g_message, sizeof g_message / sizeof *g_message);
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p != '%') {
      wchar_t c = (unsigned char)*p;
      text.Add(&c, 1);
    } else if (*++p == 's') {
      text.Add(__builtin_va_arg(args, const wchar_t*));
    } else if (*p == 'a') {
      text.AddAscii(__builtin_va_arg(args, const char*));
    } else if (*p == 'u') {
      text.AddNumber(__builtin_va_arg(args, unsigned long long));
    } else {
      DWORD code = __builtin_va_arg(args, DWORD);
      DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS |
                                   FORMAT_MESSAGE_MAX_WIDTH_MASK,
                               NULL, code, 0, g_reason, sizeof g_reason / sizeof *g_reason,
                               NULL);
      while (n > 0 && g_reason[n - 1] <= ' ') --n;
      if (n == 0) {
        text.AddAscii("System error ").AddNumber(code).AddAscii(".");
      } else {
        text.Add(g_reason, n);
      }
    }
  }
  return text;
}

// Fails with the message Compose makes of the pattern, followed by the note that nothing
// changed.
[[noreturn]] void FailWith(const char* pattern, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, pattern);
  Compose(pattern, args).AddAscii(kNothingChanged);
  Fail();
}

// Asks the question Compose makes of the pattern, under caption, No the default; on any answer
// but Yes (or no answer) ends with exit code 1, nothing changed. The box is modal to the window,
// as Fail's.
void AskOrStop(const wchar_t* caption, const char* pattern, ...) {
  __builtin_va_list args;
  __builtin_va_start(args, pattern);
  Compose(pattern, args);
  __builtin_va_end(args);
  if (MessageBoxW(g_window, g_message, caption,
                  MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES) {
    return;
  }
  Undo();
  ExitProcess(1);
}

// "<what> "<path>".<CR LF><the system's reason for error>".
[[noreturn]] void FailError(const char* what, const wchar_t* path, DWORD error) {
  FailWith("%a \"%s\".\r\n%e", what, path, error);
}

[[noreturn]] void FailLastError(const char* what, const wchar_t* path) {
  FailError(what, path, GetLastError());
}

}  // namespace
