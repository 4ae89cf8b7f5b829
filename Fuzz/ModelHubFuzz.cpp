// The model hub's listing and the model manifests. First input byte even: the rest is a series
// of listing pages split at NUL bytes, each an optional "Link: …" line and a body, served in
// order (then empty pages); listing ends in files or a DownloadError after finitely many
// requests, and every file it keeps is an entry of a page. Odd:
// the rest is a bundle's manifest, which reads as one that is written and read back unchanged,
// or fails with MLModelError.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DaxelCore/Support/CodingError.hpp"
#include "FuzzCheck.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/HFTreeLister.hpp"
#include "TegloPlatform/ModelRuntime/MLModelError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

using namespace teglo;
namespace fs = std::filesystem;

namespace {
/// A private temporary folder, removed when the program ends.
const fs::path& folder() { return daxel::fuzz::temporaryFolder("daxel-fuzz-hub"); }

void listing(std::string_view input) {
    std::vector<std::pair<std::string, HTTPURLResponse>> pages;
    for (std::size_t start = 0; start <= input.size();) {
        std::size_t end = input.find('\0', start);
        if (end == std::string_view::npos) end = input.size();
        std::string_view page = input.substr(start, end - start);
        HTTPURLResponse response{"https://huggingface.co/api/models/org/repo/tree/main", 200, {}};
        if (page.starts_with("Link: ")) {
            const std::size_t line = page.find('\n');
            response.headers.emplace_back("Link", std::string(page.substr(6, line == std::string_view::npos ? line : line - 6)));
            page = line == std::string_view::npos ? std::string_view() : page.substr(line + 1);
        }
        pages.emplace_back(std::string(page), response);
        start = end + 1;
    }
    std::size_t served = 0;
    std::size_t requests = 0;
    const HFTreeLister::Fetch fetch = [&](const std::string&) {
        ++requests;
        DAXEL_FUZZ_CHECK(requests <= pages.size() + 4096);  // finitely many, whatever the pages say
        if (served < pages.size()) return pages[served++];
        return std::pair<std::string, HTTPURLResponse>{"[]", HTTPURLResponse{"", 200, {}}};
    };
    try {
        const auto files = HFTreeLister::listTree("org/repo", "main", "", [](const std::string&, bool) { return true; }, fetch);
        // Each file is one entry of a page, and each page is served once.
        std::size_t entries = 0;
        for (const auto& page : pages) entries += static_cast<std::size_t>(std::count(page.first.begin(), page.first.end(), '{'));
        DAXEL_FUZZ_CHECK(files.size() <= entries);
        for (const auto& file : files) DAXEL_FUZZ_CHECK(!file.path.empty());
    } catch (const DownloadError&) {
    } catch (const daxel::CodingError&) {
    }
}

void manifest(std::string_view bytes) {
    const fs::path bundle = folder() / "Model.mlmodelc";
    fs::create_directories(bundle);
    std::ofstream(bundle / "coremldata.bin", std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ModelBundle::Manifest read;
    try {
        read = ModelBundle::read(bundle);
    } catch (const MLModelError&) {
        return;
    }
    const fs::path copy = folder() / "Copy.mlmodelc";
    ModelBundle::write(copy, read);
    DAXEL_FUZZ_CHECK(ModelBundle::read(copy) == read);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view rest = daxel::fuzz::text(data + 1, size - 1);
    if (data[0] % 2 == 0)
        listing(rest);
    else
        manifest(rest);
    return 0;
}
