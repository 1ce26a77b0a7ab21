/*
 * Keeps the main thread's id in an atomic, which static initialisation fills and Set overwrites.
 */
#include "platform/engine/core/main_thread.h"

#include <atomic>

namespace ostrel {
namespace {
std::atomic<std::thread::id> g_main_thread{};

// Static initialisation runs on the process's first thread.
struct RecordFirstThread {
  RecordFirstThread() {
    std::thread::id none;
    // Writes only while no id is stored, so a Set that ran earlier is kept.
    g_main_thread.compare_exchange_strong(none, std::this_thread::get_id());
  }
} g_record_first_thread;
}  // namespace

void MainThread::Set() { g_main_thread.store(std::this_thread::get_id()); }

bool MainThread::IsCurrent() { return g_main_thread.load() == std::this_thread::get_id(); }

std::thread::id MainThread::Id() { return g_main_thread.load(); }

}  // namespace ostrel
