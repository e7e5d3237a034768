// ORV_SSE2 is 1 where the SSE2 intrinsics of <emmintrin.h> are available (x86-64 always), else 0;
// the kernels keep a plain path for the other machines.
//
// ORV_AVX2 is 1 where the compiler can build single functions for AVX2 (ORV_AVX2_FUNCTION),
// AVX-512BW (ORV_AVX512BW_FUNCTION) and AVX-512VBMI (ORV_AVX512VBMI_FUNCTION) beside the SSE2
// baseline; such a function may only run when
// Avx2Available() or Avx512Available() (imaging/pixel_buffer.h) says so.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORV_SSE2 1
#else
#define ORV_SSE2 0
#endif

#if ORV_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define ORV_AVX2 1
#define ORV_AVX2_FUNCTION __attribute__((target("avx2")))
#define ORV_AVX512BW_FUNCTION __attribute__((target("avx512f,avx512bw")))
#define ORV_AVX512VBMI_FUNCTION __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#else
#define ORV_AVX2 0
#define ORV_AVX2_FUNCTION
#define ORV_AVX512BW_FUNCTION
#define ORV_AVX512VBMI_FUNCTION
#endif
