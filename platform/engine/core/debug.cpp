/*
 * Turns a logging call into text with a named stack and passes it on in a fixed order. The public
 * calls reach Emit, directly or through EmitException; Emit gathers the stack, writes to the
 * console and the log file, then serves the threaded listeners and last the main-thread ones. For
 * the latter, an entry from another thread waits in a bounded queue until DispatchMainThreadLog
 * runs on the main thread. All of this shares one LogState, whose three mutexes guard output,
 * listener lists and queue; none is held while a listener runs. Stack capture counts the frames to
 * skip, so adding a call layer means raising those counts.
 */
#include "platform/engine/core/debug.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/engine/core/application.h"
#include "platform/engine/core/main_thread.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/type_name.h"

namespace ostrel {
namespace {

// Keeps the compiler from turning the last call of a logging routine into a
// jump, which would drop that routine's frame and shift the frames skipped.
inline void NoTailCall() { asm volatile("" ::: "memory"); }

// The limit applies before any frame is skipped: a plain Debug::Log skips three, which leaves at
// most 61 for the caller. Deeper stacks lose their outermost callers, main among them.
constexpr int kMaxFrames = 64;
// When the queue is full, Emit drops the oldest entry to make room and counts the loss.
constexpr size_t kMainQueueLimit = 10000;

// ---------------------------------------------------------------------------
// Symbols of the executable. Our own code is linked into the executable, whose
// symbols are not exported, so dladdr cannot name its functions; the symbol
// table is read once from the file instead.

class ExecutableSymbols {
 public:
  // The first stack trace pays for reading the symbol table. The language makes this
  // initialisation run once even when several threads log their first entry together; afterwards
  // the object is only read, so lookups take no lock.
  static ExecutableSymbols& Get() {
    static ExecutableSymbols* instance = new ExecutableSymbols();  // never destroyed
    return *instance;
  }

  // Takes a run-time address. Ranges are half-open, so an address equal to hi belongs to whatever
  // is mapped next.
  bool Contains(uintptr_t address) const {
    for (const auto& [lo, hi] : ranges_) {
      if (address >= lo && address < hi) return true;
    }
    return false;
  }
  uintptr_t bias() const { return bias_; }
  const std::string& module() const { return module_; }

  // The mangled name of the function holding the file address, or nullptr.
  const char* Find(uint64_t fileAddress, uint64_t* start) const {
    // upper_bound finds the first symbol that starts after the address, so the one before it is
    // the only candidate. With functions at 0x1000 (size 0x40) and 0x1100, address 0x1020 steps
    // back to 0x1000 and matches, while 0x1050 lies past 0x1040, in the gap, and gives nullptr.
    auto it = std::upper_bound(symbols_.begin(), symbols_.end(), fileAddress,
                               [](uint64_t a, const Symbol& s) { return a < s.start; });
    // Also covers an empty table, which is what a failed LoadSymbolTable leaves behind.
    if (it == symbols_.begin()) return nullptr;
    --it;
    if (fileAddress >= it->start + it->size) return nullptr;
    *start = it->start;
    return strtab_ + it->name;
  }

 private:
  struct Symbol {
    // A file address, without the load bias; SymbolizeFrames subtracts the bias before it calls
    // Find.
    uint64_t start;
    uint64_t size;
    // Byte offset into strtab_, not a pointer.
    uint32_t name;
  };

  ExecutableSymbols() {
    // The callback must be a plain function pointer, so the lambda captures nothing and gets the
    // object through the data argument.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
          auto* self = static_cast<ExecutableSymbols*>(data);
          // The first entry is the main program.
          self->bias_ = info->dlpi_addr;
          for (int i = 0; i < info->dlpi_phnum; ++i) {
            const auto& ph = info->dlpi_phdr[i];
            // Only loadable segments occupy memory at run time; the other headers describe data
            // inside them or none at all.
            if (ph.p_type != PT_LOAD) continue;
            uintptr_t lo = info->dlpi_addr + ph.p_vaddr;
            self->ranges_.emplace_back(lo, lo + ph.p_memsz);
          }
          // A non-zero result ends the walk, which keeps the shared libraries out of ranges_.
          return 1;
        },
        this);
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it. If the call fails, module_
    // stays "?".
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n > 0) {
      path[n] = '\0';
      module_ = std::filesystem::path(path).filename().string();
    }
    LoadSymbolTable();
  }

  // Fills symbols_ and strtab_ from the executable's ELF file. Every early return leaves symbols_
  // empty; Find then gives nullptr and SymbolizeFrames falls back to dladdr, so a failure costs
  // names but no log entries.
  void LoadSymbolTable() {
    int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) {
      close(fd);
      return;
    }
    size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping outlives the descriptor, so it can be closed before the result is checked.
    close(fd);
    if (map == MAP_FAILED) return;
    const auto* base = static_cast<const uint8_t*>(map);
    const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(base);
    if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64 ||
        eh->e_shentsize != sizeof(Elf64_Shdr) || eh->e_shoff == 0 ||
        eh->e_shoff + uint64_t{eh->e_shnum} * sizeof(Elf64_Shdr) > size) {
      munmap(map, size);
      return;
    }
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(base + eh->e_shoff);
    const Elf64_Shdr* table = nullptr;
    // The full symbol table is preferred because it also holds functions that are not exported. A
    // stripped executable lacks it, and the second pass then settles for the dynamic symbols.
    for (int pass = 0; pass < 2 && table == nullptr; ++pass) {
      uint32_t wanted = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
      for (int i = 0; i < eh->e_shnum; ++i) {
        if (sections[i].sh_type == wanted) table = &sections[i];
      }
    }
    if (table == nullptr || table->sh_link >= eh->e_shnum ||
        table->sh_offset + table->sh_size > size) {
      munmap(map, size);
      return;
    }
    // For a symbol table, sh_link is the index of the section that holds its names.
    const Elf64_Shdr& names = sections[table->sh_link];
    if (names.sh_offset + names.sh_size > size || names.sh_size == 0) {
      munmap(map, size);
      return;
    }
    strtab_ = reinterpret_cast<const char*>(base + names.sh_offset);
    const auto* syms = reinterpret_cast<const Elf64_Sym*>(base + table->sh_offset);
    size_t count = table->sh_size / sizeof(Elf64_Sym);
    for (size_t i = 0; i < count; ++i) {
      const Elf64_Sym& s = syms[i];
      // Keeps functions that are defined here and have a size. Imported symbols have no address in
      // this file, and Find could never match a symbol of size 0.
      if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_shndx == SHN_UNDEF || s.st_size == 0 ||
          s.st_name >= names.sh_size) {
        continue;
      }
      symbols_.push_back({s.st_value, s.st_size, s.st_name});
    }
    // Find does a binary search and relies on this order.
    std::sort(symbols_.begin(), symbols_.end(),
              [](const Symbol& a, const Symbol& b) { return a.start < b.start; });
    // The mapping stays for the names; it is paged in only where read.
  }

  uintptr_t bias_ = 0;
  std::vector<std::pair<uintptr_t, uintptr_t>> ranges_;
  std::string module_ = "?";
  std::vector<Symbol> symbols_;
  // Points into the file mapping, which therefore must stay mapped as long as names are looked up.
  const char* strtab_ = nullptr;
};

// Names that are not mangled, such as main, make the demangler report an error and come back
// unchanged; SymbolizeFrames relies on that when it compares with "main". The demangler allocates
// with malloc, hence std::free.
std::string Demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                             std::free);
  if (status == 0 && out) return out.get();
  return name;
}

// Demangling is the costly part of a stack trace and the same functions log
// again and again.
class DemangleCache {
 public:
  // The key is the function's start address, so all call sites within one function share an entry.
  // The result is a copy, since another thread may clear the map once the lock is released.
  std::string Get(uintptr_t key, const char* mangled) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = names_.find(key);
    if (it != names_.end()) return it->second;
    // Bounds the memory by starting over: the check comes before the insert, so the map holds at
    // most 8193 names.
    if (names_.size() > 8192) names_.clear();
    return names_.emplace(key, Demangle(mangled)).first->second;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<uintptr_t, std::string> names_;
};

DemangleCache& Cache() {
  static DemangleCache* cache = new DemangleCache();
  return *cache;
}

std::string Hex(uintptr_t value) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "0x%lx", static_cast<unsigned long>(value));
  return buf;
}

// Stores raw return addresses, innermost first. It must not be inlined, since its own frame is the
// one counted by the 1 below. The name filter in SymbolizeFrames knows only the Debug and
// Exception prefixes, so helpers such as Emit disappear through `skip` alone.
[[gnu::noinline]] void CaptureFrames(std::vector<void*>& out, int skip) {
  std::array<void*, kMaxFrames> buffer{};
  int n = backtrace(buffer.data(), kMaxFrames);
  int first = 1 + skip;  // this function, then the callers asked to be skipped
  out.clear();
  for (int i = first; i < n; ++i) out.push_back(buffer[i]);
}

// ---------------------------------------------------------------------------

struct Listener {
  int id = 0;
  Application::LogCallback callback;
  // Needed because a thread may still be walking an older list that contains this listener after
  // it was removed.
  std::atomic<bool> removed{false};
  std::atomic<int> in_flight{0};  // calls running now, on any thread
};
using ListenerList = std::vector<std::shared_ptr<Listener>>;

// Owns copies of the text, since the writing thread has moved on by the time the main thread reads
// it.
struct QueuedEntry {
  std::string message;
  std::string stack;
  LogType type;
};

struct LogState {
  // Indexed by the LogType value; Index keeps other values out of the array.
  std::array<std::atomic<StackTraceLogType>, 5> modes{};
  std::atomic<bool> console{true};
#ifdef NDEBUG
  std::atomic<bool> debug_build{false};
#else
  std::atomic<bool> debug_build{true};
#endif

  // Guards file_fd and file_path, and keeps entries of different threads from mixing in the
  // output.
  std::mutex output_mutex;
  int file_fd = -1;
  std::string file_path;

  std::mutex listener_mutex;
  // A published list is never changed. Adding or removing builds a new list and swaps the pointer,
  // so a thread delivering from the old one is not disturbed.
  std::shared_ptr<const ListenerList> threaded = std::make_shared<ListenerList>();
  std::shared_ptr<const ListenerList> main = std::make_shared<ListenerList>();
  int next_id = 1;

  std::mutex queue_mutex;
  std::deque<QueuedEntry> queue;
  // Entries lost since the last dispatch; guarded by queue_mutex like the queue.
  size_t dropped = 0;

  LogState() {
    for (auto& m : modes) m.store(StackTraceLogType::ScriptOnly);
    modes[static_cast<int>(LogType::Exception)].store(StackTraceLogType::Full);
  }
};

// Never destroyed: threads may log while the process exits.
LogState& State() {
  static LogState* state = new LogState();
  return *state;
}

// A value outside the enum counts as Log: 7, for example, gives 3.
int Index(LogType type) {
  int i = static_cast<int>(type);
  return (i >= 0 && i < 5) ? i : static_cast<int>(LogType::Log);
}

// Listener ids being called on this thread: a listener that logs does not get
// its own nested entries.
thread_local std::vector<int> t_active_listeners;

// Calls each listener with no lock held, so a callback may log, add or remove listeners. A
// listener already running on this thread is passed over; two listeners that log in answer to each
// other therefore stop after one nested call each.
void Deliver(const ListenerList& listeners, const std::string& message, const std::string& stack,
             LogType type) {
  for (const auto& listener : listeners) {
    if (std::find(t_active_listeners.begin(), t_active_listeners.end(), listener->id) !=
        t_active_listeners.end()) {
      continue;
    }
    // Counted before the removed check, so that Remove can wait for calls in flight.
    listener->in_flight.fetch_add(1);
    if (listener->removed.load()) {
      listener->in_flight.fetch_sub(1);
      continue;
    }
    t_active_listeners.push_back(listener->id);
    // An escaping exception would skip the two lines that undo the bookkeeping: the id would stay
    // active on this thread and RemoveListener would wait forever on the count.
    try {
      listener->callback(message, stack, type);
    } catch (const std::exception& e) {
      // The failed listener's id is still on the active list here, so this error goes to the other
      // listeners and cannot set it off again.
      Debug::LogError(std::string("A log listener failed: ") + e.what());
    } catch (...) {
      Debug::LogError("A log listener failed with an unknown exception");
    }
    t_active_listeners.pop_back();
    listener->in_flight.fetch_sub(1);
  }
}

// The returned pointer keeps the list and its listeners alive after a newer list replaces it.
std::shared_ptr<const ListenerList> Snapshot(bool main) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.listener_mutex);
  return main ? s.main : s.threaded;
}

// Builds the complete entry first and takes the lock only to write it, so slow formatting does not
// hold up other threads.
void WriteOut(LogType type, const std::string& message, const Object* context,
              const std::string& stack) {
  LogState& s = State();
  bool console = s.console.load();
  std::string text;
  text.reserve(message.size() + stack.size() + 32);
  text += '[';
  text += LogTypeName(type);
  text += "] ";
  text += message;
  if (context != nullptr) {
    text += " (context: ";
    text += context->name().empty() ? context->GetTypeName() : context->name();
    text += ')';
  }
  text += '\n';
  size_t start = 0;
  // Indents each stack line by two spaces: "a\nb" gives "  a" and "  b" on lines of their own. A
  // final newline in the stack adds no blank line.
  while (start < stack.size()) {
    size_t end = stack.find('\n', start);
    if (end == std::string::npos) end = stack.size();
    text += "  ";
    text.append(stack, start, end - start);
    text += '\n';
    start = end + 1;
  }
  std::lock_guard<std::mutex> lock(s.output_mutex);
  if (console) std::fwrite(text.data(), 1, text.size(), stderr);
  if (s.file_fd >= 0) {
    const char* p = text.data();
    size_t left = text.size();
    // write may take only part of the text or be interrupted by a signal, so the loop carries on
    // from where it stopped.
    while (left > 0) {
      ssize_t n = ::write(s.file_fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // a full disk must not stop the program
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
}

// `callerFrames`: how many logging routines sit between the user's code and
// this function; they are left out of the stack trace.
[[gnu::noinline]] void Emit(LogType type, std::string_view message, const Object* context,
                            const std::string* presetStack, int callerFrames) {
  LogState& s = State();
  StackTraceLogType mode = s.modes[Index(type)].load();
  std::string stack;
  // None wins even over a stack handed in by the caller.
  if (mode != StackTraceLogType::None) {
    if (presetStack != nullptr) {
      stack = *presetStack;
    } else {
      std::vector<void*> frames;
      // The extra 1 stands for Emit. For Debug::Log, callerFrames is 1, so CaptureFrames starts at
      // index 3, past itself, Emit and Log, and the first frame kept is the user's.
      CaptureFrames(frames, 1 + callerFrames);
      stack = detail::SymbolizeFrames(frames, mode);
    }
  }
  std::string text(message);
  WriteOut(type, text, context, stack);

  auto threaded = Snapshot(false);
  if (!threaded->empty()) Deliver(*threaded, text, stack, type);

  auto main = Snapshot(true);
  // With no main-thread listener registered, nothing is queued, so one added later does not
  // receive earlier entries.
  if (!main->empty()) {
    if (MainThread::IsCurrent()) {
      // Runs at once, so it can overtake older entries from other threads that still wait in the
      // queue.
      Deliver(*main, text, stack, type);
    } else {
      std::lock_guard<std::mutex> lock(s.queue_mutex);
      if (s.queue.size() >= kMainQueueLimit) {
        s.queue.pop_front();
        ++s.dropped;
      }
      // The strings can be moved because this is their last use; delivery to the threaded
      // listeners is already over.
      s.queue.push_back({std::move(text), std::move(stack), type});
    }
  }
}

std::string ExceptionTypeName(const std::exception& e) {
  // std::throw_with_nested wraps the thrown type; name the type the code threw.
  std::string name = TypeNameOf(typeid(e));
  constexpr std::string_view kWrapper = "std._Nested_exception<";
  if (name.rfind(kWrapper, 0) == 0 && name.back() == '>') {
    // "std._Nested_exception<std.runtime_error>" has 40 characters; dropping the 22 of the prefix
    // and the closing '>' leaves the 17 of "std.runtime_error".
    name = name.substr(kWrapper.size(), name.size() - kWrapper.size() - 1);
  }
  return name;
}

// Follows nested exceptions by rethrowing each inner one and describing it in the handler. The
// depth limit ends the chain after nine descriptions, the outermost and eight inner ones.
std::string DescribeException(const std::exception& e, int depth = 0) {
  std::string out = ExceptionTypeName(e) + ": " + e.what();
  if (depth >= 8) return out;
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    out += " ---> " + DescribeException(inner, depth + 1);
  } catch (...) {
    out += " ---> unknown exception";
  }
  return out;
}

// A null `e` stands for a thrown object that is not a std::exception.
[[gnu::noinline]] void EmitException(const std::exception* e, const Object* context,
                                     int callerFrames) {
  std::string message = e != nullptr ? DescribeException(*e) : "Unknown exception";
  // Casting null gives null, so the unknown case takes the else branch. Only the outermost
  // exception is asked for its stack; inner ones appear in the message alone.
  const auto* own = dynamic_cast<const Exception*>(e);
  if (own != nullptr) {
    std::string stack = own->StackTrace(Debug::GetStackTraceLogType(LogType::Exception));
    // The added 1 accounts for EmitException's own frame.
    Emit(LogType::Exception, message, context, &stack, callerFrames + 1);
  } else {
    Emit(LogType::Exception, message, context, nullptr, callerFrames + 1);
  }
  NoTailCall();
}

int AddListener(bool main, Application::LogCallback callback) {
  // Ids start at 1, so 0 tells the caller that nothing was registered, and removing 0 does
  // nothing.
  if (!callback) return 0;
  LogState& s = State();
  auto listener = std::make_shared<Listener>();
  listener->callback = std::move(callback);
  std::lock_guard<std::mutex> lock(s.listener_mutex);
  // Both lists draw on one counter. The per-thread list of active listeners stores bare ids, so an
  // id shared by two listeners would silence the wrong one.
  listener->id = s.next_id++;
  auto& slot = main ? s.main : s.threaded;
  auto copy = std::make_shared<ListenerList>(*slot);
  copy->push_back(listener);
  slot = std::move(copy);
  return listener->id;
}

// May block until running calls of the callback have returned. The caller must not hold a lock
// which that callback takes, or both would wait forever.
void RemoveListener(bool main, int id) {
  LogState& s = State();
  // Declared outside the locked block: the wait below must happen without listener_mutex, because
  // a callback still running may log and so need that mutex in Snapshot.
  std::shared_ptr<Listener> gone;
  {
    std::lock_guard<std::mutex> lock(s.listener_mutex);
    auto& slot = main ? s.main : s.threaded;
    auto copy = std::make_shared<ListenerList>();
    for (const auto& l : *slot) {
      if (l->id == id) {
        gone = l;
      } else {
        copy->push_back(l);
      }
    }
    slot = std::move(copy);
  }
  if (!gone) return;
  gone->removed.store(true);
  // Once Remove returns the callback no longer runs anywhere, so its owner may
  // go away. A listener removing itself from inside its call cannot wait.
  bool self = std::find(t_active_listeners.begin(), t_active_listeners.end(), id) !=
              t_active_listeners.end();
  // One is enough, since Deliver never enters the same listener twice on a thread.
  int own_calls = self ? 1 : 0;
  while (gone->in_flight.load() > own_calls) std::this_thread::yield();
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  // Reached for values outside the enum, in line with Index.
  return "Log";
}

namespace detail {

// Gives one line per frame. ScriptOnly keeps frames of the executable and ends after main; Full
// also names frames in shared libraries and goes on to the end.
std::string SymbolizeFrames(const std::vector<void*>& frames, StackTraceLogType mode) {
  if (mode == StackTraceLogType::None || frames.empty()) return {};
  const ExecutableSymbols& exe = ExecutableSymbols::Get();
  std::string out;
  for (void* frame : frames) {
    // A return address points after the call; look up the call itself.
    uintptr_t pc = reinterpret_cast<uintptr_t>(frame) - 1;
    std::string line;
    bool own = exe.Contains(pc);
    if (own) {
      uint64_t start = 0;
      // With a return address of 0x555555555234 and a bias of 0x555555554000, the lookup uses
      // 0x1233, and the same number is printed after the module name.
      const char* mangled = exe.Find(pc - exe.bias(), &start);
      std::string name;
      if (mangled != nullptr) {
        name = Cache().Get(static_cast<uintptr_t>(start), mangled);
      } else {
        Dl_info info{};
        // dladdr knows only exported symbols, which may still name the function when the file's
        // table could not be read.
        if (dladdr(reinterpret_cast<void*>(pc), &info) != 0 && info.dli_sname != nullptr) {
          name = Cache().Get(reinterpret_cast<uintptr_t>(info.dli_saddr), info.dli_sname);
        } else {
          name = "??";
        }
      }
      // Logging code on top of the stack is left out whatever the count of
      // frames skipped: inlining and instrumented builds move it.
      if (out.empty() && (name.rfind(Debug::kLogRoutineName, 0) == 0 || name.rfind("ostrel::Exception::", 0) == 0))
        continue;
      // Our own frames end at main; what calls it is the C runtime.
      if (mode == StackTraceLogType::ScriptOnly && (name == "_start" || name == "__libc_start_main")) {
        break;
      }
      line = name + " (" + exe.module() + "+" + Hex(pc - exe.bias()) + ")";
      if (!out.empty()) out += '\n';
      out += line;
      if (mode == StackTraceLogType::ScriptOnly && name == "main") break;
      continue;
    }
    // Skips the frame without ending the trace, so a callback invoked through a library still
    // shows the engine code that called the library.
    if (mode == StackTraceLogType::ScriptOnly) continue;  // system libraries
    Dl_info info{};
    std::string name = "??";
    std::string module = "?";
    // Stays the absolute address when no loaded module contains it.
    uintptr_t offset = pc;
    if (dladdr(reinterpret_cast<void*>(pc), &info) != 0) {
      if (info.dli_sname != nullptr) {
        name = Cache().Get(reinterpret_cast<uintptr_t>(info.dli_saddr), info.dli_sname);
      }
      if (info.dli_fname != nullptr) {
        module = std::filesystem::path(info.dli_fname).filename().string();
      }
      offset = pc - reinterpret_cast<uintptr_t>(info.dli_fbase);
    }
    if (!out.empty()) out += '\n';
    out += name + " (" + module + "+" + Hex(offset) + ")";
  }
  return out;
}

}  // namespace detail

// --- Exception ---------------------------------------------------------------

Exception::Exception(const std::string& message) : std::runtime_error(message) {
  // Only addresses are stored here; naming them waits until StackTrace is called, which keeps
  // exceptions that are never logged cheaper. The 1 drops the constructor's frame.
  CaptureFrames(frames_, 1);
}

std::string Exception::StackTrace(StackTraceLogType mode) const {
  return detail::SymbolizeFrames(frames_, mode);
}

// --- Debug -------------------------------------------------------------------

void Debug::Log(std::string_view message, const Object* context) {
  Emit(LogType::Log, message, context, nullptr, 1);
  NoTailCall();
}

void Debug::LogWarning(std::string_view message, const Object* context) {
  Emit(LogType::Warning, message, context, nullptr, 1);
  NoTailCall();
}

void Debug::LogError(std::string_view message, const Object* context) {
  Emit(LogType::Error, message, context, nullptr, 1);
  NoTailCall();
}

void Debug::LogAssertion(std::string_view message, const Object* context) {
  Emit(LogType::Assert, message, context, nullptr, 1);
  NoTailCall();
}

// An Exception entry made here has no type name in front, and its stack is that of this call.
void Debug::LogMessage(LogType type, std::string_view message, const Object* context) {
  Emit(type, message, context, nullptr, 1);
  NoTailCall();
}

void Debug::Assert(bool condition, std::string_view message, const Object* context) {
  if (!condition) Emit(LogType::Assert, message, context, nullptr, 1);
  NoTailCall();
}

void Debug::LogException(const std::exception& e, const Object* context) {
  EmitException(&e, context, 1);
  NoTailCall();
}

void Debug::LogException(std::exception_ptr e, const Object* context) {
  if (!e) {
    // Goes straight to Emit, like the exception branches go to EmitException, rather than through
    // another Debug method, which would add a frame the count of 1 does not cover.
    Emit(LogType::Exception, "Unknown exception (none was given)", context, nullptr, 1);
  } else {
    try {
      // Rethrowing is how the object behind the pointer is reached. `ex` is used only inside its
      // handler.
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      EmitException(&ex, context, 1);
    } catch (...) {
      EmitException(nullptr, context, 1);
    }
  }
  NoTailCall();
}

StackTraceLogType Debug::GetStackTraceLogType(LogType type) {
  return State().modes[Index(type)].load();
}

void Debug::SetStackTraceLogType(LogType type, StackTraceLogType mode) {
  State().modes[Index(type)].store(mode);
}

bool Debug::isDebugBuild() { return State().debug_build.load(); }
void Debug::SetIsDebugBuild(bool value) { State().debug_build.store(value); }

void Debug::SetConsoleOutput(bool enabled) { State().console.store(enabled); }
bool Debug::consoleOutput() { return State().console.load(); }

// On failure the previous log file stays in use, and the error is written to it.
bool Debug::SetLogFile(const std::string& path) {
  LogState& s = State();
  int fd = -1;
  if (!path.empty()) {
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // The error code is ignored because a folder that could not be made shows up as a failed open.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Copied before anything else runs, since building the message may change errno.
      std::string reason = std::strerror(errno);
      // Must come before output_mutex is taken: LogError locks it in WriteOut, and the mutex is
      // not recursive.
      LogError("Cannot open the log file " + path + ": " + reason);
      return false;
    }
  }
  // Closing and replacing happen under the lock, so no thread writes to a descriptor already
  // closed.
  std::lock_guard<std::mutex> lock(s.output_mutex);
  if (s.file_fd >= 0) ::close(s.file_fd);
  s.file_fd = fd;
  s.file_path = path;
  return true;
}

std::string Debug::logFile() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.output_mutex);
  return s.file_path;
}

std::string Debug::CaptureStackTrace(StackTraceLogType mode) {
  if (mode == StackTraceLogType::None) return {};
  std::vector<void*> frames;
  CaptureFrames(frames, 1);
  std::string out = detail::SymbolizeFrames(frames, mode);
  NoTailCall();
  return out;
}

// --- Application's log listeners ----------------------------------------------

int Application::AddLogMessageReceivedThreaded(LogCallback callback) {
  return AddListener(false, std::move(callback));
}

void Application::RemoveLogMessageReceivedThreaded(int id) { RemoveListener(false, id); }

int Application::AddLogMessageReceived(LogCallback callback) {
  return AddListener(true, std::move(callback));
}

void Application::RemoveLogMessageReceived(int id) { RemoveListener(true, id); }

void Application::DispatchMainThreadLog() {
  if (!MainThread::IsCurrent()) return;
  LogState& s = State();
  std::deque<QueuedEntry> entries;
  size_t dropped = 0;
  {
    std::lock_guard<std::mutex> lock(s.queue_mutex);
    // Takes the whole queue in one step, so listeners run without queue_mutex and may log, while
    // other threads go on adding entries for the next dispatch.
    entries.swap(s.queue);
    std::swap(dropped, s.dropped);
  }
  // Reported ahead of the surviving entries, which are newer than the lost ones. If 10003 entries
  // arrived between two dispatches, this says 3 and the remaining 10000 follow.
  if (dropped > 0) {
    Debug::LogWarning(std::to_string(dropped) +
                      " log entries from other threads were dropped before the main thread read them");
  }
  auto main = Snapshot(true);
  // The batch uses one snapshot: a listener added by a callback waits for later entries, while one
  // removed midway is passed over through its removed flag.
  for (const auto& entry : entries) Deliver(*main, entry.message, entry.stack, entry.type);
}

}  // namespace ostrel
