// Compiled once to hold the precompiled header the GoogleTest suites share.
