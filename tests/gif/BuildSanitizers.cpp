// Compiled into each executable with that executable's flags (not shared with the suites).
#include "BuildSanitizers.h"

// g++ names the sanitizers by macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SANITIZED_BUILD 1
#endif
#endif

bool AddressSpaceLimitWorks()
{
#ifdef SANITIZED_BUILD
    return false;
#else
    return true;
#endif
}
