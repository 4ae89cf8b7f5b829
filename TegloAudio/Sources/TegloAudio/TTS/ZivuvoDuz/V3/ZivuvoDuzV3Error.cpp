#include "TegloAudio/TTS/ZivuvoDuz/V3/ZivuvoDuzV3Error.hpp"

namespace teglo {

namespace {

struct DescribeV3Error {
    std::string operator()(const ZivuvoDuzV3Error::InvalidInput& c) const { return c.message; }
    std::string operator()(const ZivuvoDuzV3Error::MissingOutput& c) const { return c.name; }
    std::string operator()(const ZivuvoDuzV3Error::MissingModel& c) const { return c.name; }
};

}  // namespace

ZivuvoDuzV3Error::ZivuvoDuzV3Error(Case value) : DescribedError(std::move(value), DescribeV3Error{}) {}

}  // namespace teglo
