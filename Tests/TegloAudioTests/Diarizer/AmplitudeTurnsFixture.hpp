#pragma once
// The 60 s three-speaker recording of the diarization fixtures, told apart by loudness: its turns
// from "amplitude-turns-60s.csv", the audio painted from them, and the reference they give on the
// stand-in networks' frame grid (270 samples, 16.875 ms, 589 frames per 10 s chunk).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TegloAudio/Diarizer/DiarizationDER.hpp"
#include "TegloAudio/Diarizer/DiarizerTypes.hpp"

namespace teglo::testing {

inline constexpr int64_t kTurnFrames = 589;
inline constexpr int64_t kTurnSamplesPerFrame = 270;
inline constexpr int64_t kTurnChunkSamples = 160000;

inline float levelOf(const std::string& speakers) {
    static const std::map<std::string, float> levels = {{"A", 0.1f}, {"B", 0.2f}, {"C", 0.3f}, {"AB", 0.4f}};
    return levels.at(speakers);
}

struct Turn {
    int64_t chunk, firstFrame, endFrame;
    std::string speakers;
};

// Writes a square wave of the turn's level over its frames.
inline void paint(std::vector<float>& audio, const Turn& turn) {
    const float level = levelOf(turn.speakers);
    const int64_t begin = turn.chunk * kTurnChunkSamples + turn.firstFrame * kTurnSamplesPerFrame;
    const int64_t end = turn.chunk * kTurnChunkSamples + turn.endFrame * kTurnSamplesPerFrame;
    for (int64_t i = begin; i < end; ++i) audio[static_cast<size_t>(i)] = (i % 2 == 0) ? level : -level;
}

inline std::vector<Turn> fixtureTurns() {
    std::ifstream in(std::filesystem::path(DAXEL_FIXTURES_DIR) / "diarization" / "amplitude-turns-60s.csv");
    std::vector<Turn> turns;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        Turn turn;
        std::string value;
        std::getline(fields, value, ',');
        turn.chunk = std::stoll(value);
        std::getline(fields, value, ',');
        turn.firstFrame = std::stoll(value);
        std::getline(fields, value, ',');
        turn.endFrame = std::stoll(value);
        std::getline(fields, turn.speakers);
        turns.push_back(turn);
    }
    return turns;
}

// The reference: per chunk and speaker, each run of frames where the speaker talks, at the
// times the frame grid gives them.
inline std::vector<DERSpeakerSegment> referenceOf(const std::vector<Turn>& turns, int64_t chunks) {
    std::vector<DERSpeakerSegment> reference;
    for (int64_t chunk = 0; chunk < chunks; ++chunk)
        for (const char speaker : std::string("ABC")) {
            std::vector<bool> talks(kTurnFrames, false);
            for (const auto& turn : turns)
                if (turn.chunk == chunk && turn.speakers.find(speaker) != std::string::npos)
                    for (int64_t f = turn.firstFrame; f < turn.endFrame; ++f) talks[static_cast<size_t>(f)] = true;
            for (int64_t f = 0; f < kTurnFrames;) {
                if (!talks[static_cast<size_t>(f)]) {
                    ++f;
                    continue;
                }
                int64_t end = f;
                while (end < kTurnFrames && talks[static_cast<size_t>(end)]) ++end;
                const auto time = [chunk](int64_t frame) {
                    return static_cast<double>(static_cast<float>(static_cast<double>(chunk) * 10.0 +
                                                                  static_cast<double>(frame) * 0.016875));
                };
                reference.push_back({std::string(1, speaker), time(f), time(end)});
                f = end;
            }
        }
    return reference;
}

inline std::vector<DERSpeakerSegment> hypothesisOf(const DiarizationResult& result) {
    std::vector<DERSpeakerSegment> hypothesis;
    for (const auto& s : result.segments)
        hypothesis.push_back({s.speakerId(), static_cast<double>(s.startTimeSeconds()), static_cast<double>(s.endTimeSeconds())});
    return hypothesis;
}

}  // namespace teglo::testing
