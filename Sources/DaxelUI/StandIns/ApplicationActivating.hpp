#pragma once
// Stand-in for the application's activation switch until the main window shell is built. A Linux
// desktop has no dock or application-wide menu bar, so the two policies differ only in which
// menu is installed; activating brings the application's windows forward.

namespace daxel::ui {

class ApplicationActivating {
public:
    virtual ~ApplicationActivating() = default;
    virtual bool isRegular() const = 0;
    virtual void setRegular(bool regular) = 0;
    virtual void activate() = 0;
};

/// The process's own application.
class SystemApplication final : public ApplicationActivating {
public:
    bool isRegular() const override { return regular_; }
    void setRegular(bool regular) override { regular_ = regular; }
    void activate() override {}

private:
    bool regular_ = false;
};

}  // namespace daxel::ui
