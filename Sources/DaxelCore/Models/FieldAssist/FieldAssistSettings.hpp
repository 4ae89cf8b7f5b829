#pragma once
// The user's configuration of Rader Ivadev: the "fieldAssist" section of the settings document.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "DaxelCore/Models/FieldAssist/FieldSuppressionReason.hpp"
#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

/// Member initialisers are the defaults of a freshly made section.
struct FieldAssistSettings {
    bool isEnabled = true;
    /// Applications in which Rader Ivadev stays hidden; exact, case-sensitive matches.
    std::set<std::string> disabledBundleIDs;
    /// Sites on which Rader Ivadev stays hidden; each covers its subdomains, letter case ignored.
    std::set<std::string> disabledHosts;
    bool includeSurroundingFormText = true;
    /// Surrounding form text is cut to this many characters; below 1 reads none.
    int64_t maxSurroundingCharacters = 1500;
    /// As stored; read it through `undoSeconds()`.
    double undoChipSeconds = 6.0;
    bool showOptionsWhenMemoryMissing = false;
    bool playsSounds = true;

    /// Whether these settings alone hide Rader Ivadev for a field of `app` on the page `host`
    /// (absent for a field outside a page, or to test the application rules only). Gives only
    /// `disabledGlobally`, `disabledForApp` or `disabledForSite` (carrying the matched entry in
    /// lower case).
    std::optional<FieldSuppressionReason> suppression(const AppIdentity& app,
                                                      const std::optional<std::string>& host) const;

    static constexpr double minimumUndoSeconds = 3;
    static constexpr double maximumUndoSeconds = 15;
    /// How long the Undo chip stays: `undoChipSeconds` within 3 ... 15 s, the shortest when the
    /// document holds no number. The pane's label and stepper and the chip's timer all read this.
    double undoSeconds() const { return clampedUndoSeconds(undoChipSeconds); }
    static double clampedUndoSeconds(double stored);

    bool operator==(const FieldAssistSettings&) const = default;
};
DAXEL_RECORD(FieldAssistSettings, isEnabled, disabledBundleIDs, disabledHosts, includeSurroundingFormText,
             maxSurroundingCharacters, undoChipSeconds, showOptionsWhenMemoryMissing, playsSounds)

}  // namespace daxel
