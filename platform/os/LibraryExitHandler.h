#pragma once
// An exit handler that belongs to the shared library that registers it: it runs at the process's
// exit or at the library's unload, whichever comes first, and goes with the library. That is what
// atexit does when the C library links it into each library; in a ThreadSanitizer build atexit
// binds to the checker's own, which forgets the library and, at the exit after an unload, calls
// into code that is no longer mapped.

extern "C" {
extern void* __dso_handle __attribute__((__visibility__("hidden")));
int __cxa_atexit(void (*handler)(void*), void* arg, void* dso);
}

namespace ovp {
namespace {

// In an unnamed namespace so that each library's copy names its own handle.
[[maybe_unused]] int AtLibraryExit(void (*handler)(void*))
{
    return __cxa_atexit(handler, nullptr, &__dso_handle);
}

}  // namespace
}  // namespace ovp
