// Splitting whole-picture work into bands of rows run on worker threads.
//
// RunInRowBands(rows, work, fn) calls fn(begin, end) for consecutive bands that together cover the
// rows 0..rows-1 exactly once, and returns when all have finished. The calling thread and worker
// threads kept from call to call take the bands one at a time, so a band runs on whichever thread
// comes first: a worker that has not woken by the time the caller took the last band takes none
// and is not waited for. The bands touch disjoint rows, so an operation whose every output row
// depends only on the input gives the same bytes however the rows are split. A call made while
// another runs (on another thread or from inside a band) runs all its bands on its own thread.
//
// Bands are only made for work worth it: work is the number of pixels the whole call handles, and
// a band gets at least kRowBandMinimumWork of it; smaller work (or a machine with one core) runs as
// a single band on the calling thread. When a worker cannot be started the others and the caller
// take its bands.
#pragma once

#include <cstdint>
#include <functional>

constexpr uint64_t kRowBandMinimumWork = uint64_t{1} << 20;

// minimumWork lowers (or raises) the share a band must get, for work dearer (cheaper) per pixel
// than a plain pass over it.
void RunInRowBands(int32_t rows, uint64_t work, const std::function<void(int32_t, int32_t)>& fn,
                   uint64_t minimumWork = kRowBandMinimumWork);

// The number of bands RunInRowBands would use for that work (at least 1 for rows > 0).
int32_t RowBandCount(int32_t rows, uint64_t work, uint64_t minimumWork = kRowBandMinimumWork);

// Tests: a fixed number of bands (threads) regardless of the work and the machine; 0 restores the
// automatic choice.
void SetRowBandThreads(int32_t threads);
