#pragma once

// Runs the benchmarks the command line selects; returns the exit code.
int runBenchmarks(int& argc, char** argv);
