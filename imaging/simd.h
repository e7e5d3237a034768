// ORV_SSE2 is 1 where the SSE2 intrinsics of <emmintrin.h> are available (x86-64 always), else 0;
// the kernels keep a plain path for the other machines.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORV_SSE2 1
#else
#define ORV_SSE2 0
#endif
