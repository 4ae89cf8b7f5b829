#pragma once
// The writing voice a user could have after some months, for the Writing section: 1,200 messages
// the user wrote, over every register and several applications and categories, newest first
// over 120 days, every 17th ignored for learning and every 11th an edited AI draft; and style
// profiles of three audiences ("default" with three versions, one person with two, "sales" with
// six, the last of them edited by the user). Fixed identifiers, texts and times.

#include "DaxelStore/SQLiteMemoryStore.hpp"

#include <array>
#include <string>
#include <string_view>

namespace daxel::seeds {

/// The person whose audience the preset's second profile is.
inline constexpr std::string_view voicePersonAudience = "node:9b1c2f40-5d6e-4a7b-8c9d-0e1f2a3b4c5d";

inline void seedVoice(SQLiteMemoryStore& store, Date now) {
    struct Place {
        const char* app;
        const char* bundleID;
        AppCategory category;
        WritingRegister register_;
    };
    static constexpr std::array<Place, 7> places{{
        {"Slack", "com.tinyspeck.slackmacgap", AppCategory::chat, WritingRegister::chat},
        {"WhatsApp", "net.whatsapp.WhatsApp", AppCategory::chat, WritingRegister::chat},
        {"Mail", "com.apple.mail", AppCategory::email, WritingRegister::email},
        {"Mastodon", "org.joinmastodon.app", AppCategory::social, WritingRegister::social},
        {"Obsidian", "md.obsidian", AppCategory::notes, WritingRegister::notes},
        {"Firefox", "org.mozilla.firefox", AppCategory::browser, WritingRegister::other},
        {"Slack", "com.tinyspeck.slackmacgap", AppCategory::chat, WritingRegister::chat},
    }};
    static constexpr std::array<const char*, 6> people{"Nora", "Sam", "Priya", "the team", "Jonas", "Ana"};
    static constexpr std::array<const char*, 12> openers{
        "hey", "ok so", "quick one", "yep", "sounds good", "thanks", "Hi", "morning", "fwiw", "haha", "sure", "hmm"};
    static constexpr std::array<const char*, 12> bodies{
        "can we move the sync to", "i'll send the deck after", "just pushed the fix for", "running a bit late for",
        "did you see the notes from", "let's pick this up after", "the invoice went out before", "I booked the room for",
        "no rush on the review of", "can you check the numbers for", "the draft is ready for", "we're still on for"};
    static constexpr std::array<const char*, 8> times{
        "lunch", "the standup", "friday", "3pm", "the offsite", "monday", "tomorrow", "the call"};
    static constexpr std::array<const char*, 6> endings{"", " 🙏", " thx", "!", " 👍", " yaar, kal milte hain"};
    for (int i = 0; i < 1200; ++i) {
        const Place& place = places[static_cast<std::size_t>(i % 7)];
        const char* person = people[static_cast<std::size_t>(i / 7 % 6)];
        std::string text = std::string(openers[static_cast<std::size_t>(i % 12)]) + " " + person + ", " +
                           bodies[static_cast<std::size_t>(i / 3 % 12)] + " " + times[static_cast<std::size_t>(i / 5 % 8)];
        text += endings[static_cast<std::size_t>(i % 13 == 0 ? 5 : i / 2 % 5)];
        text += " (" + std::to_string(1200 - i) + ")";
        const bool edited = i % 11 == 3;
        store.addSample(AuthoredSample::make(
            TypedID<AuthoredSample>("voice-sample-" + std::to_string(i)), std::nullopt, std::move(text),
            AppIdentity{std::string(place.bundleID), place.app, std::nullopt}, place.category, place.register_,
            std::string(person), std::nullopt, std::nullopt, now.adding(-600.0 - i * 8640.0), std::nullopt,
            edited ? AuthoredSample::Origin::editedFromAI("Hello " + std::string(person) + ", I hope this finds you well.")
                   : AuthoredSample::Origin::typed(),
            i % 17 == 5));
    }

    auto profile = [&](std::string_view audience, double formality, std::vector<std::string> tone,
                       std::string instructions, std::vector<StyleExample> examples, bool edited, double age) {
        StyleProfile p;
        p.audience = std::string(audience);
        p.formality = formality;
        p.toneDescriptors = std::move(tone);
        p.typicalGreetings = {"Hi", "Hey"};
        p.typicalSignOffs = {"Thanks"};
        p.averageSentenceLength = 9.5 + formality * 8;
        p.usesEmoji = formality < 0.4;
        p.instructions = std::move(instructions);
        p.examples = std::move(examples);
        p.provenance = Provenance{edited ? ProvenanceOrigin::userEdit : ProvenanceOrigin::llmInference,
                                  edited ? "user" : "style learner", now.adding(-age), {}};
        p.isUserEdited = edited;
        p.createdAt = now.adding(-age);
        store.saveStyleProfile(p);
    };
    const double day = 86400;
    profile("default", 0.30, {"direct", "warm"}, "Short sentences; lowercase is fine in chat.",
            {{std::nullopt, "sounds good, see you at 3"}}, false, 90 * day);
    profile("default", 0.35, {"direct", "warm", "concise"}, "Short sentences; lowercase is fine in chat.",
            {{std::nullopt, "sounds good, see you at 3"}, {std::nullopt, "thx, will do"}}, false, 40 * day);
    profile("default", 0.35, {"direct", "warm", "concise"}, "Short sentences; lowercase is fine in chat. No sign-off.",
            {{std::nullopt, "sounds good, see you at 3"}, {std::nullopt, "thx, will do"}}, false, 5 * day);
    profile(voicePersonAudience, 0.2, {"playful"}, "First names, emoji welcome.", {{std::nullopt, "haha yes 🙏"}},
            false, 30 * day);
    profile(voicePersonAudience, 0.25, {"playful", "warm"}, "First names, emoji welcome.",
            {{std::nullopt, "haha yes 🙏"}}, false, 3 * day);
    const std::array<double, 6> salesFormality{0.55, 0.8, 0.6, 0.62, 0.65, 0.7};
    for (std::size_t v = 0; v < salesFormality.size(); ++v)
        profile("sales", salesFormality[v], v == 1 ? std::vector<std::string>{"formal", "precise"}
                                                  : std::vector<std::string>{"friendly", "clear"},
                v == 1 ? "Full sentences, no contractions, sign off with Kind regards."
                       : "Friendly and clear; prices in the first line.",
                {{std::nullopt, "Hi Sam, the quote is attached; the price holds until Friday."}}, v == 5,
                (60.0 - static_cast<double>(v) * 10) * day);
}

}  // namespace daxel::seeds
