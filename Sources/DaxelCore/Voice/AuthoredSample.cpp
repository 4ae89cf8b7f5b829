#include "DaxelCore/Voice/AuthoredSample.hpp"

#include "DaxelCore/Voice/VoiceText.hpp"

namespace daxel {

AuthoredSample AuthoredSample::make(TypedID<AuthoredSample> id, std::optional<TypedID<SourceRecord>> sourceRecordID,
                                    std::string text, AppIdentity app, AppCategory category,
                                    WritingRegister register_, std::optional<std::string> audience,
                                    std::optional<std::string> host, std::optional<std::string> windowTitle,
                                    Date writtenAt, std::optional<int64_t> wordCount, Origin origin,
                                    bool isExcluded) {
    int64_t words = wordCount ? *wordCount : static_cast<int64_t>(VoiceText::wordCount(text));
    return AuthoredSample{std::move(id),       std::move(sourceRecordID), std::move(text),
                          std::move(app),      category,                  register_,
                          std::move(audience), std::move(host),           std::move(windowTitle),
                          writtenAt,           words,                     std::move(origin),
                          isExcluded};
}

namespace {
/// The keys of the stored form, read and written alike (`register_` is stored as "register").
template <class Coder, class Sample>
void codeFields(Coder& coder, Sample& v) {
    coder.field("id", v.id)
        .field("sourceRecordID", v.sourceRecordID)
        .field("text", v.text)
        .field("app", v.app)
        .field("category", v.category)
        .field("register", v.register_)
        .field("audience", v.audience)
        .field("host", v.host)
        .field("windowTitle", v.windowTitle)
        .field("writtenAt", v.writtenAt)
        .field("wordCount", v.wordCount)
        .field("origin", v.origin)
        .field("isExcluded", v.isExcluded);
}
}  // namespace

JSONValue daxelEncode(const AuthoredSample& v, CodingContext& c) {
    ObjectEncoder e(c);
    codeFields(e, v);
    return e.finish();
}

AuthoredSample daxelDecode(CodingTag<AuthoredSample>, const JSONValue& j, CodingContext& c) {
    ObjectDecoder d(j, c);
    AuthoredSample v;
    codeFields(d, v);
    return v;
}

size_t hashValue(const AuthoredSample& v) {
    return hashAll(v.id, v.sourceRecordID, v.text, v.app, v.category, v.register_, v.audience, v.host,
                   v.windowTitle, v.writtenAt, v.wordCount, v.origin, v.isExcluded);
}

}  // namespace daxel
