// Compiled once to hold a precompiled header the suites share.
