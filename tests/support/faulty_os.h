// The system calls under the file layer, as the tests link them: passed on
// to the kernel, except that one chosen call can be made to fail, or the
// process stopped there as a kill or a power cut would stop it.
#pragma once

#include <vector>

namespace faulty_os {

enum class Mode {
  Off,       // every call passed on
  Fail,      // the Nth call fails with the given errno; the others pass
  Kill,      // the process ends at once before the Nth call (_exit(KillExit))
  PowerCut,  // as Kill, but first every byte and every directory change of
             // the current directory that was not flushed is thrown away
  Signal,    // SIGTERM is raised before the Nth call, which then goes on
};

constexpr int KillExit = 213;
constexpr int PowerCutExit = 214;

// Counts calls from now on; call `n` (1-based) meets `mode`. Kill and power
// cut end the process, so they belong in a forked child. A power cut
// restores the current directory as the disk would hold it: its state at
// Arm, changed by what was flushed since (file contents by fsync of the
// file, names by fsync of the directory).
void Arm(Mode mode, long n, int err = 0);
void Disarm();
// Calls made since Arm.
long Calls();
// True once the chosen call has met its fault.
bool Fired();

// Folders flushed (fsync of the folder itself) since the last call, each as
// the (device, node) of the folder.
struct Folder {
  unsigned long long Device, Node;
  friend bool operator==(const Folder&, const Folder&) = default;
};
std::vector<Folder> TakeFlushedFolders();

}  // namespace faulty_os
