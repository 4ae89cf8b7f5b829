#pragma once
// The one place where the application is wired together: it checks the shipped prompts, opens
// the memory database and the settings, applies the launch-time settings steps of the chosen
// mode (hosted models, or the user's own providers in local-provider mode), and builds every
// store, engine and service with its constants and the closures through which services read the
// live settings or the latest screen reading. Nothing is started here.

#include <map>

#include "DaxelCapture/Engine/CaptureEngine.hpp"
#include "DaxelCapture/Source/AXContextCaptureSource.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"
#include "DaxelPipeline/IngestPipeline.hpp"
#include "DaxelPlatform/Desktop/Desktop.hpp"
#include "DaxelPlatform/Desktop/DesktopEditing.hpp"
#include "DaxelPlatform/Desktop/Pasteboard.hpp"
#include "DaxelUI/AppKit/OutboundPreviewWindowPresenter.hpp"
#include "DaxelUI/ViewModels/AppStatusModel/AppStatusModel.hpp"

#include <memory>
#include <optional>
#include <string>

namespace daxel::app {

/// The account service's address when none is set: configured at build time, empty by default
/// (this build has no built-in account service).
#ifndef DAXEL_BUILTIN_API_URL
#define DAXEL_BUILTIN_API_URL ""
#endif

struct AppEnvironment {
    /// The desktop the application reads and writes through: one of each per process (the
    /// accessibility library and the clipboard are the process's own), kept for its life.
    struct DesktopLayers {
        std::shared_ptr<desktop::Desktop> desktop;          ///< capture, field focus, insertion
        std::shared_ptr<desktop::EditableDesktop> editing;  ///< insertion's writes and keystrokes
        std::shared_ptr<desktop::Pasteboard> pasteboard;    ///< paste insertion, dictation's fallback
    };

    DaxelServices services;
    /// The ingest pipeline's start and stop (started by the launch, stopped on quit).
    std::function<void()> startPipeline;
    std::function<void()> stopPipeline;
    /// The capture engine, stopped on quit before the pipeline.
    std::shared_ptr<CaptureController> capture;
    ui::AppStatusModel::CoverageProbe coverageProbe;
    std::shared_ptr<ui::OutboundPreviewWindowPresenter> outboundReview;
    std::shared_ptr<DictationControlling> dictation;
    DesktopLayers desktop;

    /// The environment names, exact.
    static constexpr std::string_view localProviderKey = "CORVAN_DAXEL_LOCAL_PROVIDER";
    static constexpr std::string_view apiURLKey = "CORVAN_DAXEL_API_URL";

    /// Builds everything; may run off the main actor. Only the prompt check and the database
    /// open throw, in that order. `outboundReview` is the review presenter, made on the main
    /// actor before; `desktop` the desktop every service reads and writes through.
    static AppEnvironment make(const Environment& environment,
                               std::shared_ptr<ui::OutboundPreviewWindowPresenter> outboundReview,
                               DesktopLayers desktop);

    /// True only for "CORVAN_DAXEL_LOCAL_PROVIDER" exactly "1".
    static bool isLocalProviderMode(const Environment& environment);
    /// "CORVAN_DAXEL_API_URL" when it is an http or https address, else the built-in address,
    /// else none: without one there is no account service and no hosted gateway.
    static std::optional<std::string> daxelAPIURL(const Environment& environment,
                                                  std::string_view builtIn = DAXEL_BUILTIN_API_URL);
    static std::string appVersion();
    /// The version and, when the build was given one, the build number, under the names the
    /// About pane reads them by.
    static std::map<std::string, std::string, std::less<>> bundleInfo();
    /// The launch-time settings step of managed mode: cloud processing on, once.
    static void applyManagedDefault(SettingsStore& settings);
    /// A stored provider embedding backend becomes disabled.
    static void retireProviderEmbeddings(SettingsStore& settings);
};

}  // namespace daxel::app
