/*
 * Carries out system calls for the functions in os::, numbering them and, at the number given to
 * Arm, failing the call, ending the process, raising a signal or cutting the power. For a power
 * cut it tracks what fsync made durable, apart from what the running system shows. PowerCut
 * rewinds the current directory to that state. Explore instead keeps a durable state and an
 * ordered list of unflushed changes, and writes out the disks a cut could leave. Watch has to come
 * before Arm for Explore; ReadStates and Restore then rebuild those disks.
 */
#include "support/faulty_os.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/posix/os_calls.h"

namespace faulty_os {
namespace {

Mode mode = Mode::Off;
// Calls are numbered from 1 after Arm, so a target of 0 is never met.
long target = 0;
std::atomic<long> calls = 0;  // the ordering's threads make calls too
int injected = 0;
bool fired = false;

// The disk as a power cut would leave the current directory.
struct DurableFile {
  bool Link = false;
  std::string Bytes;  // contents, or the link's target
  mode_t Perm = 0644;
};
// PowerCut models only the directory that was current at Arm; a flush of another folder does not
// match this node.
ino_t dirNode = 0;
// Names and contents become durable separately. A new file whose folder was flushed but whose data
// was not has a node here and no entry in durableContents, and comes back empty.
std::map<std::string, ino_t> durableNames;
std::map<ino_t, DurableFile> durableContents;

// pread takes its own offset, so the descriptor's position stays where the program left it. A read
// error ends the loop as the end of the file does.
std::string ContentsOf(int fd) {
  std::string out;
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return out;
}

// name -> node of every entry of the current directory.
std::map<std::string, ino_t> ListNames() {
  std::map<std::string, ino_t> names;
  DIR* d = ::opendir(".");
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // lstat gives a link's own node, not that of its target; an entry that has vanished meanwhile
    // is left out.
    if (::lstat(name.c_str(), &st) == 0) names[name] = st.st_ino;
  }
  ::closedir(d);
  return names;
}

void CaptureFile(const std::string& name, ino_t node) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) return;
  DurableFile f;
  f.Perm = st.st_mode & 07777;
  if (S_ISLNK(st.st_mode)) {
    char buf[4096];
    ssize_t n = ::readlink(name.c_str(), buf, sizeof buf);
    f.Link = true;
    // readlink writes no terminating zero, so the length comes from its result.
    f.Bytes.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
  } else if (S_ISREG(st.st_mode)) {
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    f.Bytes = ContentsOf(fd);
    ::close(fd);
  } else {
    return;
  }
  durableContents[node] = f;
}

// Whatever exists when Arm is called counts as already on the disk; only later changes need a
// flush to survive.
void SnapshotDirectory() {
  struct stat st;
  ::stat(".", &st);
  dirNode = st.st_ino;
  durableNames = ListNames();
  durableContents.clear();
  for (const auto& [name, node] : durableNames) CaptureFile(name, node);
}

// Filled in every mode, so folder flushes can be looked at without a power cut; emptied only by
// TakeFlushedFolders.
std::vector<Folder> flushedFolders;

// What fsync makes durable: a file's contents, or a directory's names.
void RecordFlush(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    flushedFolders.push_back(Folder{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)});
    // The whole list is replaced, so every creation, rename and removal since the last flush of
    // the folder becomes durable at once.
    if (mode == Mode::PowerCut && st.st_ino == dirNode) durableNames = ListNames();
    return;
  }
  if (mode != Mode::PowerCut) return;
  if (!S_ISREG(st.st_mode)) return;
  // The descriptor may be write-only; read the file through another one.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  int rd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (rd < 0) return;
  DurableFile f;
  f.Bytes = ContentsOf(rd);
  f.Perm = st.st_mode & 07777;
  ::close(rd);
  durableContents[st.st_ino] = f;
}

// Files keep their node numbers across a power cut, as on a real disk: each
// file still there is put back in place, only files the disk never held
// are made anew.
[[noreturn]] void CutPower() {
  const std::string aside = ".power-cut-";
  // All entries step aside first, because a durable name may now belong to another file: after an
  // unflushed rename of T over A, the name A leads to T's node while the durable list still has T.
  for (const auto& [name, node] : ListNames()) ::rename(name.c_str(), (aside + std::to_string(node)).c_str());
  for (const auto& [name, node] : durableNames) {
    const std::string parked = aside + std::to_string(node);
    auto it = durableContents.find(node);
    const DurableFile* f = it == durableContents.end() ? nullptr : &it->second;
    struct stat st;
    if (::lstat(parked.c_str(), &st) == 0) {
      // A link's target cannot change in place, so a link only gets its name back. So does a
      // subdirectory, since opening it for writing fails.
      if (!S_ISLNK(st.st_mode)) {
        int fd = ::open(parked.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd >= 0) {
          // No flushed contents: the name reached the disk, the bytes never did.
          if (f != nullptr) {
            ssize_t ignored = ::write(fd, f->Bytes.data(), f->Bytes.size());
            (void)ignored;
            ::fchmod(fd, f->Perm);
          }
          ::close(fd);
        }
      }
      ::rename(parked.c_str(), name.c_str());
      continue;
    }
    // No present name leads to this node any more: the file was deleted or replaced and the folder
    // was not flushed afterwards, so the old file has to return.
    if (f != nullptr && f->Link) {
      if (::symlink(f->Bytes.c_str(), name.c_str()) != 0) std::perror("symlink");
      continue;
    }
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, f ? f->Perm : 0644);
    if (fd < 0) continue;
    if (f != nullptr) {
      ssize_t ignored = ::write(fd, f->Bytes.data(), f->Bytes.size());
      (void)ignored;
    }
    ::close(fd);
  }
  // Whatever is still aside has no durable name, such as a file created since the last folder
  // flush, and is lost with the cut.
  for (const auto& [name, node] : ListNames())
    if (name.rfind(aside, 0) == 0) ::unlink(name.c_str());
  ::_exit(PowerCutExit);
}


// --- The recorder behind Explore ------------------------------------------

namespace recorder {

// One change not yet flushed. Data changes are tied to a node and not to a name, so they follow
// the file through renames. Name and Unname use Folder and From only.
struct Op {
  enum Kind { Write, Size, Perm, Name, Unname, Rename } K;
  unsigned long long Node = 0;
  std::string Folder, From, ToFolder, To;  // names: From (and To in ToFolder)
  int64_t At = 0;                          // Write: offset; Size: length
  std::string Bytes;
  unsigned Mode = 0;
};

std::mutex guard;  // calls may come from more than one thread
bool on = false;
std::vector<std::string> folders;
std::map<unsigned long long, std::string> folderOfNode;
std::string keep, statesFile;
bool prefixesOnly = false;
// The disk if none of the pending changes got through. The order of pending is the order of the
// calls, and Commit keeps it for what remains.
DiskState durable;
std::vector<Op> pending;
// Nodes whose data changes are recorded: entries found in the watched folders by Start and files
// created there later.
std::set<unsigned long long> tracked;
std::vector<long> changing;

void Changed() {
  // Several changes under one call number are entered once.
  if (changing.empty() || changing.back() != calls) changing.push_back(calls);
}

std::string RealFolder(const std::string& dir) {
  char buf[PATH_MAX];
  if (::realpath(dir.c_str(), buf) == nullptr) return {};
  return buf;
}

// The watched folder and name of a path; false for a path elsewhere.
bool Where(const char* path, std::string& folder, std::string& name) {
  std::string p(path);
  size_t slash = p.rfind('/');
  // "A" gives ".", "/A" gives "/" and "/d/A" gives "/d". Only the folder is resolved, so the last
  // part may be a link or a name that no longer exists.
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : p.substr(0, slash);
  name = slash == std::string::npos ? p : p.substr(slash + 1);
  folder = RealFolder(dir);
  for (const std::string& f : folders)
    if (f == folder) return true;
  return false;
}

// A second hard link keeps the node alive after the program deletes the file, so its number cannot
// pass to a new file during the run. Hard links do not cross file systems, so the keep folder must
// be on the same one. EEXIST only means that the node is kept already.
void Keep(const std::string& path, unsigned long long node) {
  const std::string kept = keep + "/" + std::to_string(node);
  if (::link(path.c_str(), kept.c_str()) != 0 && errno != EEXIST) std::perror(("keep " + path).c_str());
}

// When fstat fails, the result is 0 and *out stays untouched, which is why callers that look at
// the mode pass a zeroed struct.
unsigned long long NodeOfFd(int fd, struct stat* out = nullptr) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return 0;
  if (out != nullptr) *out = st;
  return st.st_ino;
}

// Takes the present contents of the watched folders as durable. The caller holds guard, and the
// system is called directly so that nothing here is counted.
void Start() {
  durable = DiskState{};
  changing.clear();
  pending.clear();
  tracked.clear();
  folderOfNode.clear();
  for (const std::string& folder : folders) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) folderOfNode[st.st_ino] = folder;
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) continue;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "/" + name;
      if (::lstat(path.c_str(), &st) != 0) continue;
      DiskFile f;
      f.Perm = st.st_mode & 07777;
      if (S_ISLNK(st.st_mode)) {
        char buf[4096];
        ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        f.Link = true;
        f.Bytes.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
      } else if (S_ISREG(st.st_mode)) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        f.Bytes = ContentsOf(fd);
        ::close(fd);
        Keep(path, st.st_ino);
      } else {
        continue;
      }
      durable.Names[path] = st.st_ino;
      durable.Nodes[st.st_ino] = f;
      tracked.insert(st.st_ino);
    }
    ::closedir(d);
  }
  on = true;
}

void Apply(DiskState& s, const Op& op) {
  switch (op.K) {
    case Op::Write: {
      std::string& b = s.Nodes[op.Node].Bytes;
      const size_t end = static_cast<size_t>(op.At) + op.Bytes.size();
      // A write past the end leaves zeros in the gap: with 100 bytes present, 10 bytes written at
      // 512 make 522, of which 100 to 511 are zero.
      if (b.size() < end) b.resize(end, '\0');
      b.replace(static_cast<size_t>(op.At), op.Bytes.size(), op.Bytes);
      break;
    }
    case Op::Size: s.Nodes[op.Node].Bytes.resize(static_cast<size_t>(op.At), '\0'); break;
    case Op::Perm: s.Nodes[op.Node].Perm = op.Mode; break;
    case Op::Name: s.Names[op.Folder + "/" + op.From] = op.Node; break;
    case Op::Unname: {
      auto it = s.Names.find(op.Folder + "/" + op.From);
      // Changes may be applied out of turn, so the name must still lead to this node. If T was
      // renamed over A and A then deleted, the deletion applied alone finds the older file under A
      // and leaves it there.
      if (it != s.Names.end() && it->second == op.Node) s.Names.erase(it);
      break;
    }
    case Op::Rename: {
      auto it = s.Names.find(op.Folder + "/" + op.From);
      if (it != s.Names.end() && it->second == op.Node) s.Names.erase(it);
      // The target name is taken over whatever it led to, as rename replaces an existing file.
      s.Names[op.ToFolder + "/" + op.To] = op.Node;
      break;
    }
  }
}

// What fsync makes durable: a file's data, or a folder's names.
void Commit(int fd) {
  struct stat st {};
  const unsigned long long node = NodeOfFd(fd, &st);
  const bool folder = S_ISDIR(st.st_mode);
  std::string path;
  if (folder) {
    auto it = folderOfNode.find(node);
    if (it == folderOfNode.end()) return;
    path = it->second;
  }
  std::vector<Op> rest;
  for (Op& op : pending) {
    const bool names = op.K == Op::Name || op.K == Op::Unname || op.K == Op::Rename;
    // Flushing a file commits its data, size and mode but not its name, which waits for a flush of
    // the folder. A rename between two folders is committed whole by a flush of either one.
    const bool hit = folder ? names && (op.Folder == path || op.ToFolder == path) : !names && op.Node == node;
    if (hit) Apply(durable, op);
    else rest.push_back(std::move(op));
  }
  pending.swap(rest);
}

void Put(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
void Put(std::string& out, const std::string& b) {
  Put(out, static_cast<uint64_t>(b.size()));
  out += b;
}
// Past the end the result is 0 and the position still moves on, so the loops in Deserialize and
// ReadStates stop on input that was cut short.
uint64_t Get(const std::string& in, size_t& at) {
  uint64_t v = 0;
  if (at + sizeof v <= in.size()) std::memcpy(&v, in.data() + at, sizeof v);
  at += sizeof v;
  return v;
}
std::string GetBytes(const std::string& in, size_t& at) {
  const uint64_t n = Get(in, at);
  std::string b = at <= in.size() ? in.substr(at, n) : std::string();
  at += n;
  return b;
}

// A state as bytes: its names and the files they reach, nothing unreachable.
std::string Serialize(const DiskState& s) {
  std::string out;
  Put(out, s.Names.size());
  // Both the names and this set are sorted, so equal disks give equal bytes and the result can
  // serve as a key.
  std::set<unsigned long long> reached;
  for (const auto& [path, node] : s.Names) {
    Put(out, path);
    Put(out, node);
    reached.insert(node);
  }
  Put(out, reached.size());
  for (unsigned long long node : reached) {
    auto it = s.Nodes.find(node);
    // A named node without recorded contents is written as a default file, so each name in the
    // output has its node there too, as Restore requires.
    const DiskFile f = it == s.Nodes.end() ? DiskFile{} : it->second;
    Put(out, node);
    // The mode takes the low 12 bits and bit 16 marks a link: a link with mode 0777 gives 65536 +
    // 511 = 66047.
    Put(out, (f.Link ? 1u << 16 : 0u) | f.Perm);
    Put(out, f.Bytes);
  }
  return out;
}

DiskState Deserialize(const std::string& in, size_t& at) {
  DiskState s;
  for (uint64_t n = Get(in, at); n > 0 && at < in.size(); --n) {
    std::string path = GetBytes(in, at);
    s.Names[path] = Get(in, at);
  }
  for (uint64_t n = Get(in, at); n > 0 && at < in.size(); --n) {
    const unsigned long long node = Get(in, at);
    const uint64_t bits = Get(in, at);
    DiskFile f;
    f.Link = (bits >> 16) & 1;
    f.Perm = bits & 07777;
    f.Bytes = GetBytes(in, at);
    s.Nodes[node] = f;
  }
  return s;
}

// Whether a change that gets to the disk out of turn can make a disk of
// its own: a name always; data only of a file a flushed name leads to.
// (Data of a file no flushed name leads to is seen only through a name not
// yet flushed; that name overtaking the data shows the data missing.)
bool Matters(const Op& op) {
  if (op.K == Op::Name || op.K == Op::Unname || op.K == Op::Rename) return true;
  for (const auto& [path, node] : durable.Names)
    if (node == op.Node) return true;
  return false;
}

// The disks a power cut now may leave, each once.
std::vector<std::string> Explore() {
  std::vector<std::string> out;
  std::set<std::string> seen;
  auto add = [&](const DiskState& st) {
    std::string key = Serialize(st);
    if (seen.insert(key).second) out.push_back(std::move(key));
  };
  // One change that overtakes others overtakes at most this many: enough
  // for every operation here, and a bound on a long run of writes.
  constexpr size_t Overtakes = 8;
  // Holds the durable state plus the first i changes, in order. With prefixesOnly, n pending
  // changes therefore give at most n + 1 disks.
  DiskState prefix = durable;
  add(prefix);
  for (size_t i = 0; i < pending.size(); ++i) {
    if (!prefixesOnly) {
      // Change j reaches the disk while i to j - 1 do not. For a write W followed by a rename R
      // the disks are: neither, R alone, W alone, and both.
      for (size_t j = i + 1; j < pending.size() && j <= i + Overtakes; ++j) {
        if (!Matters(pending[j])) continue;
        DiskState s = prefix;
        Apply(s, pending[j]);
        add(s);
      }
      const Op& w = pending[i];
      if (w.K == Op::Write && Matters(w)) {
        std::vector<int64_t> cuts;
        // Cuts fall on multiples of 512 in the file, not in the write: 600 bytes at 500 end at
        // 1100 and are cut at 512 and 1024. The cut at 512 leaves a head of 12 bytes and a tail of
        // 588.
        for (int64_t b = (w.At / 512 + 1) * 512; b < w.At + static_cast<int64_t>(w.Bytes.size()); b += 512)
          cuts.push_back(b);
        // The first sector, the middle one and the last one, for a long write.
        if (cuts.size() > 3) cuts = {cuts.front(), cuts[cuts.size() / 2], cuts.back()};
        for (int64_t b : cuts) {
          const size_t k = static_cast<size_t>(b - w.At);
          Op head = w, tail = w;
          head.Bytes = w.Bytes.substr(0, k);
          tail.At = b;
          tail.Bytes = w.Bytes.substr(k);
          // Either part may arrive without the other. With the tail alone, the head's place shows
          // the old bytes, or zeros where the file was shorter.
          DiskState s = prefix;
          Apply(s, head);
          add(s);
          s = prefix;
          Apply(s, tail);
          add(s);
        }
      }
    }
    Apply(prefix, pending[i]);
    add(prefix);
  }
  return out;
}

// Writes the number of states and then the states back to back, as ReadStates expects. The caller
// holds guard to the end of the process, so no other thread changes pending meanwhile.
[[noreturn]] void Cut() {
  std::string all;
  const std::vector<std::string> states = Explore();
  Put(all, states.size());
  for (const std::string& st : states) all += st;
  int fd = ::open(statesFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    ssize_t ignored = ::write(fd, all.data(), all.size());
    (void)ignored;
    ::close(fd);
  }
  ::_exit(PowerCutExit);
}

// The hooks, after each call that went through.
void Opened(const char* path, int flags, bool existed, int fd) {
  std::lock_guard<std::mutex> hold(guard);
  if (!on || fd < 0) return;
  std::string folder, name;
  if (!Where(path, folder, name)) return;
  struct stat st {};
  const unsigned long long node = NodeOfFd(fd, &st);
  if (!S_ISREG(st.st_mode)) return;
  if ((flags & O_CREAT) && !existed) {
    // The file is entered as an empty one at once, while its name is only pending. A disk on which
    // the name overtakes the data thus shows an empty file.
    durable.Nodes[node] = DiskFile{false, "", static_cast<unsigned>(st.st_mode & 07777)};
    tracked.insert(node);
    Keep(folder + "/" + name, node);
    pending.push_back(Op{Op::Name, node, folder, name, "", "", 0, "", 0});
    Changed();
  } else if ((flags & O_TRUNC) && tracked.count(node)) {
    pending.push_back(Op{Op::Size, node, "", "", "", "", 0, "", 0});
    Changed();
  }
}

void DataOp(int fd, Op::Kind k, int64_t at, std::string bytes = {}, unsigned mode = 0) {
  std::lock_guard<std::mutex> hold(guard);
  if (!on) return;
  struct stat st {};
  const unsigned long long node = NodeOfFd(fd, &st);
  if (!tracked.count(node)) return;
  Changed();
  if (k == Op::Size && at < 0) at = st.st_size;  // as fallocate left it
  // A run of writes, each where the one before ended, reaches the disk as
  // one long write would: in sectors, in any order (see the tears below).
  if (k == Op::Write && !pending.empty()) {
    Op& last = pending.back();
    // 257 bytes at 0 followed by 257 at 257 become one write of 514 at 0. Only the last pending
    // change is looked at, so a change to another file in between keeps the two apart.
    if (last.K == Op::Write && last.Node == node && last.At + static_cast<int64_t>(last.Bytes.size()) == at) {
      last.Bytes += bytes;
      return;
    }
  }
  pending.push_back(Op{k, node, "", "", "", "", at, std::move(bytes), mode});
}

void Flushed(int fd) {
  std::lock_guard<std::mutex> hold(guard);
  if (!on) return;
  Commit(fd);
  // A successful flush is entered even if it found nothing to commit.
  Changed();
}

unsigned long long NodeOfPath(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0 ? st.st_ino : 0;
}

void Renamed(const char* from, const char* to, unsigned long long node) {
  std::lock_guard<std::mutex> hold(guard);
  if (!on) return;
  std::string f1, n1, f2, n2;
  const bool a = Where(from, f1, n1), b = Where(to, f2, n2);
  // One watched end is enough: a file moved in gains a name there, and one moved out loses it.
  if (a || b) {
    pending.push_back(Op{Op::Rename, node, f1, n1, f2, n2, 0, "", 0});
    Changed();
  }
}

void Unlinked(const char* path, unsigned long long node) {
  std::lock_guard<std::mutex> hold(guard);
  if (!on) return;
  std::string folder, name;
  if (Where(path, folder, name)) {
    pending.push_back(Op{Op::Unname, node, folder, name, "", "", 0, "", 0});
    Changed();
  }
}

}  // namespace recorder

// Before each call: true when this call is to fail (errno is set then).
bool Intercept() {
  // Each number is handed out once, so the fault strikes a single call and later ones go through,
  // which lets the program's error handling run.
  const long n = ++calls;
  if (mode == Mode::Off || n != target) return false;
  fired = true;
  switch (mode) {
    case Mode::Fail: errno = injected; return true;
    case Mode::Kill: ::_exit(KillExit);
    case Mode::PowerCut: CutPower();
    // The signal arrives before the call, and the call is then carried out if the process lives
    // on.
    case Mode::Signal: ::raise(SIGTERM); return false;
    case Mode::Explore: {
      std::lock_guard<std::mutex> hold(recorder::guard);
      recorder::Cut();
    }
    case Mode::Off: break;
  }
  return false;
}

}  // namespace

// Starts the count anew. Except in Signal mode the call with number n itself is not carried out,
// apart from a failing Close; a power cut shows the disk as it was before that call.
void Arm(Mode m, long n, int err) {
  mode = m;
  target = n;
  calls = 0;
  injected = err;
  fired = false;
  if (m == Mode::PowerCut) SnapshotDirectory();
  std::lock_guard<std::mutex> hold(recorder::guard);
  recorder::on = false;
  if (m == Mode::Explore) recorder::Start();
}

// The count, the fired flag and the list of changing calls stay readable afterwards.
void Disarm() {
  mode = Mode::Off;
  std::lock_guard<std::mutex> hold(recorder::guard);
  recorder::on = false;
}

void Watch(const std::vector<std::string>& folders, std::string keepDir, std::string statesFile, bool prefixesOnly) {
  std::lock_guard<std::mutex> hold(recorder::guard);
  recorder::folders.clear();
  // Where compares resolved paths, so the folders are stored resolved and must exist by now. The
  // keep folder and the states file stay as given, so relative ones depend on the directory
  // current at the time of use.
  for (const std::string& f : folders) recorder::folders.push_back(recorder::RealFolder(f));
  recorder::keep = std::move(keepDir);
  recorder::statesFile = std::move(statesFile);
  recorder::prefixesOnly = prefixesOnly;
}

std::vector<DiskState> ReadStates(const std::string& statesFile) {
  std::vector<DiskState> out;
  std::string all;
  int fd = ::open(statesFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  all = ContentsOf(fd);
  ::close(fd);
  size_t at = 0;
  for (uint64_t n = recorder::Get(all, at); n > 0 && at < all.size(); --n) out.push_back(recorder::Deserialize(all, at));
  return out;
}

std::vector<long> ChangingCalls() {
  std::lock_guard<std::mutex> hold(recorder::guard);
  return recorder::changing;
}

std::string KeyOf(const DiskState& state) {
  // Node numbers by order of first use, so that the same disk made by
  // another run (whose files got other numbers) has the same key.
  std::map<unsigned long long, unsigned long long> number;
  DiskState same;
  for (const auto& [path, node] : state.Names) {
    // Nodes 81 and 40, met in this order, become 1 and 2. A second name for node 81 finds it
    // present and gets 1 again, so hard links stay visible in the key.
    const auto it = number.emplace(node, number.size() + 1).first;
    // The folder by its own name, not by where the run made it.
    const size_t last = path.rfind('/'), before = last == 0 ? 0 : path.rfind('/', last - 1);
    // "/tmp/run7/data/F" is cut to "/data/F".
    same.Names[path.substr(before == std::string::npos ? 0 : before)] = it->second;
    if (auto f = state.Nodes.find(node); f != state.Nodes.end()) same.Nodes[it->second] = f->second;
  }
  return recorder::Serialize(same);
}

void Restore(const DiskState& state, const std::vector<std::string>& folders, const std::string& keepDir) {
  for (const std::string& folder : folders) {
    DIR* d = ::opendir(folder.c_str());
    if (d == nullptr) continue;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(folder + "/" + name);
    }
    ::closedir(d);
    // The names are collected before any is deleted, so the listing is not read while it changes.
    // All must be gone before the links are made, since link fails on an existing name.
    for (const std::string& p : names) ::unlink(p.c_str());
  }
  for (const auto& [node, f] : state.Nodes) {
    if (f.Link) continue;
    const std::string kept = keepDir + "/" + std::to_string(node);
    // Writing through the kept link changes the file in place, so it returns under its old node
    // number.
    int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    ssize_t ignored = ::write(fd, f.Bytes.data(), f.Bytes.size());
    (void)ignored;
    ::fchmod(fd, f.Perm);
    ::close(fd);
  }
  for (const auto& [path, node] : state.Names) {
    // Throws if a name has no node entry; Serialize writes one for each name.
    const DiskFile& f = state.Nodes.at(node);
    if (f.Link) {
      if (::symlink(f.Bytes.c_str(), path.c_str()) != 0) std::perror("symlink");
    } else if (::link((keepDir + "/" + std::to_string(node)).c_str(), path.c_str()) != 0) {
      std::perror("link");
    }
  }
}
long Calls() { return calls; }
// False if fewer calls were made than the number armed. The modes that end the process leave
// nobody there to ask.
bool Fired() { return fired; }

std::vector<Folder> TakeFlushedFolders() {
  std::vector<Folder> out;
  out.swap(flushedFolders);
  return out;
}

}  // namespace faulty_os

namespace os {

using faulty_os::Intercept;

namespace {
bool Recording() { return faulty_os::mode == faulty_os::Mode::Explore; }
}  // namespace

int Open(const char* path, int flags, mode_t m) {
  if (Intercept()) return -1;
  struct stat st;
  // Has to be asked before the open; afterwards a new file and an old one look the same.
  const bool existed = Recording() && ::lstat(path, &st) == 0;
  int fd = ::open(path, flags, m);
  if (Recording()) faulty_os::recorder::Opened(path, flags, existed, fd);
  return fd;
}
int Close(int fd) {
  if (Intercept()) {
    ::close(fd);  // a failed close has still closed the descriptor
    return -1;
  }
  return ::close(fd);
}
// Calls that change nothing on the disk are counted too; ChangingCalls tells which numbers matter
// for Explore.
ssize_t Read(int fd, void* buf, size_t n) { return Intercept() ? -1 : ::read(fd, buf, n); }
ssize_t Pread(int fd, void* buf, size_t n, off_t at) { return Intercept() ? -1 : ::pread(fd, buf, n, at); }
ssize_t Pwrite(int fd, const void* buf, size_t n, off_t at) {
  if (Intercept()) return -1;
  ssize_t r = ::pwrite(fd, buf, n, at);
  // Records the r bytes that were written and not the n asked for, as a write may be short.
  if (r > 0 && Recording())
    faulty_os::recorder::DataOp(fd, faulty_os::recorder::Op::Write, at,
                                std::string(static_cast<const char*>(buf), static_cast<size_t>(r)));
  return r;
}
ssize_t Write(int fd, const void* buf, size_t n) {
  if (Intercept()) return -1;
  ssize_t r = ::write(fd, buf, n);
  // Appends: where the bytes went shows in the offset after them.
  if (r > 0 && Recording()) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    // In append mode, 257 bytes added to a file of 514 leave the offset at 771, so they went to
    // 514. On a pipe lseek gives -1 and nothing is recorded.
    if (end >= r)
      faulty_os::recorder::DataOp(fd, faulty_os::recorder::Op::Write, end - r,
                                  std::string(static_cast<const char*>(buf), static_cast<size_t>(r)));
  }
  return r;
}
int Fsync(int fd) {
  if (Intercept()) return -1;
  int r = ::fsync(fd);
  if (r == 0) faulty_os::RecordFlush(fd);
  if (r == 0 && Recording()) faulty_os::recorder::Flushed(fd);
  return r;
}
int Ftruncate(int fd, off_t length) {
  if (Intercept()) return -1;
  int r = ::ftruncate(fd, length);
  if (r == 0 && Recording()) faulty_os::recorder::DataOp(fd, faulty_os::recorder::Op::Size, length);
  return r;
}
int Fstat(int fd, struct stat* st) { return Intercept() ? -1 : ::fstat(fd, st); }
int Lstat(const char* path, struct stat* st) { return Intercept() ? -1 : ::lstat(path, st); }
int Openat(int dir, const char* path, int flags, mode_t m) {
  if (Intercept()) return -1;
  struct stat st;
  const bool existed = Recording() && ::fstatat(dir, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
  int fd = ::openat(dir, path, flags, m);
  if (Recording() && fd >= 0) {
    // The recorder knows files by their paths: the folder's own, then the name.
    std::string full = path;
    if (full.empty() || full[0] != '/') {
      char folder[4096];
      const std::string link = "/proc/self/fd/" + std::to_string(dir);
      const ssize_t len = ::readlink(link.c_str(), folder, sizeof folder);
      // For AT_FDCWD there is no such link, so the path stays relative and is resolved from the
      // current directory, which is what it means.
      if (len > 0) full = std::string(folder, static_cast<size_t>(len)) + "/" + full;
    }
    faulty_os::recorder::Opened(full.c_str(), flags, existed, fd);
  }
  return fd;
}
int Fstatat(int dir, const char* path, struct stat* st, int flags) {
  return Intercept() ? -1 : ::fstatat(dir, path, st, flags);
}
ssize_t Readlinkat(int dir, const char* path, char* buf, size_t n) {
  return Intercept() ? -1 : ::readlinkat(dir, path, buf, n);
}
int Rename(const char* from, const char* to) {
  if (Intercept()) return -1;
  // The node is looked up first, because after the rename the old name no longer leads to it.
  const unsigned long long node = Recording() ? faulty_os::recorder::NodeOfPath(from) : 0;
  int r = ::rename(from, to);
  if (r == 0 && Recording()) faulty_os::recorder::Renamed(from, to, node);
  return r;
}
int Unlink(const char* path) {
  if (Intercept()) return -1;
  const unsigned long long node = Recording() ? faulty_os::recorder::NodeOfPath(path) : 0;
  int r = ::unlink(path);
  if (r == 0 && Recording()) faulty_os::recorder::Unlinked(path, node);
  return r;
}
namespace {
// The recorder knows files by their paths: the folder's own, then the name.
std::string PathAt(int dir, const char* path) {
  std::string full = path;
  if (dir == AT_FDCWD || (!full.empty() && full[0] == '/')) return full;
  char folder[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(dir);
  const ssize_t len = ::readlink(link.c_str(), folder, sizeof folder);
  return len > 0 ? std::string(folder, static_cast<size_t>(len)) + "/" + full : full;
}
}  // namespace
int Renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (Intercept()) return -1;
  const std::string a = PathAt(fromDir, from), b = PathAt(toDir, to);
  const unsigned long long node = Recording() ? faulty_os::recorder::NodeOfPath(a.c_str()) : 0;
  int r = ::renameat(fromDir, from, toDir, to);
  if (r == 0 && Recording()) faulty_os::recorder::Renamed(a.c_str(), b.c_str(), node);
  return r;
}
int RenameatNoReplace(int fromDir, const char* from, int toDir, const char* to) {
  if (Intercept()) return -1;
  const std::string a = PathAt(fromDir, from), b = PathAt(toDir, to);
  const unsigned long long node = Recording() ? faulty_os::recorder::NodeOfPath(a.c_str()) : 0;
  // If the target exists the call fails and changes nothing, so nothing is recorded.
  int r = ::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE);
  if (r == 0 && Recording()) faulty_os::recorder::Renamed(a.c_str(), b.c_str(), node);
  return r;
}
int Unlinkat(int dir, const char* path) {
  if (Intercept()) return -1;
  const std::string a = PathAt(dir, path);
  const unsigned long long node = Recording() ? faulty_os::recorder::NodeOfPath(a.c_str()) : 0;
  int r = ::unlinkat(dir, path, 0);
  if (r == 0 && Recording()) faulty_os::recorder::Unlinked(a.c_str(), node);
  return r;
}
int Fchmod(int fd, mode_t m) {
  if (Intercept()) return -1;
  int r = ::fchmod(fd, m);
  if (r == 0 && Recording()) faulty_os::recorder::DataOp(fd, faulty_os::recorder::Op::Perm, 0, {}, m & 07777);
  return r;
}
int Access(const char* path, int m) { return Intercept() ? -1 : ::access(path, m); }
int Faccessat(int dir, const char* path, int m) { return Intercept() ? -1 : ::faccessat(dir, path, m, 0); }
int Fallocate(int fd, off_t length) {
  if (Intercept()) return -1;
  int r = ::fallocate(fd, 0, 0, length);
  // The length is left to fstat, because fallocate never shrinks a file: 500 asked for on a file
  // of 1000 leaves 1000.
  if (r == 0 && Recording()) faulty_os::recorder::DataOp(fd, faulty_os::recorder::Op::Size, -1);
  return r;
}
int StartWriteback(int fd, off_t at, off_t length) {
  // Only starts writing and promises no durability, so the recorder does not treat it as a flush.
  return Intercept() ? -1 : ::sync_file_range(fd, at, length, SYNC_FILE_RANGE_WRITE);
}
int Flock(int fd, int operation) { return Intercept() ? -1 : ::flock(fd, operation); }
void* MapForReading(int fd, size_t length, off_t at) {
  if (Intercept()) return nullptr;
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, at);
  // Callers see one failure value, null, for an injected and for a real error.
  return p == MAP_FAILED ? nullptr : p;
}
// Not counted, so it shifts no call number and cannot be made to fail.
void Unmap(void* base, size_t length) { ::munmap(base, length); }

}  // namespace os
