#include "DaxelAI/DaxelAIModule.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelStoreTests/TempFolder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace daxel {
namespace {

namespace fs = std::filesystem;
using namespace DaxelAIModule;

const std::vector<std::string> checkedNames = {
    "extraction-system",   "summarization-system", "recall-system",           "writing-system",          "style-learning-system",
    "field-fill-system",   "voice-writer-system",  "reminder-planner-system", "about-you-curator-system"};

class PromptResourcesTest : public ::testing::Test {
protected:
    /// A bundle folder with one file per given prompt name.
    fs::path bundle(const std::string& where, const std::vector<std::pair<std::string, std::string>>& prompts) {
        const fs::path folder = root / where / std::string(bundleName);
        fs::create_directories(folder / "Prompts");
        for (const auto& [name, text] : prompts) testing::writeFile(folder / "Prompts" / (name + ".md"), text);
        return folder;
    }
    std::vector<std::pair<std::string, std::string>> allPrompts() const {
        std::vector<std::pair<std::string, std::string>> prompts;
        for (const auto& name : checkedNames) prompts.emplace_back(name, "You are the " + name + " prompt.\n");
        return prompts;
    }

    testing::TempFolder root;
};

TEST_F(PromptResourcesTest, PromptsAndTheirNames) {
    ASSERT_EQ(allCases<Prompt>().size(), checkedNames.size());
    for (size_t i = 0; i < checkedNames.size(); ++i) {
        EXPECT_EQ(name(allCases<Prompt>()[i]), checkedNames[i]);
        EXPECT_EQ(promptFromName(checkedNames[i]), allCases<Prompt>()[i]);
    }
    EXPECT_EQ(promptFromName("agent-system"), std::nullopt);
    EXPECT_EQ(promptFromName("Recall-System"), std::nullopt);
}

TEST_F(PromptResourcesTest, ACandidateWithoutTheExtractionPromptIsPassedOver) {
    const fs::path incomplete = bundle("resources", {{"recall-system", "r"}});
    const fs::path complete = bundle("beside", {{"extraction-system", "e"}});
    const fs::path module = bundle("module", {});
    EXPECT_EQ(findResourceBundle({{incomplete, complete}, {module}}), complete);
    EXPECT_EQ(findResourceBundle({{incomplete}, {root / "missing", module}}), module) << "the module's bundle, prompts or not";
    EXPECT_EQ(findResourceBundle({{incomplete}, {root / "missing"}}), std::nullopt);
}

TEST_F(PromptResourcesTest, ReadingPrompts) {
    const fs::path folder = bundle("b", {{"recall-system", "\n  Answer from the evidence.  \n"}, {"agent-system", "Agent"}});
    testing::writeFile(folder / "Prompts" / "writing-system.md", std::string("bad \xC3\x28 bytes"));

    EXPECT_EQ(promptNamed("recall-system", folder), "\n  Answer from the evidence.  \n");
    EXPECT_EQ(prompt(Prompt::recallSystem, folder), "Answer from the evidence.");
    EXPECT_EQ(promptNamed("agent-system", folder), "Agent");
    EXPECT_EQ(promptNamed("writing-system", folder), std::nullopt) << "not UTF-8";
    EXPECT_EQ(promptNamed("missing", folder), std::nullopt);
    EXPECT_EQ(promptNamed("recall-system", std::nullopt), std::nullopt);

    for (const Prompt p : {Prompt::writingSystem, Prompt::extractionSystem}) {
        try {
            prompt(p, folder);
            ADD_FAILURE();
        } catch (const DaxelError& e) {
            EXPECT_EQ(e, DaxelError::invalidInput("The " + std::string(name(p)) + " prompt is missing from the app bundle."));
        }
    }
}

TEST_F(PromptResourcesTest, StartUpCheckStopsAtTheFirstMissingPrompt) {
    auto prompts = allPrompts();
    const fs::path full = bundle("full", prompts);
    EXPECT_NO_THROW(verifyBundledPrompts(full)) << "the agent's own prompt is not checked";

    struct Case {
        const char* name;
        std::string replacement;  // empty: the file is left out
    };
    for (const Case& c : {Case{"reminder-planner-system", ""}, Case{"summarization-system", " \n\t\n"}}) {
        std::vector<std::pair<std::string, std::string>> changed;
        for (const auto& [n, text] : prompts) {
            if (n != c.name) changed.emplace_back(n, text);
            else if (!c.replacement.empty()) changed.emplace_back(n, c.replacement);
        }
        // A later prompt missing too does not change which one is named.
        changed.pop_back();
        const fs::path folder = bundle(c.name, changed);
        try {
            verifyBundledPrompts(folder);
            ADD_FAILURE() << c.name;
        } catch (const DaxelError& e) {
            EXPECT_EQ(e.errorDescription(), "The " + std::string(c.name) + " prompt is missing from the app bundle.");
        }
    }

    try {
        verifyBundledPrompts(std::nullopt);
        ADD_FAILURE();
    } catch (const DaxelError& e) {
        EXPECT_EQ(e.errorDescription(), "The extraction-system prompt is missing from the app bundle.");
    }
}

TEST_F(PromptResourcesTest, TheApplicationLooksInItsResourceFolderThenBesideItself) {
    const BundleLocations locations = applicationLocations();
    ASSERT_EQ(locations.candidates.size(), 2u);
    EXPECT_EQ(locations.candidates[0].filename(), bundleName);
    EXPECT_EQ(locations.candidates[0].parent_path().filename(), "corvan-daxel");
    EXPECT_EQ(locations.candidates[1].parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
    ASSERT_FALSE(locations.moduleLocations.empty());
    EXPECT_EQ(locations.moduleLocations.back().filename(), "Resources");
}

}  // namespace
}  // namespace daxel
