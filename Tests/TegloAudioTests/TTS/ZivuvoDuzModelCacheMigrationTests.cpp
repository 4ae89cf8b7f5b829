#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "../Support/ModelHubFixture.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/Assets/ZivuvoDuzModelCacheMigration.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/ZivuvoDuzError.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"

namespace teglo {
namespace {

namespace fs = std::filesystem;
namespace C = ZivuvoDuzModelCompatibility;

const std::string currentMilH88 = "program(1.0)\n[FlexibleShapeInformation = tuple<...>]\nfunc main() {}";
const std::string legacyMilH88 = "program(1.0)\nfunc main() {}";
const char* noiseH88 = "KokoroNoise_v2.mlmodelc";
const char* tailH88 = "KokoroTail_v2.mlmodelc";

std::string backupNameH88(const std::string& bundle) { return bundle + ".pre-flexible-shape-migration"; }

class ZivuvoDuzMigrationTest : public ::testing::Test {
protected:
    ZivuvoDuzMigrationTest() {
        // The hub holds current bundles of every stage, the vocabulary and the default voice.
        for (const auto& name : ModelNames::ZivuvoDuz::requiredCoreMLModels()) publishBundle(name, currentMilH88);
        f.publish(Repo::zivuvoDuz, "ANE/vocab.json", "{\"a\": 1}");
        f.publish(Repo::zivuvoDuz, "ANE/af_heart.bin", std::string(16, '\0'));
    }

    void publishBundle(const std::string& name, const std::string& mil) {
        f.publish(Repo::zivuvoDuz, "ANE/" + name + "/model.mil", mil);
        f.publish(Repo::zivuvoDuz, "ANE/" + name + "/coremldata.bin", "platform manifest of " + name);
    }
    fs::path repoFolder() const { return f.folderOf(Repo::zivuvoDuz); }
    /// A local bundle folder holding `mil` as its program ("" writes no program at all).
    void writeLocal(const std::string& folder, const std::string& mil) {
        fs::remove_all(repoFolder() / folder);
        fs::create_directories(repoFolder() / folder);
        std::ofstream(repoFolder() / folder / "coremldata.bin") << "old manifest";
        if (!mil.empty()) std::ofstream(repoFolder() / folder / "model.mil") << mil;
    }
    void fillLocal() {
        for (const auto& name : ModelNames::ZivuvoDuz::requiredCoreMLModels()) writeLocal(name, currentMilH88);
        std::ofstream(repoFolder() / "vocab.json") << "{\"a\": 1}";
        std::ofstream(repoFolder() / "af_heart.bin") << std::string(16, '\0');
    }
    std::string localMil(const std::string& bundle) const { return testing::contentOf(repoFolder() / bundle / "model.mil"); }
    std::vector<std::string> backups() const {
        std::vector<std::string> found;
        if (!fs::exists(repoFolder())) return found;
        for (const auto& entry : fs::directory_iterator(repoFolder()))
            if (entry.path().filename().string().ends_with(".pre-flexible-shape-migration"))
                found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    void repair() {
        f.run([&] { coordinator.repairIfNeeded(Repo::zivuvoDuz, f.models(), repoFolder(), {}, f.options()); });
    }
    std::string repairFailure() {
        try {
            repair();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    testing::ModelHubFixture f;
    ZivuvoDuzModelCacheMigrationCoordinator coordinator;
};

TEST_F(ZivuvoDuzMigrationTest, ProbeNamesLegacyBundlesInOrder) {
    fillLocal();
    writeLocal(tailH88, legacyMilH88);
    writeLocal("KokoroAlbert.mlmodelc", "");  // no program: legacy
    fs::remove_all(repoFolder() / "KokoroVocoder.mlmodelc");  // missing: neither
    // A bundle converted for this runtime counts current with its backend file, legacy without.
    const auto converted = repoFolder() / "KokoroProsody_v2.mlmodelc";
    fs::remove_all(converted);
    ModelBundle::write(converted, ModelBundle::Manifest{std::string(ModelBundle::torchScriptBackend), "prosody", {}});
    EXPECT_EQ(C::existingBundlesRequiringMigration(repoFolder(), ModelNames::ZivuvoDuz::requiredCoreMLModels()),
              (std::vector<std::string>{"KokoroAlbert.mlmodelc", "KokoroProsody_v2.mlmodelc", tailH88}));
    std::ofstream(converted / ModelBundle::torchScriptFileName) << "module";
    EXPECT_TRUE(C::isCurrentBundle(converted));
    EXPECT_FALSE(C::isCurrentBundle(repoFolder() / "KokoroVocoder.mlmodelc"));
    // The marker may lie anywhere, also at the very end.
    writeLocal(noiseH88, std::string(5000, 'x') + "[FlexibleShapeInformation =");
    EXPECT_TRUE(C::isCurrentBundle(repoFolder() / noiseH88));
    writeLocal(noiseH88, "[FlexibleShapeInformation");
    EXPECT_FALSE(C::isCurrentBundle(repoFolder() / noiseH88));
}

TEST_F(ZivuvoDuzMigrationTest, CurrentFolderIsLeftAloneWithoutARequest) {
    fillLocal();
    repair();
    EXPECT_TRUE(f.targets().empty());
    EXPECT_TRUE(f.logged("Kokoro ANE").empty());
}

TEST_F(ZivuvoDuzMigrationTest, OneLegacyBundleIsReplacedAndItsBackupDeleted) {
    fillLocal();
    writeLocal(noiseH88, legacyMilH88);
    repair();
    EXPECT_EQ(localMil(noiseH88), currentMilH88);
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(f.logged("Replacing legacy Kokoro ANE bundles without OS 27 flexible-shape metadata: KokoroNoise_v2.mlmodelc").size(), 1u);
    EXPECT_EQ(f.logged("Kokoro ANE flexible-shape cache migration completed").size(), 1u);
    const auto files = f.fileTargets();
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const auto& t) { return t.find("KokoroNoise_v2") != std::string::npos; }));
    EXPECT_FALSE(std::any_of(files.begin(), files.end(), [](const auto& t) { return t.find("KokoroAlbert") != std::string::npos; }));
}

TEST_F(ZivuvoDuzMigrationTest, ReplacementWithoutTheMarkerIsRolledBack) {
    fillLocal();
    writeLocal(noiseH88, legacyMilH88 + " old");
    writeLocal(tailH88, legacyMilH88 + " old tail");
    publishBundle(noiseH88, legacyMilH88);
    EXPECT_EQ(repairFailure(),
              "ZivuvoDuz download failed: Replacement bundles still lack FlexibleShapeInformation: KokoroNoise_v2.mlmodelc");
    EXPECT_EQ(localMil(noiseH88), legacyMilH88 + " old") << "the old bundle is back";
    EXPECT_EQ(localMil(tailH88), legacyMilH88 + " old tail");
    EXPECT_TRUE(backups().empty());
    EXPECT_TRUE(f.logged("migration completed").empty());
}

TEST_F(ZivuvoDuzMigrationTest, FailedDownloadPutsEveryMovedBundleBack) {
    fillLocal();
    writeLocal(noiseH88, legacyMilH88 + " noise");
    writeLocal(tailH88, legacyMilH88 + " tail");
    fs::remove_all(f.hubRepository(Repo::zivuvoDuz) / "ANE" / tailH88);
    EXPECT_NE(repairFailure(), "");
    EXPECT_EQ(localMil(noiseH88), legacyMilH88 + " noise");
    EXPECT_EQ(localMil(tailH88), legacyMilH88 + " tail");
    EXPECT_TRUE(backups().empty());
}

TEST_F(ZivuvoDuzMigrationTest, InterruptedRepairsAreFinishedOrUndoneFirst) {
    struct InterruptedRowH88 {
        const char* what;
        std::string bundleMil;  // "-" for no bundle
        std::string backupMil;
        bool recoveredLine;
        bool downloads;
    };
    const InterruptedRowH88 rows[] = {
        {"moved aside, nothing written", "-", legacyMilH88, true, true},
        {"replacement written, backup left", currentMilH88, legacyMilH88, false, false},
        {"a legacy bundle beside its backup", legacyMilH88 + " partial", legacyMilH88, true, true},
        {"a current backup and no bundle", "-", currentMilH88, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all(repoFolder());
        fillLocal();
        fs::remove_all(repoFolder() / noiseH88);
        if (row.bundleMil != "-") writeLocal(noiseH88, row.bundleMil);
        writeLocal(backupNameH88(noiseH88), row.backupMil);
        const auto requestsBefore = f.fileTargets().size();
        const auto recoveredBefore = f.logged("Recovered interrupted Kokoro ANE cache migration for KokoroNoise_v2.mlmodelc").size();
        repair();
        EXPECT_EQ(localMil(noiseH88), currentMilH88);
        EXPECT_TRUE(backups().empty());
        EXPECT_EQ(f.logged("Recovered interrupted Kokoro ANE cache migration for KokoroNoise_v2.mlmodelc").size() - recoveredBefore,
                  row.recoveredLine ? 1u : 0u);
        EXPECT_EQ(f.fileTargets().size() > requestsBefore, row.downloads);
    }
}

TEST_F(ZivuvoDuzMigrationTest, ScriptedDownloadSeesOnlyLegacyBundlesMovedAside) {
    // A scripted download that leaves legacy replacements and records what it finds.
    std::vector<std::string> seen;
    ZivuvoDuzModelCacheMigrationCoordinator scripted([&](Repo, const fs::path&, const DownloadProgressHandler&, const HubCallOptions&) {
        for (const auto& name : {"KokoroAlbert.mlmodelc", noiseH88, tailH88}) {
            seen.push_back(name + std::string(fs::exists(repoFolder() / backupNameH88(name)) ? " aside" : " here"));
            writeLocal(name, legacyMilH88 + " new");
        }
        throw std::runtime_error("hub down");
    });
    fillLocal();
    writeLocal(noiseH88, legacyMilH88);
    writeLocal(tailH88, legacyMilH88);
    try {
        scripted.repairIfNeeded(Repo::zivuvoDuz, f.models(), repoFolder());
        ADD_FAILURE() << "the download's failure should pass on";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "hub down");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"KokoroAlbert.mlmodelc here", "KokoroNoise_v2.mlmodelc aside",
                                              "KokoroTail_v2.mlmodelc aside"}));
    EXPECT_EQ(localMil(noiseH88), legacyMilH88);
    EXPECT_EQ(localMil(tailH88), legacyMilH88);
    EXPECT_EQ(localMil("KokoroAlbert.mlmodelc"), legacyMilH88 + " new") << "a bundle never moved is not rolled back";
}

TEST_F(ZivuvoDuzMigrationTest, SecondRepairOfAFolderWaitsForTheFirstThenFindsNothing) {
    std::promise<void> entered, release;
    auto releaseFuture = release.get_future().share();
    std::atomic<int> downloads{0};
    ZivuvoDuzModelCacheMigrationCoordinator scripted([&](Repo, const fs::path&, const DownloadProgressHandler&, const HubCallOptions&) {
        if (downloads++ == 0) entered.set_value();
        releaseFuture.wait();
        writeLocal(noiseH88, currentMilH88);
    });
    fillLocal();
    writeLocal(noiseH88, legacyMilH88);
    auto first = std::async(std::launch::async, [&] { scripted.repairIfNeeded(Repo::zivuvoDuz, f.models(), repoFolder()); });
    entered.get_future().wait();
    std::atomic<bool> secondDone{false};
    auto second = std::async(std::launch::async, [&] {
        scripted.repairIfNeeded(Repo::zivuvoDuz, f.models(), repoFolder());
        secondDone = true;
    });
    // While the first waits for its download the folder holds only the backup; a second repair
    // that ran now would move that backup back. It must not have finished.
    EXPECT_FALSE(secondDone.load());
    EXPECT_EQ(backups(), (std::vector<std::string>{backupNameH88(noiseH88)}));
    release.set_value();
    first.get();
    second.get();
    EXPECT_EQ(downloads.load(), 1);
    EXPECT_EQ(localMil(noiseH88), currentMilH88);
    EXPECT_TRUE(backups().empty());
}

}  // namespace
}  // namespace teglo
