#pragma once
// The settings view model's tabs, which the Settings and Privacy & Data panes map onto.

#include "DaxelUI/ViewModels/AppStatusModel/SettingsTab.hpp"
