// Orders the whole of a vocabulary file once and prints how long that took
// and the peak memory of the process:  sort_bench FILE
// prints "seconds=S maxrss_kb=K records=N".
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "platform/files.h"
#include "store/sort.h"
#include "store/vocab_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  try {
    RecordFile f;
    Assign(f, argv[1], sizeof(VocabRecord));
    if (int err = TryReset(f); err != 0) RunError(err, "open");
    const int32_t n = FileSize(f);
    auto start = std::chrono::steady_clock::now();
    if (n > 1) SortByHits(f, 1, n - 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Close(f);
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    std::printf("seconds=%.4f maxrss_kb=%ld records=%d\n", seconds, ru.ru_maxrss, n);
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "Runtime error %d at %s.\n", e.Code, e.Place.c_str());
    return e.Code;
  }
  return 0;
}
