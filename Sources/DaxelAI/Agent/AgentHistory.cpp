#include "DaxelAI/Agent/AgentHistory.hpp"

#include <algorithm>
#include <set>

#include "DaxelAI/Agent/AgentCitations.hpp"
#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel::AgentHistory {

namespace {

bool isTextObject(const JSONValue& json) {
    const JSONValue* type = json.find("type");
    return type && type->stringValue() && *type->stringValue() == "text";
}

const std::string* textMember(const JSONValue& json) {
    const JSONValue* text = json.find("text");
    return text ? text->stringValue() : nullptr;
}

bool holdsTextObject(const ChatMessage& m) {
    return std::any_of(m.blocks.begin(), m.blocks.end(), [](const ChatContentBlock& b) {
        auto* o = std::get_if<ChatContentBlock::ProviderOpaque>(&b.value);
        return o && isTextObject(o->json);
    });
}

void pairToolBlocks(std::vector<LLMBlockMessage>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        auto& content = list[i].content;
        std::set<std::string> allowed;
        if (list[i].role == LLMRole::assistant) {
            if (i + 1 < list.size() && list[i + 1].role == LLMRole::user)
                for (const auto& b : list[i + 1].content)
                    if (auto* r = std::get_if<LLMContentBlock::ToolResult>(&b.value)) allowed.insert(r->toolUseID);
            std::erase_if(content, [&](const LLMContentBlock& b) {
                auto* u = std::get_if<LLMContentBlock::ToolUse>(&b.value);
                return u && !allowed.contains(u->id);
            });
        } else {
            if (i > 0 && list[i - 1].role == LLMRole::assistant)
                for (const auto& b : list[i - 1].content)
                    if (auto* u = std::get_if<LLMContentBlock::ToolUse>(&b.value)) allowed.insert(u->id);
            std::erase_if(content, [&](const LLMContentBlock& b) {
                auto* r = std::get_if<LLMContentBlock::ToolResult>(&b.value);
                return r && !allowed.contains(r->toolUseID);
            });
        }
    }
    std::erase_if(list, [](const LLMBlockMessage& m) {
        if (m.content.empty()) return true;
        if (m.role != LLMRole::assistant) return false;
        return std::none_of(m.content.begin(), m.content.end(), [](const LLMContentBlock& b) {
            if (std::holds_alternative<LLMContentBlock::ToolUse>(b.value)) return true;
            if (auto* t = std::get_if<LLMContentBlock::Text>(&b.value)) return !t->text.empty();
            if (auto* o = std::get_if<LLMContentBlock::Opaque>(&b.value)) return isTextObject(o->json);
            return false;
        });
    });
}

std::vector<LLMBlockMessage> merge(std::vector<LLMBlockMessage> list) {
    std::vector<LLMBlockMessage> out;
    for (auto& m : list) {
        if (out.empty() && m.role == LLMRole::assistant) continue;
        if (!out.empty() && out.back().role == m.role) {
            auto& into = out.back().content;
            into.insert(into.end(), std::make_move_iterator(m.content.begin()), std::make_move_iterator(m.content.end()));
        } else {
            out.push_back(std::move(m));
        }
    }
    return out;
}

std::set<std::string> sentResultIDs(const std::vector<LLMBlockMessage>& list) {
    std::set<std::string> out;
    for (const auto& m : list)
        for (const auto& b : m.content)
            if (auto* r = std::get_if<LLMContentBlock::ToolResult>(&b.value)) out.insert(r->toolUseID);
    return out;
}

}  // namespace

JSONValue textObject(std::string text) { return JSONValue::object({{"type", "text"}, {"text", std::move(text)}}); }

bool isThinking(const JSONValue& json) {
    const JSONValue* type = json.find("type");
    const std::string* s = type ? type->stringValue() : nullptr;
    return s && (*s == "thinking" || *s == "redacted_thinking");
}

Window window(const std::vector<ChatMessage>& history, const Conversation& conversation) {
    if (conversation.summary && !conversation.summary->empty() && conversation.summaryThrough) {
        for (size_t k = 0; k < history.size(); ++k)
            if (history[k].id == *conversation.summaryThrough)
                return Window{k + 1, std::vector<ChatMessage>(history.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                                              history.end()),
                              conversation.summary};
    }
    return Window{0, history, std::nullopt};
}

std::vector<LLMContentBlock> blocks(const ChatMessage& message) {
    std::vector<LLMContentBlock> out;
    if (message.role == ChatRole::user) {
        for (const auto& block : message.blocks) {
            if (auto* t = std::get_if<ChatContentBlock::Text>(&block.value)) {
                if (!t->text.empty()) out.push_back(LLMContentBlock::text(t->text));
            } else if (auto* r = std::get_if<ChatContentBlock::ToolResultBlock>(&block.value)) {
                out.push_back(LLMContentBlock::toolResult(r->result.toolCallID, r->result.content, r->result.isError));
            } else if (auto* o = std::get_if<ChatContentBlock::ProviderOpaque>(&block.value)) {
                out.push_back(LLMContentBlock::opaque(o->json));
            }
        }
        return out;
    }
    const bool textObjectHeld = holdsTextObject(message);
    const auto& status = message.status.value;
    if (std::holds_alternative<ChatMessageStatus::Streaming>(status)) return out;
    const bool complete = std::holds_alternative<ChatMessageStatus::Complete>(status);
    for (const auto& block : message.blocks) {
        if (auto* t = std::get_if<ChatContentBlock::Text>(&block.value)) {
            if (!t->text.empty() && !textObjectHeld) out.push_back(LLMContentBlock::text(t->text));
        } else if (auto* c = std::get_if<ChatContentBlock::ToolCallBlock>(&block.value)) {
            if (complete) out.push_back(LLMContentBlock::toolUse(c->call.id, c->call.name, c->call.input));
        } else if (auto* o = std::get_if<ChatContentBlock::ProviderOpaque>(&block.value)) {
            if (complete) {
                out.push_back(LLMContentBlock::opaque(o->json));
            } else if (isTextObject(o->json)) {
                if (const std::string* s = textMember(o->json); s && !s->empty()) out.push_back(LLMContentBlock::text(*s));
            }
        }
    }
    return out;
}

Replay replay(const std::vector<ChatMessage>& messages, const std::optional<std::string>& summary) {
    std::vector<LLMBlockMessage> list;
    if (summary) list.push_back(LLMBlockMessage::user(std::string(summaryHeading) + "\n" + *summary));
    for (const auto& m : messages) {
        auto b = blocks(m);
        if (!b.empty())
            list.push_back(LLMBlockMessage{m.role == ChatRole::user ? LLMRole::user : LLMRole::assistant, std::move(b)});
    }
    pairToolBlocks(list);
    Replay out;
    out.messages = merge(std::move(list));
    const auto sent = sentResultIDs(out.messages);
    std::set<TypedID<SourceRecord>> seen;
    for (const auto& m : messages)
        for (const auto& block : m.blocks)
            if (auto* r = std::get_if<ChatContentBlock::ToolResultBlock>(&block.value); r && sent.contains(r->result.toolCallID))
                for (const auto& id : r->result.includedSourceIDs)
                    if (seen.insert(id).second) out.includedSourceIDs.push_back(id);
    out.characterCount = characterCount(out.messages);
    return out;
}

std::size_t characterCount(const std::vector<LLMBlockMessage>& messages) {
    std::size_t total = 0;
    for (const auto& m : messages) {
        for (const auto& b : m.content) {
            if (auto* t = std::get_if<LLMContentBlock::Text>(&b.value)) {
                total += Text::graphemeCount(t->text);
            } else if (auto* r = std::get_if<LLMContentBlock::ToolResult>(&b.value)) {
                total += Text::graphemeCount(r->content);
            } else if (auto* o = std::get_if<LLMContentBlock::Opaque>(&b.value)) {
                if (const std::string* s = textMember(o->json)) total += Text::graphemeCount(*s);
            } else if (auto* u = std::get_if<LLMContentBlock::ToolUse>(&b.value)) {
                try {
                    total += u->input.compact().size();
                } catch (...) {
                }
            }
        }
    }
    return total;
}

std::vector<ChatContentBlock> storedBlocks(const std::vector<LLMContentBlock>& content,
                                           const std::vector<ToolCall>& calls) {
    std::vector<ChatContentBlock> out;
    for (const auto& b : content) {
        if (auto* t = std::get_if<LLMContentBlock::Text>(&b.value)) {
            if (!t->text.empty()) out.push_back(ChatContentBlock::providerOpaque(textObject(t->text)));
        } else if (auto* u = std::get_if<LLMContentBlock::ToolUse>(&b.value)) {
            auto call = std::find_if(calls.begin(), calls.end(), [&](const ToolCall& c) { return c.id == u->id; });
            if (call != calls.end()) out.push_back(ChatContentBlock::toolCall(*call));
        } else if (auto* o = std::get_if<LLMContentBlock::Opaque>(&b.value)) {
            out.push_back(ChatContentBlock::providerOpaque(o->json));
        }
    }
    return out;
}

bool hasThinking(const ChatMessage& message) {
    return std::any_of(message.blocks.begin(), message.blocks.end(), [](const ChatContentBlock& b) {
        auto* o = std::get_if<ChatContentBlock::ProviderOpaque>(&b.value);
        return o && isThinking(o->json);
    });
}

std::string transcript(const std::vector<ChatMessage>& messages) {
    std::vector<std::string> lines;
    for (const auto& m : messages) {
        if (m.role == ChatRole::user) {
            if (!m.isToolResultCarrier() && !m.text().empty()) lines.push_back("User: " + m.text());
            continue;
        }
        for (const auto& b : m.blocks) {
            if (auto* c = std::get_if<ChatContentBlock::ToolCallBlock>(&b.value)) {
                std::string line = "(tool: " + c->call.displayTitle;
                if (c->call.displayResult) line += " \u2192 " + *c->call.displayResult;
                lines.push_back(line + ")");
            }
        }
        const std::string text = AgentCitationText::renumber(m.text(), {});
        if (!text.empty()) lines.push_back("Assistant: " + text);
        if (!m.citations.empty()) {
            std::string line = "(sources: ";
            for (size_t i = 0; i < m.citations.size() && i < 5; ++i) {
                if (i) line += "; ";
                line += m.citations[i].appName + " ";
                try {
                    line += DateText::iso8601(m.citations[i].capturedAt);
                } catch (...) {
                }
            }
            lines.push_back(line + ")");
        }
    }
    return PromptFormatting::joined(lines, "\n");
}

}  // namespace daxel::AgentHistory
