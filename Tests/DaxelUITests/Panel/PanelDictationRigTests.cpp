// The panel model on the real dictation controller, driven by the dictation tests' scripted key
// tap, microphone and recogniser: holding and releasing the key walks the pill through every
// phase and back to the resting pill.
#include "DaxelUI/ViewModels/DaxelViewModel/DaxelViewModel.hpp"

#include "DaxelDictationTests/DictationRig.hpp"
#include "DaxelUITests/Support/AppServiceFakes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace daxel;
using namespace daxel::ui;
using daxel::dictation::testing::phaseName;
using daxel::dictation::testing::Rig;

namespace {

struct PanelOnRig {
    Rig rig;
    ManualMainActor main;
    VirtualScheduler toasts;
    daxel::testing::StatusServices fakes;
    std::shared_ptr<AppStatusModel> status = std::make_shared<AppStatusModel>(main, fakes.container());
    std::unique_ptr<DaxelViewModel> model;
    std::vector<std::string> mirrored;  // each phase the model mirrored, repeats folded
    std::vector<bool> showsDictation;   // whether the pill showed dictation, at each of them
    Observation watch;

    PanelOnRig() {
        model = std::make_unique<DaxelViewModel>(fakes.container(), status, nullptr, main, toasts);
        watch = model->dictation().observe([this](const DictationStatus& s) {
            const auto name = phaseName(s.phase);
            if (!mirrored.empty() && mirrored.back() == name) return;
            mirrored.push_back(name);
            showsDictation.push_back(std::holds_alternative<PillPresentation::Dictation>(model->presentation().value));
        });
        // The controller outlives the model here; the model only reads its statuses.
        rig.settle([&] {
            model->observeDictation(std::shared_ptr<DictationControlling>(rig.controller.get(), [](DictationControlling*) {}));
        });
        mirror();
    }
    ~PanelOnRig() { model.reset(); }
    /// Runs main until the model holds the controller's latest status.
    bool mirror() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            main.drainUntilIdle();
            if (*model->dictation() == rig.controller->status()) return true;
            std::this_thread::yield();
        }
        return false;
    }
};

}  // namespace

TEST(PanelDictationRig, holdingAndReleasingTheKeyWalksThePillThroughEveryPhase) {
    PanelOnRig panel;
    EXPECT_TRUE(std::holds_alternative<PillPresentation::Idle>(panel.model->presentation().value));

    panel.rig.press();
    ASSERT_TRUE(panel.mirror());
    panel.rig.sound(0.5f);
    panel.rig.speak("hello");
    ASSERT_TRUE(panel.mirror());
    EXPECT_EQ(panel.model->dictation()->partial, "hello");
    EXPECT_FLOAT_EQ(panel.model->dictation()->level, 1.0f);
    panel.rig.wait(1);
    panel.rig.release();
    ASSERT_TRUE(panel.mirror());
    EXPECT_EQ(panel.rig.field(), "Hello world. ");
    panel.rig.wait(1.2);
    ASSERT_TRUE(panel.mirror());

    // Every phase the controller went through reached the model (a fast one may be folded into
    // the next by the time main runs, but the controller's own order is kept).
    const std::vector<std::string> all = {"idle", "preparing", "listening", "transcribing", "inserted", "idle"};
    std::size_t at = 0;
    for (const auto& name : panel.mirrored) {
        while (at < all.size() && all[at] != name) ++at;
        ASSERT_LT(at, all.size()) << name << " out of order";
    }
    for (const char* needed : {"listening", "inserted"})
        EXPECT_NE(std::find(panel.mirrored.begin(), panel.mirrored.end(), needed), panel.mirrored.end()) << needed;
    EXPECT_EQ(panel.mirrored.back(), "idle");
    for (std::size_t i = 0; i < panel.mirrored.size(); ++i)
        EXPECT_EQ(panel.showsDictation[i], panel.mirrored[i] != "idle") << panel.mirrored[i];
    EXPECT_TRUE(std::holds_alternative<PillPresentation::Idle>(panel.model->presentation().value)) << "back to rest";
}
