#pragma once
// What the reply text view draws of one text segment: its blocks, each with its inline text as
// escaped Qt rich text, laid out in bounded pieces (ChatTextLayout), and where a clicked link goes. The view re-reads the blocks whenever the
// text or the citation count changes; nothing is cached.

#include "DaxelUI/Chat/Views/ChatMarkdownView.hpp"

#include <QObject>
#include <QString>
#include <QStringView>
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
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    /// Bytes of the reply after `text` that the view was never handed (ChatTextLayout::handed).
    Q_PROPERTY(qint64 omittedBytes READ omittedBytes WRITE setOmittedBytes NOTIFY changed)
    /// Whether the text is still arriving: its last block is then still growing.
    Q_PROPERTY(bool arriving READ arriving WRITE setArriving NOTIFY changed)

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
    qint64 omittedBytes() const { return omittedBytes_; }
    void setOmittedBytes(qint64 bytes) {
        if (bytes == omittedBytes_) return;
        omittedBytes_ = bytes;
        Q_EMIT changed();
    }
    bool arriving() const { return arriving_; }
    void setArriving(bool arriving) {
        if (arriving == arriving_) return;
        arriving_ = arriving;
        Q_EMIT changed();
    }
    int citationCount() const { return citationCount_; }
    void setCitationCount(int count) {
        if (count == citationCount_) return;
        citationCount_ = count;
        Q_EMIT changed();
    }

    /// One map per block: "kind" (paragraph, heading, list, quote, code), "html", and by kind
    /// "level", "marker" with "bullet" and "indent" in points, or "code" with "copy" (the whole
    /// block's code). Only the reply's first part is drawn (ChatTextLayout), and a long block
    /// comes as several of its kind, the later ones "continued" (a list item's without marker);
    /// a reply cut short ends with a paragraph marked "note" that says so. Each block also says
    /// its source's size, "chars" (bytes) and "lines", from which the view estimates its height,
    /// and "spoken", its words for a screen reader: "…" for the last block of a text still
    /// arriving, so that a block's name is set once, when it is whole, not with every word.
    QVariantList blocks() const {
        QVariantList out;
        // Only what can be shown is converted and parsed: a reply of megabytes costs no more
        // here, on every streamed piece, than its first part.
        qsizetype headUnits = std::min(text_.size(), qsizetype(ChatTextLayout::shownBytes) + 1);
        if (headUnits < text_.size() && text_.at(headUnits - 1).isHighSurrogate()) ++headUnits;
        const std::string head = QStringView(text_).left(headUnits).toString().toStdString();
        const ChatTextLayout::Shown shown = ChatTextLayout::shown(head);
        for (const auto& block : ChatMarkdown::blocks(shown.text)) {
            std::visit(
                [&](const auto& b) {
                    using B = std::decay_t<decltype(b)>;
                    const auto pieces = ChatTextLayout::pieces(b.text);
                    for (std::size_t i = 0; i < pieces.size(); ++i) {
                        QVariantMap m;
                        if (i > 0) m["continued"] = true;
                        // For the height the view gives the block before it is made.
                        m["chars"] = qsizetype(pieces[i].size());
                        m["lines"] = qsizetype(std::count(pieces[i].begin(), pieces[i].end(), '\n') + 1);
                        if constexpr (std::is_same_v<B, ChatMarkdownBlock::Code>) {
                            m["kind"] = "code";
                            m["code"] = QString::fromUtf8(pieces[i].data(), qsizetype(pieces[i].size()));
                            m["spoken"] = m["code"];
                            m["copy"] = QString::fromStdString(b.text);
                        } else {
                            const AttributedText inlineText = ChatMarkdown::inlineText(pieces[i], citationCount_);
                            m["html"] = QString::fromStdString(ChatRichText::html(inlineText));
                            m["spoken"] = QString::fromStdString(inlineText.string());
                            if constexpr (std::is_same_v<B, ChatMarkdownBlock::Paragraph>) m["kind"] = "paragraph";
                            if constexpr (std::is_same_v<B, ChatMarkdownBlock::Quote>) m["kind"] = "quote";
                            if constexpr (std::is_same_v<B, ChatMarkdownBlock::Heading>) {
                                m["kind"] = "heading";
                                m["level"] = b.level;
                            }
                            if constexpr (std::is_same_v<B, ChatMarkdownBlock::ListItem>) {
                                m["kind"] = "list";
                                m["marker"] = i == 0 ? QString::fromStdString(b.marker) : QString();
                                m["bullet"] = b.marker == "\u2022";
                                m["indent"] = std::min(b.indent, 4) * 14;
                            }
                        }
                        out.push_back(m);
                    }
                },
                block.value);
        }
        if (arriving_ && !out.isEmpty()) {
            // Not empty: a text item whose name is empty takes its text as its name, anew with
            // every change.
            QVariantMap last = out.back().toMap();
            last["spoken"] = QStringLiteral("\u2026");
            out.back() = last;
        }
        const std::size_t hidden =
            shown.hiddenBytes + utf8Length(QStringView(text_).mid(headUnits)) + std::size_t(std::max<qint64>(0, omittedBytes_));
        if (hidden > 0) {
            QVariantMap m;
            m["kind"] = "paragraph";
            m["note"] = true;
            const std::string note = ChatTextLayout::hiddenNote(hidden);
            m["html"] = QString::fromStdString(ChatRichText::escaped(note));
            m["spoken"] = QString::fromStdString(note);
            out.push_back(m);
        }
        return out;
    }

    /// The blocks in order, in sections of about `sectionBytes` of text and at most
    /// `sectionBlocks` blocks each ("blocks"): a view makes a section at a time as it comes near
    /// the visible part, and each section is an item of its own even while not made, so a reply
    /// of many short blocks is some hundreds of sections, not thousands. A section ends after the
    /// block that brings it to either size, so a streamed reply only ever changes its last
    /// section.
    static constexpr qsizetype sectionBytes = 1024;
    static constexpr qsizetype sectionBlocks = 12;
    QVariantList sections() const {
        QVariantList out, section;
        qsizetype bytes = 0;
        for (const auto& block : blocks()) {
            section.push_back(block);
            bytes += block.toMap().value("chars").toLongLong();
            if (bytes < sectionBytes && section.size() < sectionBlocks) continue;
            out.push_back(QVariantMap{{"blocks", section}});
            section.clear();
            bytes = 0;
        }
        if (!section.isEmpty()) out.push_back(QVariantMap{{"blocks", section}});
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
    /// The UTF-8 length of UTF-16 text, without converting it.
    static std::size_t utf8Length(QStringView text) {
        std::size_t bytes = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t unit = text[i].unicode();
            if (unit < 0x80) bytes += 1;
            else if (unit < 0x800) bytes += 2;
            else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) bytes += 4, ++i;
            else bytes += 3;
        }
        return bytes;
    }
    QString text_;
    int citationCount_ = 0;
    qint64 omittedBytes_ = 0;
    bool arriving_ = false;
};

}  // namespace daxel::ui
