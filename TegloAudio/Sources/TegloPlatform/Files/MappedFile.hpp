#pragma once
// A whole file mapped read-only into memory, for checks that scan or digest large files without
// copying them. An empty file maps to no bytes.

#include <filesystem>
#include <string_view>

namespace teglo {

class MappedFile {
public:
    /// Throws the platform's read error (FileManager::error) when the file cannot be opened,
    /// is no regular file or cannot be mapped.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const noexcept { return {static_cast<const char*>(data_), size_}; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace teglo
