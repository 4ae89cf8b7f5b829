#include "DaxelCore/Protocols/FieldFillService.hpp"
#include "DaxelCore/Protocols/VoiceStore.hpp"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace daxel {
namespace {

/// A fill service that reports every phase and answers with text made from the request.
class PhasedFill final : public FieldFillService {
public:
    using FieldFillService::fill;

    FieldFillResult fill(const FieldFillRequest& request, const Progress& progress, std::stop_token token) override {
        for (FieldFillPhase phase : {FieldFillPhase::readingField, FieldFillPhase::searchingMemory,
                                     FieldFillPhase::writing, FieldFillPhase::inserting})
            progress(phase);
        FieldFillResult result;
        result.requestFieldID = request.field.id;
        result.variant = request.variant;
        result.outcome = token.stop_requested() ? FieldFillOutcome::failed(FieldFillFailure::cancelled())
                                                : FieldFillOutcome::filled("Ada Lovelace");
        result.startedAt = request.authorization.issuedAt;
        result.finishedAt = request.authorization.issuedAt.adding(1);
        return result;
    }
    FieldUndoOutcome undo(const FieldInsertionReceipt&) override { return FieldUndoOutcome::restored(); }
    std::vector<FieldFillRecord> recentFills(int64_t) override { return {}; }
};

FieldFillRequest nameFieldRequest() {
    FieldDescriptor field;
    field.id = TypedID<FieldDescriptor>("field-1");
    field.label = "Full name";
    return FieldFillRequest{.field = field,
                            .variant = FieldFillVariant::initial(),
                            .replacing = {},
                            .authorization = {UUID(), field.id, FieldAssistGesture::click, Date(50)},
                            .writeIntoField = true};
}

TEST(AssistProtocols, FillWithoutProgressGivesTheSameResultAndReportsNothing) {
    PhasedFill service;
    const FieldFillRequest request = nameFieldRequest();

    std::vector<FieldFillPhase> phases;
    const FieldFillResult reported = service.fill(request, [&](FieldFillPhase p) { phases.push_back(p); }, {});
    EXPECT_EQ(phases.size(), 4u);

    FieldFillService& asInterface = service;
    EXPECT_EQ(asInterface.fill(request, std::stop_token{}), reported);
    EXPECT_EQ(service.fill(request, std::stop_token{}), reported);
    EXPECT_EQ(phases.size(), 4u);

    // The stop token reaches the fill through the shorter form too.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(service.fill(request, stop.get_token()).outcome, FieldFillOutcome::failed(FieldFillFailure::cancelled()));
}

TEST(VoiceSampleQuery, EqualityAndHashCoverEveryField) {
    const VoiceSampleQuery base{.register_ = WritingRegister::email,
                                .audience = std::string("team"),
                                .appBundleID = std::string("com.apple.mail"),
                                .includeExcluded = false,
                                .since = Date(100),
                                .containing = std::string("50%"),
                                .limit = 10};
    std::vector<VoiceSampleQuery> variants(7, base);
    variants[0].register_ = WritingRegister::chat;
    variants[1].audience.reset();
    variants[2].appBundleID = "com.tinyspeck.slackmacgap";
    variants[3].includeExcluded = true;
    variants[4].since = Date(101);
    variants[5].containing = "50_";
    variants[6].limit = 11;

    std::unordered_set<VoiceSampleQuery> distinct{base};
    for (const VoiceSampleQuery& other : variants) {
        EXPECT_NE(other, base);
        EXPECT_NE(std::hash<VoiceSampleQuery>{}(other), std::hash<VoiceSampleQuery>{}(base));
        distinct.insert(other);
    }
    EXPECT_EQ(distinct.size(), 8u);

    VoiceSampleQuery copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(std::hash<VoiceSampleQuery>{}(copy), std::hash<VoiceSampleQuery>{}(base));
    EXPECT_TRUE(distinct.contains(copy));
}

}  // namespace
}  // namespace daxel
