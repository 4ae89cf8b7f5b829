// Scores a diarization against the reference turns of a recording (a CSV of speaker,start,end)
// and resamples a tone with the toolkit's converter: the toolkit's headers and libraries as an
// outside program uses them.
#include "TegloAudio/Diarizer/DiarizationDER.hpp"
#include "TegloAudio/Shared/AudioConverter.hpp"

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: toolkit-consumer TURNS.csv\n";
        return 2;
    }
    std::ifstream file(argv[1]);
    std::vector<teglo::DERSpeakerSegment> reference;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        teglo::DERSpeakerSegment segment;
        std::string start, end;
        std::getline(fields, segment.speaker, ',');
        std::getline(fields, start, ',');
        std::getline(fields, end, ',');
        segment.start = std::stod(start);
        segment.end = std::stod(end);
        reference.push_back(segment);
    }
    if (reference.empty()) return 1;
    // The same turns under other names, each ending half a second early: only missed speech.
    std::vector<teglo::DERSpeakerSegment> hypothesis;
    for (const auto& turn : reference) hypothesis.push_back({"spk-" + turn.speaker, turn.start, turn.end - 0.5});
    const auto score = teglo::DiarizationDER::compute(reference, hypothesis, 0.01, 0.0);
    std::cout << "turns " << reference.size() << " miss " << score.miss << " confusion " << score.confusion
              << " der " << score.der << "\n";

    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = float(0.5 * std::sin(2 * M_PI * 440.0 * double(i) / 48000.0));
    const auto resampled = teglo::AudioConverter().resample(tone, 48000);
    std::cout << "resampled " << resampled.size() << " samples\n";
    return score.confusion == 0 && score.miss > 0 && resampled.size() + 2 >= 16000 && resampled.size() <= 16002 ? 0 : 1;
}
