#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerSpeaker.hpp"

namespace teglo {

namespace {
float segmentDurationSum(const std::vector<DiarizerSegment>& segments) {
    float sum = 0;
    for (const auto& s : segments) sum += s.duration();
    return sum;
}
int64_t segmentFrameSum(const std::vector<DiarizerSegment>& segments) {
    int64_t sum = 0;
    for (const auto& s : segments) sum += s.length();
    return sum;
}
std::optional<DiarizerSegment> popLastOf(std::vector<DiarizerSegment>& segments) {
    if (segments.empty()) return std::nullopt;
    DiarizerSegment last = segments.back();
    segments.pop_back();
    return last;
}
}  // namespace

DiarizerSpeaker::DiarizerSpeaker(daxel::UUID id, int64_t index, std::optional<std::string> name)
    : id_(id), name_(std::move(name)), index_(index) {}

DiarizerSpeaker::DiarizerSpeaker(const Snapshot& snapshot)
    : id_(daxel::UUID::make()), name_(snapshot.name), index_(snapshot.index), finalized_(snapshot.finalizedSegments),
      tentative_(snapshot.tentativeSegments) {}

// The name and slot are read and written under the lock too: a rename on one thread while
// another reads the name would otherwise race.
std::optional<std::string> DiarizerSpeaker::name() const {
    std::lock_guard guard(lock_);
    return name_;
}
void DiarizerSpeaker::setName(std::optional<std::string> name) { rename(std::move(name)); }
int64_t DiarizerSpeaker::index() const {
    std::lock_guard guard(lock_);
    return index_;
}
void DiarizerSpeaker::setIndex(int64_t index) { reassign(index); }

std::vector<DiarizerSegment> DiarizerSpeaker::finalizedSegments() const {
    std::lock_guard guard(lock_);
    return finalized_;
}
void DiarizerSpeaker::setFinalizedSegments(std::vector<DiarizerSegment> segments) {
    std::lock_guard guard(lock_);
    finalized_ = std::move(segments);
}
std::vector<DiarizerSegment> DiarizerSpeaker::tentativeSegments() const {
    std::lock_guard guard(lock_);
    return tentative_;
}
void DiarizerSpeaker::setTentativeSegments(std::vector<DiarizerSegment> segments) {
    std::lock_guard guard(lock_);
    tentative_ = std::move(segments);
}

std::string DiarizerSpeaker::description() const {
    std::lock_guard guard(lock_);
    return name_ ? *name_ : "Speaker " + std::to_string(index_);
}
bool DiarizerSpeaker::hasSegments() const {
    std::lock_guard guard(lock_);
    return !finalized_.empty() || !tentative_.empty();
}
int64_t DiarizerSpeaker::segmentCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int64_t>(tentative_.size() + finalized_.size());
}
int64_t DiarizerSpeaker::finalizedSegmentCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int64_t>(finalized_.size());
}
int64_t DiarizerSpeaker::tentativeSegmentCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int64_t>(tentative_.size());
}
const DiarizerSegment* DiarizerSpeaker::candidateLocked() const {
    if (!tentative_.empty()) return &tentative_.back();
    if (!finalized_.empty()) return &finalized_.back();
    return nullptr;
}
std::optional<DiarizerSegment> DiarizerSpeaker::lastSegment() const {
    std::lock_guard guard(lock_);
    if (const auto* last = candidateLocked()) return *last;
    return std::nullopt;
}
float DiarizerSpeaker::speechDuration() const {
    std::lock_guard guard(lock_);
    return segmentDurationSum(finalized_) + segmentDurationSum(tentative_);
}
float DiarizerSpeaker::finalizedSpeechDuration() const {
    std::lock_guard guard(lock_);
    return segmentDurationSum(finalized_);
}
float DiarizerSpeaker::tentativeSpeechDuration() const {
    std::lock_guard guard(lock_);
    return segmentDurationSum(tentative_);
}
int64_t DiarizerSpeaker::numSpeechFrames() const {
    std::lock_guard guard(lock_);
    return segmentFrameSum(finalized_) + segmentFrameSum(tentative_);
}
int64_t DiarizerSpeaker::numFinalizedSpeechFrames() const {
    std::lock_guard guard(lock_);
    return segmentFrameSum(finalized_);
}
int64_t DiarizerSpeaker::numTentativeSpeechFrames() const {
    std::lock_guard guard(lock_);
    return segmentFrameSum(tentative_);
}

void DiarizerSpeaker::rename(std::optional<std::string> name) {
    std::lock_guard guard(lock_);
    name_ = std::move(name);
}
void DiarizerSpeaker::reassign(int64_t slot) {
    std::lock_guard guard(lock_);
    index_ = slot;
}
void DiarizerSpeaker::finalize() {
    std::lock_guard guard(lock_);
    finalized_.insert(finalized_.end(), tentative_.begin(), tentative_.end());
    tentative_.clear();
}
void DiarizerSpeaker::reset() {
    std::lock_guard guard(lock_);
    finalized_.clear();
    tentative_.clear();
}
void DiarizerSpeaker::rollback(const Snapshot& snapshot, bool keepingName) {
    std::lock_guard guard(lock_);
    index_ = snapshot.index;
    finalized_ = snapshot.finalizedSegments;
    tentative_ = snapshot.tentativeSegments;
    if (!keepingName) name_ = snapshot.name;
}
DiarizerSpeaker::Snapshot DiarizerSpeaker::takeSnapshot() const {
    std::lock_guard guard(lock_);
    return {name_, index_, finalized_, tentative_};
}
void DiarizerSpeaker::clearTentative(bool keepingCapacity) {
    std::lock_guard guard(lock_);
    if (keepingCapacity) tentative_.clear();
    else std::vector<DiarizerSegment>().swap(tentative_);
}
void DiarizerSpeaker::appendTentative(DiarizerSegment segment) {
    std::lock_guard guard(lock_);
    tentative_.push_back(std::move(segment));
}
void DiarizerSpeaker::appendFinalized(DiarizerSegment segment) {
    std::lock_guard guard(lock_);
    finalized_.push_back(std::move(segment));
}
void DiarizerSpeaker::append(DiarizerSegment segment) {
    std::lock_guard guard(lock_);
    (segment.isFinalized ? finalized_ : tentative_).push_back(std::move(segment));
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLastTentative() {
    std::lock_guard guard(lock_);
    return popLastOf(tentative_);
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLastFinalized() {
    std::lock_guard guard(lock_);
    return popLastOf(finalized_);
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLast(bool fromFinalized) {
    return fromFinalized ? popLastFinalized() : popLastTentative();
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLast() {
    std::lock_guard guard(lock_);
    if (!tentative_.empty()) return popLastOf(tentative_);
    return popLastOf(finalized_);
}
std::optional<DiarizerSegment> DiarizerSpeaker::popLastIf(const std::function<bool(const DiarizerSegment&)>& predicate) {
    std::lock_guard guard(lock_);
    const DiarizerSegment* candidate = candidateLocked();
    if (!candidate || !predicate(*candidate)) return std::nullopt;
    if (!tentative_.empty()) return popLastOf(tentative_);
    return popLastOf(finalized_);
}

}  // namespace teglo
