#include "TegloAudio/Diarizer/DiarizerTypes.hpp"

#include <array>
#include <utility>

#include "DaxelCore/Support/TypedID.hpp"

namespace teglo {

TimedSpeakerSegment::TimedSpeakerSegment(std::string speakerId, std::vector<float> embedding,
                                         float startTimeSeconds, float endTimeSeconds, float qualityScore)
    : id_(daxel::makeUUIDString()),
      speakerId_(std::move(speakerId)),
      embedding_(std::move(embedding)),
      startTimeSeconds_(startTimeSeconds),
      endTimeSeconds_(endTimeSeconds),
      qualityScore_(qualityScore) {}

PipelineTimings::PipelineTimings(double modelCompilation, double audioLoading, double segmentation,
                                 double embeddingExtraction, double speakerClustering, double postProcessing)
    : modelCompilationSeconds(modelCompilation),
      audioLoadingSeconds(audioLoading),
      segmentationSeconds(segmentation),
      embeddingExtractionSeconds(embeddingExtraction),
      speakerClusteringSeconds(speakerClustering),
      postProcessingSeconds(postProcessing),
      totalInferenceSeconds((segmentation + embeddingExtraction) + speakerClustering),
      totalProcessingSeconds(((((modelCompilation + audioLoading) + segmentation) + embeddingExtraction) +
                              speakerClustering) +
                             postProcessing) {}

namespace {
std::array<std::pair<const char*, double>, 6> timingStages(const PipelineTimings& t) {
    return {{{"Model Compilation", t.modelCompilationSeconds},
             {"Audio Loading", t.audioLoadingSeconds},
             {"Segmentation", t.segmentationSeconds},
             {"Embedding Extraction", t.embeddingExtractionSeconds},
             {"Speaker Clustering", t.speakerClusteringSeconds},
             {"Post Processing", t.postProcessingSeconds}}};
}
}  // namespace

std::map<std::string, double> PipelineTimings::stagePercentages() const {
    std::map<std::string, double> out;
    if (!(totalProcessingSeconds > 0)) return out;
    for (const auto& [name, seconds] : timingStages(*this)) out[name] = seconds / totalProcessingSeconds * 100;
    return out;
}

std::string PipelineTimings::bottleneckStage() const {
    const auto stages = timingStages(*this);
    auto best = stages[0];
    for (const auto& stage : stages)
        if (stage.second > best.second) best = stage;
    return best.first;
}

}  // namespace teglo
