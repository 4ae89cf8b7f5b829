#pragma once
// The one way logic reads the current time.

#include "DaxelCore/Support/Date.hpp"

namespace daxel {

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual Date now() const = 0;
};

class SystemWallClock final : public WallClock {
public:
    Date now() const override { return Date::systemNow(); }
};

/// A clock that reads a settable instant; for tests and replays.
class FixedWallClock final : public WallClock {
public:
    explicit FixedWallClock(Date instant = Date()) : instant_(instant) {}
    Date now() const override { return instant_; }
    void set(Date instant) { instant_ = instant; }
    void advance(double seconds) { instant_ = instant_.adding(seconds); }

private:
    Date instant_;
};

}  // namespace daxel
