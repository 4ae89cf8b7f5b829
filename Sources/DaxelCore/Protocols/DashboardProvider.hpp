#pragma once
// The figures of the main window's dashboard.

#include "DaxelCore/Models/Dashboard/DashboardRequest.hpp"
#include "DaxelCore/Models/Dashboard/DashboardSnapshot.hpp"

namespace daxel {

/// May be called from any thread, several at once; failures are thrown as DaxelError.
class DashboardProvider {
public:
    virtual ~DashboardProvider() = default;

    virtual DashboardSnapshot snapshot(const DashboardRequest& request) = 0;
};

}  // namespace daxel
