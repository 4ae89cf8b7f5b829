#pragma once
// The record-test helpers (round trips, expected decoding failures) under their older name.

#include "DaxelCoreTests/RecordCodingCheck.hpp"
