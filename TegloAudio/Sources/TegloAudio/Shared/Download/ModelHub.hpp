#pragma once
// Work against the model hub: make a catalogue case's model set present in its revision-marked
// folder (listing, legacy adoption, one file at a time with progress), download one folder of
// a repository several files at once, fetch small files, and load the compiled models of a
// case, deleting its folder and downloading it once more after a load that fails for another
// reason than offline mode, cancellation or a transient network error.
//
// Everything runs on the calling thread. A call's options say which session configuration it
// uses, where back-off sleeps and stall watchdogs run, and its stop token: a stop ends the call
// with a cancellation.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "DaxelCore/Support/Scheduler.hpp"
#include "TegloAudio/ModelNames.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/HFTreeLister.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"
#include "TegloPlatform/Net/HTTPSession.hpp"

namespace teglo {

/// How one hub call runs.
struct HubCallOptions {
    /// When given, the call makes its own session from it (also for every transfer) and
    /// invalidates it on the way out; otherwise the shared hub session serves.
    std::optional<URLSessionConfiguration> configuration;
    /// Where back-off sleeps and stall watchdogs run; absent: the process's one queue.
    daxel::Scheduler* scheduler = nullptr;
    std::stop_token token;
    /// The whole of a small-file fetch, every attempt and back-off included, in seconds; absent:
    /// downloadDeadline(maximumBytes).
    std::optional<double> deadline;
};


class ModelHub {
public:
    using CallOptions = HubCallOptions;
    using ModelDictionary = std::map<std::string, std::shared_ptr<MLModel>>;

    /// The logger of every hub operation (category "DownloadUtils").
    static const AppLogger& logger();
    /// The shared hub session.
    static URLSession& session();
    static bool offlineMode();
    static void setOfflineMode(bool offline);

    /// Makes every file the catalogue requires for `repo` and `variant`, plus
    /// `additionalModelNames`, present in `directory`/folderName at the expected revision.
    static void download(Repo repo, const std::filesystem::path& directory, const std::optional<std::string>& variant = std::nullopt,
                         const std::set<std::string>& additionalModelNames = {}, const DownloadConfig& config = DownloadConfig::default_,
                         const DownloadProgressHandler& progressHandler = {}, const CallOptions& options = {});

    /// Downloads the folder `subdirectory` of the repository into `to` (a file with repository
    /// path p lands at `to`/p), up to `config.maxConcurrentFiles` files at once. The unit that
    /// is marked, adopted or wiped is `to`/`subdirectory`.
    static void download(Repo repo, const std::string& subdirectory, const std::filesystem::path& to,
                         const DownloadConfig& config = DownloadConfig::default_, const DownloadProgressHandler& progressHandler = {},
                         const std::function<bool(const std::string&)>& shouldSkip = {}, const CallOptions& options = {});

    /// One small file into memory, with retries; more than `maximumBytes` fails, and the fetch
    /// ends by its deadline whatever its attempts (see FileDownloader::fetchData).
    static std::string fetchFile(const std::string& url, const std::string& description, int maxAttempts = 4, double minBackoff = 1,
                                 const CallOptions& options = {}, int64_t maximumBytes = downloadFetchLimit);
    /// The same fetch written to `file` instead of memory (see FileDownloader::fetchToFile).
    static void fetchFile(const std::string& url, const std::string& description, const std::filesystem::path& file,
                          int maxAttempts, double minBackoff, const CallOptions& options, int64_t maximumBytes);
    /// One authorised GET, no retries; the answer whatever its status. The body is bounded like
    /// a listing page's.
    static std::pair<std::string, HTTPURLResponse> fetchWithAuth(const std::string& url, const CallOptions& options = {},
                                                                 int64_t maximumBytes = listingPageLimit);

    /// The include rule of a repository download: the required bundles and files of `patterns`
    /// (one per required name, "S/name/" or "name/"), below `subPath` when there is one.
    static HFTreeLister::Include repoIncludeRule(const std::optional<std::string>& subPath, std::vector<std::string> patterns);
    /// `listing` followed by the hub entries that the legacy content of `folder` needs, so that
    /// adoption can keep them; `listing` unchanged when the folder is no legacy cache.
    static std::vector<RemoteFile> filesForLegacyAdoption(std::vector<RemoteFile> listing, const std::filesystem::path& folder, Repo repo,
                                                          const std::string& revision, const std::optional<std::string>& subPath,
                                                          bool includeRepoRootFiles, const HFTreeLister::Fetch& fetch);

    /// Makes `requiredFiles` present, runs `load`, and after a failure that is not offline mode,
    /// a cancellation or a transient network error, purges the folder and tries once more.
    template <class T>
    static T loadWithRecovery(Repo repo, const std::filesystem::path& directory, const std::set<std::string>& requiredFiles,
                              const std::optional<std::string>& variant, const DownloadConfig& config,
                              const DownloadProgressHandler& progressHandler, const std::function<T()>& load,
                              const CallOptions& options = {}) {
        std::optional<T> value;
        loadWithRecoveryErased(repo, directory, requiredFiles, variant, config, progressHandler, [&] { value.emplace(load()); }, options);
        return std::move(*value);
    }

    /// Loads the compiled models `modelNames` of `repo`, downloading what is missing, with one
    /// recovery; the result maps each name to its model.
    static ModelDictionary loadModels(Repo repo, const std::vector<std::string>& modelNames, const std::filesystem::path& directory,
                                      MLComputeUnits computeUnits = MLComputeUnits::all,
                                      const std::optional<std::string>& variant = std::nullopt,
                                      const DownloadConfig& config = DownloadConfig::default_,
                                      const DownloadProgressHandler& progressHandler = {}, const CallOptions& options = {});

    /// After a second failed load: compares the local files with the sizes the hub publishes and
    /// logs what it finds. Never fails.
    static void logLoadFailureSizeDiagnosis(Repo repo, const std::filesystem::path& directory, const std::set<std::string>& requiredFiles,
                                            const CallOptions& options = {});

    /// Removes the case's folder; a missing folder is the file system's error.
    static void clearCache(Repo repo, const std::filesystem::path& directory);
    /// Removes the toolkit's models folder and "~/.cache/tegloaudio", ignoring failures.
    static void clearAllCaches();

private:
    static void loadWithRecoveryErased(Repo repo, const std::filesystem::path& directory, const std::set<std::string>& requiredFiles,
                                       const std::optional<std::string>& variant, const DownloadConfig& config,
                                       const DownloadProgressHandler& progressHandler, const std::function<void()>& load,
                                       const CallOptions& options);
    static ModelDictionary loadModelsOnce(Repo repo, const std::vector<std::string>& modelNames, const std::filesystem::path& directory,
                                          MLComputeUnits computeUnits, const std::optional<std::string>& variant,
                                          const DownloadConfig& config, const DownloadProgressHandler& progressHandler,
                                          const CallOptions& options);
};

}  // namespace teglo
