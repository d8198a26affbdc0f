/*
 * Parses flags, then runs the benchmarks unless unknown arguments remain.
 */
#include "RunBenchmarks.h"

#include <benchmark/benchmark.h>

int runBenchmarks(int& argc, char** argv)
{
    // Strips the flags it recognizes, lowering the caller's argc.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
