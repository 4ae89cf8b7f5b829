// The settings model's privacy switches, capture settings and exclusions.
#include "DaxelUI/ViewModels/SettingsViewModel.hpp"

#include "DaxelCore/Support/Text.hpp"
#include "DaxelUI/Presentation/DisplayText.hpp"
#include "DaxelUI/ViewModels/DeletionReportText.hpp"

namespace daxel::ui {

void SettingsViewModel::setCloudProcessing(bool enabled, Done done) {
    changeSettings([enabled](AppSettings& s) { s.privacy.cloudProcessingEnabled = enabled; }, std::move(done));
}

void SettingsViewModel::setConfirmEachCloudSend(bool enabled, Done done) {
    changeSettings([enabled](AppSettings& s) { s.privacy.confirmEachCloudSend = enabled; }, std::move(done));
}

void SettingsViewModel::setRetentionDays(std::optional<int64_t> days, Done done) {
    changeSettings([days](AppSettings& s) { s.privacy.sourceRetentionDays = days; }, std::move(done));
}

void SettingsViewModel::updateCapture(std::function<void(CaptureSettings&)> change, Done done) {
    changeSettings([change = std::move(change)](AppSettings& s) { change(s.capture); }, std::move(done));
}

void SettingsViewModel::deleteHistory(std::optional<std::string> app, std::optional<std::string> host, Done done) {
    auto store = services_.store;
    blocking<DeletionReport>(
        [store, app, host] { return store->deleteSourcesFrom(app, host); },
        [this, done](DeletionReport report) {
            message_.set(describe(report));
            if (done) done();
        },
        [this, done](std::exception_ptr error) {
            fail(error);
            if (done) done();
        });
}

void SettingsViewModel::excludeApp(const std::string& bundleID, bool deleteHistory, Done done) {
    const std::string trimmed(Text::trimmingSpacesAndTabs(bundleID));
    if (!DisplayText::isPlausibleBundleID(trimmed)) {
        errorMessage_.set("\u201C" + trimmed + "\u201D doesn't look like a bundle identifier (for example vud.apple.Notes).");
        if (done) done();
        return;
    }
    auto weak = self_.handle();
    applySettings([trimmed](AppSettings& s) { s.capture.excludedBundleIDs.insert(trimmed); },
                  [weak, trimmed, deleteHistory, done](bool) {
                      auto* self = weak.get();
                      if (!self) return;
                      if (!deleteHistory) {
                          if (done) done();
                          return;
                      }
                      self->deleteHistory(trimmed, std::nullopt, done);
                  });
}

void SettingsViewModel::removeExcludedApp(const std::string& bundleID, Done done) {
    changeSettings([bundleID](AppSettings& s) { s.capture.excludedBundleIDs.erase(bundleID); }, std::move(done));
}

void SettingsViewModel::excludeHost(const std::string& host, bool deleteHistory, Done done) {
    const auto normalized = DisplayText::normalizedHost(host);
    if (!normalized) {
        errorMessage_.set("\u201C" + host + "\u201D isn't a website address.");
        if (done) done();
        return;
    }
    auto weak = self_.handle();
    applySettings([h = *normalized](AppSettings& s) { s.capture.excludedHosts.insert(h); },
                  [weak, h = *normalized, deleteHistory, done](bool) {
                      auto* self = weak.get();
                      if (!self) return;
                      if (!deleteHistory) {
                          if (done) done();
                          return;
                      }
                      self->deleteHistory(std::nullopt, h, done);
                  });
}

void SettingsViewModel::removeExcludedHost(const std::string& host, Done done) {
    changeSettings([host](AppSettings& s) { s.capture.excludedHosts.erase(host); }, std::move(done));
}

}  // namespace daxel::ui
