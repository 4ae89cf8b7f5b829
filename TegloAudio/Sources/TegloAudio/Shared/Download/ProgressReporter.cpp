#include "TegloAudio/Shared/Download/ProgressReporter.hpp"

#include <algorithm>

namespace teglo {

ByteProgressHandler ProgressReporter::liveBytesCallback(int64_t baseBytes, int64_t totalBytes, int fileIndex, int totalFiles) const {
    if (!handler) return {};
    return [handler = handler, weight = downloadPhaseWeight, baseBytes, totalBytes, fileIndex, totalFiles](int64_t written, int64_t) {
        const int64_t total = baseBytes + written;
        if (totalBytes < 1) return;
        const double fraction = totalFiles < 1 ? 1.0 : std::min(1.0, static_cast<double>(total) / static_cast<double>(totalBytes));
        handler(DownloadProgress{weight * fraction, DownloadPhase::downloading(fileIndex, totalFiles)});
    };
}

ConcurrentProgress::ConcurrentProgress(ProgressReporter reporter, int64_t totalBytes, int totalFiles)
    : reporter_(std::move(reporter)), totalBytes_(totalBytes), totalFiles_(totalFiles) {}

ByteProgressHandler ConcurrentProgress::liveBytesCallback(int fileIndex) {
    if (!reporter_.handler) return {};
    return [self = shared_from_this(), fileIndex](int64_t written, int64_t) {
        if (self->totalBytes_ <= 0) return;
        std::lock_guard lock(self->mutex_);
        self->inFlightBytes_[fileIndex] = written;
        self->emitLocked(self->completedFiles_);
    };
}

int ConcurrentProgress::completeFile(int fileIndex, int64_t bytes) {
    std::lock_guard lock(mutex_);
    inFlightBytes_.erase(fileIndex);
    completedBytes_ += std::max<int64_t>(bytes, 0);
    completedFiles_ += 1;
    emitLocked(completedFiles_);
    return completedFiles_;
}

void ConcurrentProgress::emitLocked(int phaseFiles) {
    int64_t inFlight = 0;
    for (const auto& [index, bytes] : inFlightBytes_) inFlight += bytes;
    double fraction;
    if (totalFiles_ <= 0) fraction = 1;
    else if (totalBytes_ <= 0) fraction = static_cast<double>(phaseFiles) / totalFiles_;
    else fraction = static_cast<double>(completedBytes_ + inFlight) / static_cast<double>(totalBytes_);
    fraction = std::min(fraction, 1.0);
    maxFraction_ = std::max(maxFraction_, reporter_.downloadPhaseWeight * fraction);
    if (reporter_.handler) reporter_.handler(DownloadProgress{maxFraction_, DownloadPhase::downloading(phaseFiles, totalFiles_)});
}

}  // namespace teglo
