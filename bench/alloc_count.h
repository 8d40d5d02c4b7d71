// Counting replacements of the global allocation functions for the benchmark programs
// (alloc_count.cpp, linked into each): the bytes the program holds through C++ allocations
// (the framework's own memory; the ODBC drivers allocate with malloc) and the most held
// since the last ResetCppPeak.
#pragma once

namespace orvbench {
long long CppBytes();
long long CppPeak();
void ResetCppPeak();
}  // namespace orvbench
