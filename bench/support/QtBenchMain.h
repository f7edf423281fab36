/*
 * Expands to a whole program entry point, so exactly one source file of a benchmark program may
 * use the macro, at global scope and with no other main linked in.
 */
#pragma once
// main() for benchmarks whose threads wait in Qt event loops: the application object first.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The application object is a local of main, so it outlives every benchmark run and is destroyed
// only after Shutdown. Both it and Initialize take out of argc and argv the options they
// recognize; with one unknown option left, argc is 2 and main returns 1 before a benchmark runs.
#define OV_BENCHMARK_MAIN_WITH_QT()                                                                                    \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))                                                        \
            return 1;                                                                                                  \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
