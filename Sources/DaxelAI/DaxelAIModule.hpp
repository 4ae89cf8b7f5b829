#pragma once
// The module's resources: the system prompts of the language-model services are text files in
// the module's resource bundle, a folder "CorvanelleDaxel_DaxelAI.bundle" whose "Prompts" folder
// holds one UTF-8 file per prompt, named by the prompt plus ".md". The bundle is looked up once;
// prompts are read from it at every call, so an edited file takes effect at the next request.
// The application checks at start-up that every prompt a service needs is there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel::DaxelAIModule {

inline constexpr std::string_view bundleName = "CorvanelleDaxel_DaxelAI.bundle";

/// The system prompts checked at start-up, in the order they are checked. (The chat agent's
/// prompt, "agent-system", lives in the same folder; the agent reads it by name itself.)
enum class Prompt {
    extractionSystem,
    summarizationSystem,
    recallSystem,
    writingSystem,
    styleLearningSystem,
    fieldFillSystem,
    voiceWriterSystem,
    reminderPlannerSystem,
    aboutYouCuratorSystem,
};
DAXEL_ENUM(Prompt, (extractionSystem, "extraction-system"), (summarizationSystem, "summarization-system"),
           (recallSystem, "recall-system"), (writingSystem, "writing-system"),
           (styleLearningSystem, "style-learning-system"), (fieldFillSystem, "field-fill-system"),
           (voiceWriterSystem, "voice-writer-system"), (reminderPlannerSystem, "reminder-planner-system"),
           (aboutYouCuratorSystem, "about-you-curator-system"))

/// The prompt's name: its file name without the extension.
std::string_view name(Prompt prompt);
/// The prompt of that name; none for any other text.
std::optional<Prompt> promptFromName(std::string_view name);

/// Where the bundle may be. `candidates` qualify only when their "Prompts" folder holds the
/// "extraction-system" file; the first that does is taken. Otherwise the first of
/// `moduleLocations` that is a folder is taken, prompts or not.
struct BundleLocations {
    std::vector<std::filesystem::path> candidates;
    std::vector<std::filesystem::path> moduleLocations;
};

/// The application's locations: the bundle in the resource folder of the installed
/// application ("share/corvan-daxel" beside the executable's folder), then beside the
/// executable; failing both, the bundle at the root of the installation and the module's
/// resource folder in the source tree the program was built from.
BundleLocations applicationLocations();
std::optional<std::filesystem::path> findResourceBundle(const BundleLocations& locations);

/// The bundle found among the application's locations, looked up at first use and kept for
/// the life of the process; none when there is none (every prompt lookup then finds nothing).
const std::optional<std::filesystem::path>& resourceBundle();

/// The text of "Prompts/<name>.md" as it is in the file; none when the file is missing or not
/// UTF-8.
std::optional<std::string> promptNamed(std::string_view name, const std::optional<std::filesystem::path>& bundle);
std::optional<std::string> promptNamed(std::string_view name);
/// The prompt's text trimmed of white space. Throws DaxelError::invalidInput("The " + name +
/// " prompt is missing from the app bundle.") when it is missing, unreadable or blank.
std::string prompt(Prompt prompt, const std::optional<std::filesystem::path>& bundle);
std::string prompt(Prompt prompt);
/// Reads every checked prompt in order; throws the first failure.
void verifyBundledPrompts(const std::optional<std::filesystem::path>& bundle);
void verifyBundledPrompts();

}  // namespace daxel::DaxelAIModule
