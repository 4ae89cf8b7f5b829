#include "DaxelUI/MainWindow/Settings/AboutPane.hpp"

#include <mutex>

namespace daxel::ui {

namespace {
std::mutex& bundleInfoLock() {
    static std::mutex lock;
    return lock;
}
BundleInfo::Entries& bundleInfoEntries() {
    static BundleInfo::Entries entries;
    return entries;
}
}  // namespace

BundleInfo::Entries BundleInfo::main() {
    std::lock_guard lock(bundleInfoLock());
    return bundleInfoEntries();
}

void BundleInfo::setMain(Entries entries) {
    std::lock_guard lock(bundleInfoLock());
    bundleInfoEntries() = std::move(entries);
}

AboutPaneModel::AboutPaneModel(std::shared_ptr<MemoryStore> store, std::shared_ptr<Workspace> workspace,
                               MainActor& main, std::function<Environment()> environment)
    : store_(std::move(store)), workspace_(std::move(workspace)), main_(main), environment_(std::move(environment)) {}

void AboutPaneModel::appear() {
    const auto generation = ++generation_;
    if (!store_) return;
    auto weak = self_.handle();
    main_.runBlocking<StoreStatistics>(
        [store = store_] { return store->statistics(); },
        [weak, generation](StoreStatistics figures) {
            auto* self = weak.get();
            if (self && self->generation_ == generation) self->statistics_.set(figures);
        },
        [weak, generation](std::exception_ptr) {
            auto* self = weak.get();
            if (self && self->generation_ == generation) self->statistics_.set(std::nullopt);
        });
}

std::filesystem::path AboutPaneModel::dataFolder() const { return DaxelPaths::dataDirectory(environment_()); }

void AboutPaneModel::revealDataFolder() {
    const std::filesystem::path folder = dataFolder();
    unrevealed.reset();
    if (!workspace_ || !workspace_->reveal(folder)) unrevealed = folder;
}

std::string AboutPaneModel::versionText(const BundleInfo::Entries& info) {
    const auto shortVersion = info.find("CFBundleShortVersionString");
    if (shortVersion == info.end()) return "Development build";
    const auto build = info.find("CFBundleVersion");
    if (build == info.end()) return "Version " + shortVersion->second;
    return "Version " + shortVersion->second + " (" + build->second + ")";
}

std::string_view ManagedModelsPane::sentToDaxel(bool cloudProcessingEnabled) {
    return cloudProcessingEnabled ? "On" : "Off";
}

}  // namespace daxel::ui
