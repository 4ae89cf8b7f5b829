#pragma once
// Byte counts of transfers folded into the overall progress of a download: one file at a time
// (ProgressReporter) or several at once (ConcurrentProgress, which never reports a smaller
// fraction than before).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "TegloAudio/Shared/Download/DownloadTypes.hpp"

namespace teglo {

/// (bytes written so far, expected total or -1)
using ByteProgressHandler = std::function<void(int64_t, int64_t)>;

struct ProgressReporter {
    DownloadProgressHandler handler;
    double downloadPhaseWeight = 1.0;

    ByteProgressHandler liveBytesCallback(int64_t baseBytes, int64_t totalBytes, int fileIndex, int totalFiles) const;
};

class ConcurrentProgress : public std::enable_shared_from_this<ConcurrentProgress> {
public:
    ConcurrentProgress(ProgressReporter reporter, int64_t totalBytes, int totalFiles);

    ByteProgressHandler liveBytesCallback(int fileIndex);
    int completeFile(int fileIndex, int64_t bytes);

private:
    void emitLocked(int phaseFiles);

    std::mutex mutex_;
    std::map<int, int64_t> inFlightBytes_;
    int64_t completedBytes_ = 0;
    int completedFiles_ = 0;
    double maxFraction_ = 0;
    const ProgressReporter reporter_;
    const int64_t totalBytes_;
    const int totalFiles_;
};

}  // namespace teglo
