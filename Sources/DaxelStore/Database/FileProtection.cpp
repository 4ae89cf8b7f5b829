#include "DaxelStore/Database/FileProtection.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <system_error>
#include <vector>

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

namespace fs = std::filesystem;

namespace {
[[noreturn]] void fail(const char* action, const fs::path& path, int error) {
    throw fs::filesystem_error(action, path, std::error_code(error, std::generic_category()));
}

void createMissing(const fs::path& folder, bool protectExisting) {
    if (folder.empty()) return;  // the working folder
    std::error_code ec;
    if (fs::is_directory(folder, ec)) {
        if (protectExisting) FileProtection::setPermissions(folder, 0700);
        return;
    }
    // Create every missing folder from the outermost one inwards, each private.
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    if (missing.empty()) fail("Could not create the folder", folder, ENOTDIR);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) fail("Could not create the folder", *it, errno);
        if (::chmod(it->c_str(), 0700) != 0) fail("Could not set the permissions of the folder", *it, errno);
    }
}

// The file a chain of links leads to (the path itself when it is no link); a link's relative
// target is read from the link's folder. The target may be missing: the write creates it.
fs::path followLinks(const fs::path& path) {
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(current, ec)) || ec) return current;
        fs::path target = fs::read_symlink(current, ec);
        if (ec) fail("Could not read the link", current, ec.value());
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    fail("Could not follow the link", path, ELOOP);
}

// Removes the temporary files an interrupted write of the same file left in its folder: only
// regular files named by our own pattern, the prefix followed by mkostemp's six characters.
void removeLeftoverTemporaries(const fs::path& folder, const std::string& prefix) noexcept {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool ours = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                                [](unsigned char c) { return std::isalnum(c) != 0; });
        std::error_code statError;
        if (ours && it->symlink_status(statError).type() == fs::file_type::regular) ::unlink(it->path().c_str());
    }
}
}  // namespace

namespace FileProtection {

void setPermissions(const fs::path& item, mode_t mode) {
    if (::chmod(item.c_str(), mode) != 0) fail("Could not set the permissions of the item", item, errno);
}

void prepareDirectory(const fs::path& folder) { createMissing(folder, true); }

void createDirectoryIfMissing(const fs::path& folder) { createMissing(folder, false); }

void writeAtomically(const fs::path& link, std::string_view bytes) {
    // A document that is a link stays one: the file it leads to is replaced, in its own folder.
    const fs::path file = followLinks(link);
    fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "." + string in release builds.
    std::string tempName = ".";
    tempName += file.filename().string();
    tempName += ".tmp-";
    removeLeftoverTemporaries(folder, tempName);
    tempName += "XXXXXX";
    std::string pattern = (folder / tempName).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);  // created 0600
    if (fd < 0) fail("Could not create a temporary file", folder, errno);
    const fs::path temp(name.data());
    auto abandon = [&](const char* action, int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        fail(action, file, error);
    };
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("Could not write the file", errno);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) abandon("Could not write the file", errno);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) abandon("Could not write the file", errno);
    if (::rename(temp.c_str(), file.c_str()) != 0) abandon("Could not replace the file", errno);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

void createPrivateFileIfMissing(const fs::path& file) {
    std::error_code ec;
    if (fs::exists(file, ec)) {
        setPermissions(file, 0600);
        return;
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0) ::close(fd);
        throw DaxelError::storage("Could not create the database file at " + file.string() + ".");
    }
    ::close(fd);
}

void applyDataProtection(const fs::path& databaseFile) noexcept {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::string path = databaseFile.string() + suffix;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) (void)::chmod(path.c_str(), 0600);
    }
}

void moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) fail("Could not move the item", from, errno);
    // A file system without the no-replace rename: link the new name, then drop the old one;
    // a folder cannot be linked, so it is renamed when the new name is free.
    if (::link(from.c_str(), to.c_str()) != 0) {
        std::error_code ec;
        if (fs::exists(fs::symlink_status(to, ec))) fail("Could not move the item", from, EEXIST);
        if (::rename(from.c_str(), to.c_str()) != 0) fail("Could not move the item", from, errno);
        return;
    }
    if (::unlink(from.c_str()) != 0) {
        int error = errno;
        ::unlink(to.c_str());
        fail("Could not move the item", from, error);
    }
}

}  // namespace FileProtection

std::string describeFailure(const std::exception& error) {
    if (auto* fsError = dynamic_cast<const fs::filesystem_error*>(&error)) {
        // "filesystem error: <action>: <reason> [<path>]" reads as "<action> “<path>”: <reason>."
        std::string text = fsError->what();
        const std::string prefix = "filesystem error: ";
        if (text.rfind(prefix, 0) == 0) text.erase(0, prefix.size());
        std::string reason = fsError->code().message();
        std::string action = text.substr(0, text.find(": " + reason));
        std::string out = action;
        if (!fsError->path1().empty()) out += " \u201c" + fsError->path1().string() + "\u201d";
        return out + ": " + reason + ".";
    }
    return localizedDescription(error);
}

}  // namespace daxel
