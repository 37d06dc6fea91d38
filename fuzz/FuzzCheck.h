#pragma once

// What the fuzz targets share: a check that stops the run with a message, so
// that libFuzzer keeps the input that broke a promise, not only one that
// crashed.

#include <cstdio>
#include <cstdlib>

#define QUILLMERE_FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);                        \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
