// The system calls under the file layer, as the tests link them: passed on
// to the kernel, except that one chosen call can be made to fail, or the
// process stopped there as a kill or a power cut would stop it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace faulty_os {

enum class Mode {
  Off,       // every call passed on
  Fail,      // the Nth call fails with the given errno; the others pass
  Kill,      // the process ends at once before the Nth call (_exit(KillExit))
  PowerCut,  // as Kill, but first every byte and every directory change of
             // the current directory that was not flushed is thrown away
  Signal,    // SIGTERM is raised before the Nth call, which then goes on
  Explore,   // as PowerCut, but every disk a file system may leave is written
             // out for the parent (see Watch); the folders stay as they are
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

// --- The disk at a power cut, explored ---------------------------------
// Armed with Explore after Watch, every change of a watched folder is
// recorded as the disk would see it: data written at an offset, sizes and
// access rights (durable at fsync of the file), names made, renamed and
// removed (durable at fsync of the folder). At the Nth call the disks that
// may be left are worked out from what was flushed and what was pending:
// every prefix of the pending changes, every state where one later change
// got there before earlier ones, and writes torn at 512-byte sectors (the
// first sectors only, or the later ones only). They go to `statesFile`,
// and the process ends with PowerCutExit.

// One file of a disk: its bytes, or a symbolic link's target.
struct DiskFile {
  bool Link = false;
  std::string Bytes;
  unsigned Perm = 0644;
  friend bool operator==(const DiskFile&, const DiskFile&) = default;
};
// Names (folder path as watched + "/" + name) and the node each leads to.
struct DiskState {
  std::map<std::string, unsigned long long> Names;
  std::map<unsigned long long, DiskFile> Nodes;
};

// Before Arm(Explore): the folders to record (absolute paths), a folder on
// the same file system that holds a link to every file they had or get
// (so node numbers stay taken and are given back as they were), and where
// the states go. `prefixesOnly` leaves out reorderings and tears.
void Watch(const std::vector<std::string>& folders, std::string keepDir, std::string statesFile,
           bool prefixesOnly = false);
std::vector<DiskState> ReadStates(const std::string& statesFile);
// The calls (1-based) since Arm(Explore) that changed what a cut would
// find: a cut before any other call finds what the one before it found.
std::vector<long> ChangingCalls();
// Makes the watched folders hold exactly `state`, every file under its own
// node number again (through the links in `keepDir`).
void Restore(const DiskState& state, const std::vector<std::string>& folders, const std::string& keepDir);
// A key that two equal states share, also where another run made them:
// node numbers by order of first use, folders by their last name.
std::string KeyOf(const DiskState& state);

}  // namespace faulty_os
