#include "DaxelPipeline/Journal/PipelineJournal.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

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
    } catch (const std::exception&) {
        const auto quarantine = *quarantineURL();
        std::filesystem::remove_all(quarantine, ec);
        std::filesystem::rename(*url, quarantine, ec);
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
}

}  // namespace daxel
