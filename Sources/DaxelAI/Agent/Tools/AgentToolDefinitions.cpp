#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"

#include "DaxelAI/Agent/Tools/AgentToolSupport.hpp"
#include "DaxelCore/Models/AgentChat/AgentTool.hpp"

namespace daxel::AgentToolDefinitions {

namespace {

using Properties = std::vector<std::pair<std::string, JSONValue>>;

LLMToolDefinition make(std::string_view name, std::string description, const Properties& required,
                       const Properties& optional) {
    return LLMToolDefinition{std::string(name), std::move(description), AgentToolSchema::object(required, optional),
                             true};
}

}  // namespace

LLMToolDefinition searchMemory() {
    return make(AgentToolName::searchMemory,
                "Search the user's local memory: captured screen text, extracted memories (facts, events, decisions, "
                "commitments, preferences) and entity summaries. Returns numbered evidence, most relevant first, each "
                "with its time, app and ids. Use specific words (names, projects, topics), not a full question.",
                {{"query", AgentToolSchema::string("Keywords to search for, e.g. \"Atlas launch date Jorvi\".")}},
                {{"kinds", AgentToolSchema::enumArray({"memory", "node", "source"},
                                                      "Limit to memories, entities (node) or raw captures (source). "
                                                      "Omit for all.")},
                 {"since", AgentToolSchema::string("Only items from this ISO 8601 date or date-time on.")},
                 {"until", AgentToolSchema::string("Only items up to this ISO 8601 date or date-time.")},
                 {"limit", AgentToolSchema::integer("Maximum results, 1 to 15. Default 8.")}});
}

LLMToolDefinition getEntity() {
    return make(AgentToolName::getEntity,
                "Look up a person, project, organization or topic in the user's knowledge graph by name, alias or "
                "entity_id. Returns what memory holds about it: its links to other entities and its most recent "
                "memories with evidence. If several entities match, lists them so you can ask the user which one.",
                {{"name_or_id", AgentToolSchema::string("The entity's name, an alias, or an entity_id from an earlier "
                                                        "result.")}},
                {{"depth", AgentToolSchema::integer("How many hops of linked entities to include, 0 to 2. Default 1.")}});
}

LLMToolDefinition recentActivity() {
    return make(AgentToolName::recentActivity,
                "List what the user had on screen during a time range (captures newest first: time, app, window "
                "title, address and the start of the text). Use for \"what was I doing / working on\" questions.",
                {{"since", AgentToolSchema::string("Start of the range, ISO 8601 date-time (or date).")}},
                {{"app", AgentToolSchema::string("Only this app, by name, e.g. \"Slack\".")},
                 {"limit", AgentToolSchema::integer("Maximum captures, 1 to 30. Default 15.")},
                 {"until", AgentToolSchema::string("End of the range, ISO 8601. Default now.")}});
}

LLMToolDefinition getSource() {
    return make(AgentToolName::getSource,
                "Open one captured source by source_id (from an earlier result) and read up to 4000 characters of it, "
                "centered on `around` when given. Use when a snippet is not enough to answer.",
                {{"source_id", AgentToolSchema::string("The source_id shown in an earlier result.")}},
                {{"around", AgentToolSchema::string("Words to center the window on.")}});
}

LLMToolDefinition timeline() {
    return make(AgentToolName::timeline,
                "Build a dated timeline of events, decisions and commitments for an entity (person, project, "
                "organization) or a topic, oldest first. Use for \"how did X develop\", \"what was decided about X\", "
                "\"what did I promise\".",
                {{"entity_or_topic", AgentToolSchema::string("An entity name or entity_id, or a topic in a few words.")}},
                {{"kinds", AgentToolSchema::enumArray({"event", "decision", "commitment"},
                                                      "Which kinds to include. Default all three.")},
                 {"since", AgentToolSchema::string("Only entries from this ISO 8601 date or date-time on.")},
                 {"until", AgentToolSchema::string("Only entries up to this ISO 8601 date or date-time.")}});
}

LLMToolDefinition currentContext() {
    return make(AgentToolName::currentContext,
                "Read what is on the user's screen right now: the frontmost app, window title, web address, the "
                "focused field and the start of the visible text. Use only when the user refers to what they are "
                "looking at.",
                {}, {});
}

LLMToolDefinition proposeDraft() {
    return make(AgentToolName::proposeDraft,
                "Give the user a draft to review: a reply, message, email, or the value for the field they are filling "
                "in. The user copies or inserts it themselves; nothing is sent. Write the complete final text with all "
                "the facts and no citation markers in it, and list the evidence numbers it relies on. The text is then "
                "automatically rewritten in the user's own writing voice, so write it plainly and do not try to "
                "imitate their style.",
                {{"purpose", AgentToolSchema::string("What the draft is for, e.g. \"Reply to Jorvi\" or the field's "
                                                     "label.")},
                 {"text", AgentToolSchema::string("The complete draft text, exactly as it should be inserted.")}},
                {{"evidence", AgentToolSchema::integerArray("Evidence numbers from tool results the draft relies on.")},
                 {"audience", AgentToolSchema::string("Who it is to (a person or channel name), when known.")},
                 {"medium", AgentToolSchema::string("Where it will be sent: chat, email, social or note.")}});
}

LLMToolDefinition videoTranscript() {
    return make(AgentToolName::videoTranscript,
                "Read everything said in a video, with timestamps, to summarize it or answer questions about it. Works "
                "for YouTube videos (including Shorts) that have captions. Call it when the user asks about the video "
                "they are watching (\"summarize this video\", \"what did he say about pricing?\") with no input to use "
                "the video in the current window, or pass `url` when they gave a link. If the site isn't supported it "
                "returns the text visible on screen instead.",
                {}, {{"url", AgentToolSchema::string("A video link. Leave out to use the video in the current window.")}});
}

std::vector<LLMToolDefinition> all() {
    return {searchMemory(), getEntity(), recentActivity(), getSource(),
            timeline(),     currentContext(), proposeDraft(), videoTranscript()};
}

}  // namespace daxel::AgentToolDefinitions
