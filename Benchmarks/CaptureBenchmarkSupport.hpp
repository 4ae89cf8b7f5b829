#pragma once
// Scripted windows for the capture benchmarks: a browser window whose page holds about 4,000
// accessibility elements, in groups of static texts.

#include "DaxelCore/Support/JSONValue.hpp"

#include <string>

namespace daxel::bench {

/// An application (pid 201, Chrome) whose focused window holds a web page of `groups` groups of
/// `perGroup` static texts: 1 + 1 + 1 + groups × (1 + perGroup) elements from the window down.
/// Each text is four digits, so the whole page (about 19,600 characters with the line breaks)
/// fits in one reading and every element is walked.
inline JSONValue largeBrowserFixture(int groups = 40, int perGroup = 98) {
    JSONValue::Array groupNodes;
    for (int g = 0; g < groups; ++g) {
        JSONValue::Array texts;
        for (int i = 0; i < perGroup; ++i)
            texts.push_back(JSONValue::object(
                {{"role", "AXStaticText"}, {"value", std::to_string(1000 + g * perGroup + i)}}));
        groupNodes.push_back(JSONValue::object({{"role", "AXGroup"}, {"children", JSONValue(std::move(texts))}}));
    }
    JSONValue web = JSONValue::object({{"id", "web"},
                                       {"role", "AXWebArea"},
                                       {"attributes", JSONValue::object({{"AXURL", JSONValue::object({{"url", "https://docs.example/long"}})}})},
                                       {"children", JSONValue(std::move(groupNodes))}});
    JSONValue window = JSONValue::object({{"id", "win"}, {"role", "AXWindow"}, {"title", "Long page"},
                                          {"children", JSONValue::array({web})}});
    JSONValue app = JSONValue::object(
        {{"pid", 201},
         {"bundleID", "vud.google.Chrome"},
         {"name", "Chrome"},
         {"tree", JSONValue::object({{"id", "app"},
                                     {"role", "AXApplication"},
                                     {"attributes", JSONValue::object({{"AXFocusedWindow", JSONValue::object({{"element", "win"}})}})},
                                     {"children", JSONValue::array({window})}})}});
    return JSONValue::object({{"frontmost", 201}, {"apps", JSONValue::array({app})}});
}

}  // namespace daxel::bench
