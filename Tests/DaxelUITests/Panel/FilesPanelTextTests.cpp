// The files tab's search, detail lines and back-bar titles.
#include "DaxelUI/Views/Daxel/FilesPanelText.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;

namespace {

DroppedItem kept(const std::string& name, bool folder = false, int64_t files = 0, int64_t learned = 0) {
    DroppedItem item;
    item.id = UUID::make();
    item.name = name;
    item.isFolder = folder;
    item.fileCount = files;
    item.byteSize = 2'400'000;
    item.learnedFileCount = learned;
    item.droppedAt = Date(760'000'000);
    return item;
}

std::vector<std::string> names(const std::vector<DroppedItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.name);
    return out;
}

}  // namespace

TEST(FilesPanelText, theSearchTrimsSpacesAndTabsAndMatchesAnywhereInAnyCase) {
    const std::vector<DroppedItem> items = {kept("Quarterly report.pdf"), kept("photos", true, 3),
                                            kept("report-draft.txt"), kept("Straße.md")};
    struct Case {
        const char* query;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"", {"Quarterly report.pdf", "photos", "report-draft.txt", "Straße.md"}},
        {"  \t ", {"Quarterly report.pdf", "photos", "report-draft.txt", "Straße.md"}},
        {"REPORT", {"Quarterly report.pdf", "report-draft.txt"}},
        {"\t draft  ", {"report-draft.txt"}},
        {"OTO", {"photos"}},
        {"strasse", {"Straße.md"}},
        {"report\n", {}},  // line breaks are not trimmed
        {"pdf report", {}},
        {"invoice", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names(FilesPanelText::filtered(items, c.query)), c.expected);
    }
}

TEST(FilesPanelText, theDetailLineJoinsCountSizeAgeAndMemory) {
    const Date now = Date(760'000'000).adding(3 * 3600);
    struct Case {
        DroppedItem item;
        const char* expected;
    };
    const Case cases[] = {
        {kept("a.txt"), "2.4 MB · 3 hr. ago"},
        {kept("a.txt", false, 0, 1), "2.4 MB · 3 hr. ago · in memory"},
        {kept("one", true, 1), "1 file · 2.4 MB · 3 hr. ago"},
        {kept("two", true, 2, 2), "2 files · 2.4 MB · 3 hr. ago · in memory"},
        {kept("none", true, 0), "0 files · 2.4 MB · 3 hr. ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.name);
        EXPECT_EQ(FilesPanelText::detail(c.item, now, "en_US"), c.expected);
    }
}

TEST(FilesPanelText, theBackBarNamesTheBreadcrumbAndTheFile) {
    EXPECT_EQ(FilesPanelText::previewTitle(std::string("project/src"), "/home/u/corvan-daxel/project/src/main.c"),
              "project/src/main.c");
    EXPECT_EQ(FilesPanelText::previewTitle(std::nullopt, "/home/u/corvan-daxel/notes.txt"), "notes.txt");
    EXPECT_EQ(FilesPanelText::folderTitle(std::string("project/src"), "/home/u/corvan-daxel/project/src"), "project/src");
    EXPECT_EQ(FilesPanelText::folderTitle(std::nullopt, "/elsewhere/photos/"), "photos");
}
