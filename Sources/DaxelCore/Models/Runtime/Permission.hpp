#pragma once
// The system permissions an operation can require.

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

enum class Permission { accessibility };
DAXEL_ENUM(Permission, (accessibility, "accessibility"))

enum class PermissionStatus { granted, denied, notDetermined };
DAXEL_ENUM(PermissionStatus, (granted, "granted"), (denied, "denied"), (notDetermined, "not_determined"))

}  // namespace daxel
