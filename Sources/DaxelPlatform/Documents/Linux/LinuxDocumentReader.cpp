// The platform's document reader: PDF pages through poppler-cpp, HTML through libxml2's HTML
// parser with the network off, DOCX and ODT unzipped by libarchive with a bounded inflate and
// parsed by libxml2, RTF through our own reader, Word 97-2003 documents through Debian's
// antiword (catdoc when antiword is missing) run without a shell, and web archives through
// libplist, whose main resource is read as HTML.
#include "DaxelPlatform/Documents/DocumentReader.hpp"
#include "DaxelPlatform/Documents/MarkupText.hpp"
#include "DaxelPlatform/Documents/RTFReader.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <plist/plist.h>
#include <poll.h>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

extern char** environ;

namespace daxel {

namespace {

// Beyond this an entry of a DOCX or ODT counts as a decompression bomb and the file as unread.
constexpr std::size_t maxInflatedBytes = 64u << 20;

std::optional<std::string> readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(bytes).str();
}

/// The inflated bytes of one entry of a zip file; none when the file is no zip, the entry is
/// missing or it inflates beyond the bound.
std::optional<std::string> zipEntry(const std::filesystem::path& file, std::string_view entryName) {
    std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), archive_read_free);
    if (!reader) return std::nullopt;
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK) return std::nullopt;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        const char* name = archive_entry_pathname(entry);
        if (!name || entryName != name) {
            archive_read_data_skip(reader.get());
            continue;
        }
        std::string bytes;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.get(), buffer, sizeof buffer);
            if (n < 0) return std::nullopt;
            if (n == 0) break;
            if (bytes.size() + static_cast<std::size_t>(n) > maxInflatedBytes) return std::nullopt;
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    return std::nullopt;
}

/// What a converter program printed, when it ran to a successful end.
struct ProgramRun {
    bool started = false;
    std::optional<std::string> output;
};

// A converter that takes longer than this, or prints more, has met a file it cannot handle.
constexpr auto maxConverterTime = std::chrono::seconds(20);
constexpr std::size_t maxConverterOutput = 32u << 20;

/// Runs `arguments` (the program first, found on PATH) with no shell, standard input and error
/// on /dev/null, and collects its standard output. `started` is false when the program could
/// not be started (not installed); `output` is none unless it exited with status 0 in time.
ProgramRun runConverter(const std::vector<std::string>& arguments) {
    ProgramRun run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        return run;
    }
    run.started = true;
    std::string out;
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + maxConverterTime;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{fds[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        char buffer[64 * 1024];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            complete = n == 0;
            break;
        }
        if (out.size() + static_cast<std::size_t>(n) > maxConverterOutput) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (!complete) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (complete && WIFEXITED(status) && WEXITSTATUS(status) == 0) run.output = std::move(out);
    return run;
}

/// The text of a Word 97-2003 document: antiword's, or catdoc's when antiword is not installed.
/// The file is named by its absolute path, so no name is ever read as an option.
std::optional<std::string> wordDocumentText(const std::filesystem::path& file) {
    std::error_code error;
    const std::string path = std::filesystem::absolute(file, error).string();
    if (error) return std::nullopt;
    ProgramRun run = runConverter({"antiword", "-m", "UTF-8.txt", "-w", "0", path});
    if (!run.started) run = runConverter({"catdoc", "-d", "utf-8", "-w", path});
    return run.output;
}

/// The visible text of a web archive's main resource: its HTML through the HTML reader, a plain
/// text resource as it is; none when the file is no property list of that shape.
std::optional<std::string> webArchiveText(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    std::unique_ptr<void, decltype(&plist_free)> owned(root, plist_free);
    if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    plist_t main = plist_dict_get_item(root, "WebMainResource");
    if (!main || plist_get_node_type(main) != PLIST_DICT) return std::nullopt;
    plist_t data = plist_dict_get_item(main, "WebResourceData");
    if (!data || plist_get_node_type(data) != PLIST_DATA) return std::nullopt;
    uint64_t length = 0;
    const char* content = plist_get_data_ptr(data, &length);
    if (!content) return std::nullopt;
    const std::string_view page(content, length);
    std::string mime;
    if (plist_t type = plist_dict_get_item(main, "WebResourceMIMEType"); type && plist_get_node_type(type) == PLIST_STRING) {
        uint64_t size = 0;
        if (const char* text = plist_get_string_ptr(type, &size)) mime.assign(text, size);
    }
    if (mime == "text/plain") return std::string(page);
    return MarkupText::htmlVisibleText(page);
}

void silence(const std::string&, void*) {}

class PlatformDocumentReader final : public DocumentReader {
public:
    PlatformDocumentReader() {
        // poppler writes its complaints about damaged files to standard error otherwise.
        poppler::set_debug_error_function(&silence, nullptr);
    }

    std::optional<std::vector<std::optional<std::string>>> pdfPageTexts(const std::filesystem::path& file,
                                                                        std::size_t maxPages) override {
        std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file.string()));
        if (!document || document->is_locked()) return std::nullopt;
        const int count = document->pages();
        std::vector<std::optional<std::string>> pages;
        for (int i = 0; i < count && static_cast<std::size_t>(i) < maxPages; ++i) {
            std::unique_ptr<poppler::page> page(document->create_page(i));
            if (!page) {
                pages.emplace_back();
                continue;
            }
            const auto utf8 = page->text().to_utf8();
            pages.emplace_back(std::string(utf8.begin(), utf8.end()));
        }
        return pages;
    }

    std::optional<std::string> richText(const std::filesystem::path& file, RichDocumentFormat format) override {
        switch (format) {
            case RichDocumentFormat::html: {
                auto bytes = readWhole(file);
                if (!bytes) return std::nullopt;
                return MarkupText::htmlVisibleText(*bytes);
            }
            case RichDocumentFormat::rtf: {
                auto bytes = readWhole(file);
                if (!bytes) return std::nullopt;
                return RTFReader::plainText(*bytes);
            }
            case RichDocumentFormat::docx: {
                auto xml = zipEntry(file, "word/document.xml");
                if (!xml) return std::nullopt;
                return MarkupText::wordprocessingText(*xml);
            }
            case RichDocumentFormat::odt: {
                auto xml = zipEntry(file, "content.xml");
                if (!xml) return std::nullopt;
                return MarkupText::openDocumentText(*xml);
            }
            case RichDocumentFormat::doc: return wordDocumentText(file);
            case RichDocumentFormat::webArchive: {
                auto bytes = readWhole(file);
                if (!bytes) return std::nullopt;
                return webArchiveText(*bytes);
            }
        }
        return std::nullopt;
    }
};

}  // namespace

DocumentReader& DocumentReader::platform() {
    static PlatformDocumentReader reader;
    return reader;
}

}  // namespace daxel
