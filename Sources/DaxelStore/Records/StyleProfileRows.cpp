#include "DaxelStore/Records/StyleProfileRows.hpp"

#include "DaxelStore/Records/EvidenceTable.hpp"

namespace daxel {

StyleProfileBody StyleProfileBody::of(const StyleProfile& p) {
    return {p.formality,   p.toneDescriptors, p.typicalGreetings, p.typicalSignOffs, p.averageSentenceLength,
            p.usesEmoji, p.examples};
}

namespace StyleProfileRows {

std::vector<StyleProfile> fetchAll(std::string_view sql, const StatementArguments& arguments, Database& db) {
    struct Stored {
        std::string id, audience, body, instructions, provenance;
        int64_t version;
        bool isUserEdited;
        Date createdAt;
    };
    std::vector<Stored> rows = db.fetchAll(sql, arguments, [](const Row& row) {
        return Stored{row.text("id"),           row.text("audience"),        row.text("body_json"),
                      row.text("instructions"), row.text("provenance_json"), row.int64("version"),
                      row.boolean("is_user_edited"), row.date("created_at")};
    });
    std::vector<std::string> ids;
    ids.reserve(rows.size());
    for (const auto& r : rows) ids.push_back(r.id);
    auto evidence = EvidenceTable::load(EvidenceOwner::styleProfile, ids, db);
    std::vector<StyleProfile> out;
    out.reserve(rows.size());
    for (auto& r : rows) {
        auto body = JSONColumn::decode<StyleProfileBody>(r.body);
        auto header = JSONColumn::decode<ProvenanceHeader>(r.provenance);
        std::vector<EvidenceRef> refs;
        if (auto it = evidence.find(r.id); it != evidence.end()) refs = std::move(it->second);
        out.push_back(StyleProfile::make(TypedID<StyleProfile>(std::move(r.id)), std::move(r.audience), r.version,
                                         body.formality, std::move(body.toneDescriptors),
                                         std::move(body.typicalGreetings), std::move(body.typicalSignOffs),
                                         body.averageSentenceLength, body.usesEmoji, std::move(r.instructions),
                                         std::move(body.examples), header.withEvidence(std::move(refs)),
                                         r.isUserEdited, r.createdAt));
    }
    return out;
}

void insert(const StyleProfile& p, Database& db) {
    db.execute("INSERT INTO style_profiles (" + std::string(columnList) + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
               {p.id, p.audience, p.version, JSONColumn::encode(StyleProfileBody::of(p)), p.instructions,
                p.isUserEdited, JSONColumn::encode(ProvenanceHeader::of(p.provenance)), p.createdAt});
    std::vector<EvidenceRef> refs = p.provenance.evidence;
    for (const auto& example : p.examples)
        if (example.sourceRecordID) refs.push_back(EvidenceRef{*example.sourceRecordID});
    EvidenceTable::insert(EvidenceOwner::styleProfile, p.id.rawValue, refs, p.createdAt, db);
}

}  // namespace StyleProfileRows
}  // namespace daxel
