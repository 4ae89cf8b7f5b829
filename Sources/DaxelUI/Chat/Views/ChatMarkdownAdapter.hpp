#pragma once
// What the reply text view draws of one text segment: its blocks, each with its inline text as
// escaped Qt rich text, and where a clicked link goes. The view re-reads the blocks whenever the
// text or the citation count changes; nothing is cached.

#include "DaxelUI/Chat/Views/ChatMarkdownView.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <string>
#include <variant>

namespace daxel::ui {

class ChatMarkdownAdapter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(int citationCount READ citationCount WRITE setCitationCount NOTIFY changed)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)

public:
    explicit ChatMarkdownAdapter(QObject* parent = nullptr) : QObject(parent) {}

    /// Called with the number of a clicked citation link.
    std::function<void(int64_t)> onCitation = [](int64_t) {};
    /// The system's opener; only web and mail addresses reach it.
    std::function<void(const std::string&)> openURL = [](const std::string&) {};
    ChatEnvironment environment;

    QString text() const { return text_; }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        Q_EMIT changed();
    }
    int citationCount() const { return citationCount_; }
    void setCitationCount(int count) {
        if (count == citationCount_) return;
        citationCount_ = count;
        Q_EMIT changed();
    }

    /// One map per block: "kind" (paragraph, heading, list, quote, code), "html", and by kind
    /// "level", "marker" with "bullet" and "indent" in points, or "code".
    QVariantList blocks() const {
        QVariantList out;
        const std::string reply = text_.toStdString();
        for (const auto& block : ChatMarkdown::blocks(reply)) {
            QVariantMap m;
            std::visit(
                [&](const auto& b) {
                    using B = std::decay_t<decltype(b)>;
                    if constexpr (std::is_same_v<B, ChatMarkdownBlock::Code>) {
                        m["kind"] = "code";
                        m["code"] = QString::fromStdString(b.text);
                    } else {
                        m["html"] = html(b.text);
                        if constexpr (std::is_same_v<B, ChatMarkdownBlock::Paragraph>) m["kind"] = "paragraph";
                        if constexpr (std::is_same_v<B, ChatMarkdownBlock::Quote>) m["kind"] = "quote";
                        if constexpr (std::is_same_v<B, ChatMarkdownBlock::Heading>) {
                            m["kind"] = "heading";
                            m["level"] = b.level;
                        }
                        if constexpr (std::is_same_v<B, ChatMarkdownBlock::ListItem>) {
                            m["kind"] = "list";
                            m["marker"] = QString::fromStdString(b.marker);
                            m["bullet"] = b.marker == "\u2022";
                            m["indent"] = std::min(b.indent, 4) * 14;
                        }
                    }
                },
                block.value);
            out.push_back(m);
        }
        return out;
    }

    /// A click on a link: a citation goes to `onCitation`, a web or mail address to the opener,
    /// anything else nowhere.
    Q_INVOKABLE void activate(const QString& url) {
        const auto route = ChatLinkRoute::of(url.toStdString());
        if (route.kind == ChatLinkRoute::Kind::citation) {
            onCitation(route.citation);
            Q_EMIT citationActivated(int(route.citation));
        } else if (route.kind == ChatLinkRoute::Kind::open) {
            openURL(url.toStdString());
            Q_EMIT openRequested(url);
        }
    }
    /// "Copy code": the whole code text to the surface's copy action.
    Q_INVOKABLE void copyCode(const QString& code) {
        environment.copy(code.toStdString());
        Q_EMIT copyRequested(code);
    }

Q_SIGNALS:
    void changed();
    /// For a view that made this model itself: the same three outcomes as the callbacks.
    void citationActivated(int number);
    void openRequested(const QString& url);
    void copyRequested(const QString& text);

private:
    QString html(const std::string& inlineText) const {
        return QString::fromStdString(ChatRichText::html(ChatMarkdown::inlineText(inlineText, citationCount_)));
    }

    QString text_;
    int citationCount_ = 0;
};

}  // namespace daxel::ui
