#pragma once
// Captures that keep arriving while a store benchmark works: each inserts one new source
// record, and the time each took is how long a capture waits behind the work measured. After
// each capture the probe also notes the size of the store's write-ahead log. Captures follow
// one another after a pause (2 ms unless asked), as a busy capture engine's would.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel::bench {

class CaptureProbe {
public:
    explicit CaptureProbe(SQLiteMemoryStore& store, std::chrono::milliseconds pause = std::chrono::milliseconds(2))
        : log_(store.databaseWriter().path() + "-wal"), thread_([this, &store, pause] {
              for (int64_t n = 0; !finished_; ++n) {
                  SourceRecord r;
                  r.id = TypedID<SourceRecord>("probe-" + std::to_string(n) + "-" + std::to_string(round_));
                  r.capturedAt = r.lastSeenAt = Date(800000000.0 + static_cast<double>(n));
                  r.app = AppIdentity{"com.example.notes", "Notes", std::nullopt};
                  r.text = "A capture that arrives meanwhile, number " + std::to_string(n) + ", about the quarterly plan.";
                  r.contentHash = "hash-" + r.id.rawValue;
                  const auto start = std::chrono::steady_clock::now();
                  store.insertSource(r);
                  waits_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                  std::error_code error;
                  if (const auto size = std::filesystem::file_size(log_, error); !error)
                      largestLog_ = std::max(largestLog_.load(), size);
                  std::this_thread::sleep_for(pause);
              }
          }) {}
    /// Stops the captures; the seconds each one waited.
    std::vector<double> stop() {
        finished_ = true;
        thread_.join();
        ++round_;
        return std::move(waits_);
    }

    /// The largest size of the log seen after a capture, in bytes.
    std::uintmax_t largestLog() const { return largestLog_; }

private:
    std::filesystem::path log_;
    std::atomic<bool> finished_{false};
    std::atomic<std::uintmax_t> largestLog_{0};
    std::vector<double> waits_;
    static inline int round_ = 0;
    std::thread thread_;
};

}  // namespace daxel::bench
