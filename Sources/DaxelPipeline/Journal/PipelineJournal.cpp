#include "DaxelPipeline/Journal/PipelineJournal.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "DaxelCore/Support/Log.hpp"
#include "DaxelStore/Database/FileProtection.hpp"

namespace daxel {

std::optional<std::filesystem::path> PipelineJournalFile::quarantineURL() const {
    if (!url) return std::nullopt;
    return std::filesystem::path(url->string() + ".corrupt");
}

std::string PipelineJournalFile::encoded(const PipelineJournalState& state) {
    return encodeToString(state, CodingOptions{}, JSONWriteOptions{});
}

std::pair<PipelineJournalState, std::optional<std::string>> PipelineJournalFile::load() const {
    if (!url) return {PipelineJournalState{}, std::nullopt};
    std::error_code ec;
    if (!std::filesystem::exists(*url, ec) && !ec) return {PipelineJournalState{}, std::nullopt};
    try {
        std::ifstream in(*url, std::ios::binary);
        if (!in) throw std::runtime_error("unreadable");
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (in.bad()) throw std::runtime_error("unreadable");
        return {decodeFromString<PipelineJournalState>(bytes), std::nullopt};
    } catch (const std::exception& failure) {
        // The newest damaged journal is the ".corrupt" copy; one set aside before keeps a
        // numbered name of its own, so no earlier copy is lost.
        const auto quarantine = *quarantineURL();
        if (std::filesystem::exists(quarantine, ec))
            for (int n = 1; n <= maxEarlierCopies; ++n) {
                const std::filesystem::path earlier(quarantine.string() + "-" + std::to_string(n));
                if (std::filesystem::exists(earlier, ec)) continue;
                std::filesystem::rename(quarantine, earlier, ec);
                break;
            }
        std::filesystem::remove_all(quarantine, ec);
        std::filesystem::rename(*url, quarantine, ec);
        Log::warning("pipeline", std::string(resetWarning) + " The unreadable file (" + failure.what() + ") was " +
                                     (ec ? "left in place: " + ec.message() : "set aside as \u201c" + quarantine.string() + "\u201d") +
                                     ".");
        return {PipelineJournalState{}, std::string(resetWarning)};
    }
}

void PipelineJournalFile::save(const PipelineJournalState& state) const {
    if (!url) return;
    FileProtection::createDirectoryIfMissing(url->parent_path());
    FileProtection::writeAtomically(*url, encoded(state));
}

void PipelineJournalFile::remove() const {
    if (!url) return;
    std::error_code ec;
    std::filesystem::remove(*url, ec);
    std::filesystem::remove(*quarantineURL(), ec);
    for (int n = 1; n <= maxEarlierCopies; ++n)
        std::filesystem::remove(std::filesystem::path(quarantineURL()->string() + "-" + std::to_string(n)), ec);
}

}  // namespace daxel
