// Whether the executable runs under a sanitizer. The suites' object files are shared by the
// plain and the sanitized executables, so each executable compiles this answer on its own.
#pragma once

// Sanitizers reserve terabytes of address space up front: a limit on it cannot work under them.
bool AddressSpaceLimitWorks();
