#pragma once
// The library's negative error codes and their fixed texts, as `HNX_GetErrorMessage` hands them to
// callers (system code page, CP949), plus the error trace that the library's code writes its
// diagnostics to (one line on stderr each, "VexaAPI: ..."). Any thread.
#include <string>

namespace vexa {

class ApiErrors {
public:
    // The text of a code in UTF-8; unknown codes give the undefined-code text with the number.
    static std::string TextUtf8(int code);
    // The same in CP949, the form callers and trace copies receive.
    static std::string Text(int code);
    // `HNX_GetErrorMessage`: clears `size` bytes of `out`, copies the text cut to size - 1 bytes
    // and returns the number of bytes written. Null or non-positive sizes write nothing.
    static int CopyMessage(int code, char* out, int size);
    // A diagnostic line of the library (UTF-8, printf format, at most 1 KiB), written to the log as
    // "VexaAPI: ...".
    // Never given a secret: passwords, keys and plaintext stay out of every format and argument.
    static void Trace(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
};

}  // namespace vexa
