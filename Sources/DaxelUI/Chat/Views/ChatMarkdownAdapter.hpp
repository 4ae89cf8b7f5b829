#pragma once
// What the reply text view draws of one text segment: its blocks, each with its inline text as
// escaped Qt rich text, laid out in bounded pieces (ChatTextLayout), in sections the view makes
// one at a time, and where a clicked link goes. A streamed reply is handed anew with every
// batch while only its last block grows, so a block's drawn form is kept while the block is
// shown and made again only when its text, or the citation count, changes.

#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelUI/Chat/Views/ChatMarkdownView.hpp"
#include "DaxelUI/Chat/Views/ChatRowsModel.hpp"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringView>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace daxel::ui {

class ChatMarkdownAdapter : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(int citationCount READ citationCount WRITE setCitationCount NOTIFY changed)
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY changed)
    /// The blocks in sections, as rows (ChatRows): "first" and "count" of the section's blocks
    /// and a "digest" that changes whenever one of them does.
    Q_PROPERTY(QObject* sections READ sectionRows CONSTANT)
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

    /// Made in QML, the blocks are drawn once all its properties are set, not after each.
    void classBegin() override { building_ = true; }
    void componentComplete() override {
        building_ = false;
        update();
        Q_EMIT changed();
    }

    QString text() const { return text_; }
    void setText(const QString& text) {
        if (text == text_) return;
        text_ = text;
        textChanged_ = true;
        changedNow();
    }
    qint64 omittedBytes() const { return omittedBytes_; }
    void setOmittedBytes(qint64 bytes) {
        if (bytes == omittedBytes_) return;
        omittedBytes_ = bytes;
        changedNow();
    }
    bool arriving() const { return arriving_; }
    void setArriving(bool arriving) {
        if (arriving == arriving_) return;
        arriving_ = arriving;
        changedNow();
    }
    int citationCount() const { return citationCount_; }
    void setCitationCount(int count) {
        if (count == citationCount_) return;
        citationCount_ = count;
        textChanged_ = true;
        head_.clear();
        parsed_.clear();
        changedNow();
    }

    /// One map per block: "kind" (paragraph, heading, list, quote, code), "html", and by kind
    /// "level", "marker" with "bullet" and "indent" in points, or "code" with "copy" (the whole
    /// block's code). Only the reply's first part is drawn (ChatTextLayout), and a long block
    /// comes as several of its kind, the later ones "continued" (a list item's without marker);
    /// a reply cut short ends with a paragraph marked "note" that says so. Each block also says
    /// "spoken", its words for a screen reader: "…" for the last block of a text still
    /// arriving, so that a block's name is set once, when it is whole, not with every word.
    QVariantList blocks() const { return blocksOf(0, int(shapes_.size())); }

    /// The blocks in order, in sections of about `sectionBytes` of text and at most
    /// `sectionBlocks` blocks each: a view makes a section at a time as it comes near the
    /// visible part, and each section is an item of its own even while not made, so a reply of
    /// many short blocks is some hundreds of sections, not thousands. A section ends after the
    /// block that brings it to either size, so a streamed reply only ever changes its last
    /// section.
    static constexpr qsizetype sectionBytes = 1024;
    static constexpr qsizetype sectionBlocks = 12;
    /// And at most about this many lines: a kilobyte of one-character lines is hundreds of
    /// them, many screens tall, and a section is laid out whole when it is made.
    static constexpr qsizetype sectionLines = ChatTextLayout::pieceLines;
    ChatRowsModel* sectionRows() const { return sections_; }

    /// The `count` blocks from `first`, for a section being made.
    Q_INVOKABLE QVariantList blocksOf(int first, int count) const {
        QVariantList out;
        for (int i = std::max(0, first); i < first + count && i < int(shapes_.size()); ++i) out.push_back(blockMap(i));
        return out;
    }

    /// The height the `count` blocks from `first` are taken to have before they are made: each
    /// block's lines at the body font's average character width (code: its lines, unwrapped, in
    /// a frame of 20 points more), and the 8 points between blocks that are not the reply's first
    /// nor a continued piece.
    Q_INVOKABLE qreal estimatedHeight(int first, int count, qreal width, qreal characterWidth, qreal lineHeight,
                                      qreal codeLineHeight) const {
        qreal height = 0;
        for (int i = std::max(0, first); i < first + count && i < int(shapes_.size()); ++i) {
            const Shape& block = shapes_[std::size_t(i)];
            if (i > 0 && !block.continued) height += 8;
            if (block.kind == Shape::Kind::code) {
                height += qreal(block.lines) * codeLineHeight + 20;
                continue;
            }
            const qreal indent = block.kind == Shape::Kind::list ? block.indent + 18 : block.kind == Shape::Kind::quote ? 10 : 0;
            const qreal perLine = std::max<qreal>(1, std::floor(std::max<qreal>(1, width - indent) / std::max<qreal>(1, characterWidth)));
            height += std::max<qreal>(qreal(block.lines), std::ceil(qreal(block.chars) / perLine)) * lineHeight;
            if (block.kind == Shape::Kind::heading) height += 2;
        }
        return height;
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
    /// What the height estimate needs of a block.
    struct Shape {
        enum class Kind { text, heading, list, quote, code };
        Kind kind = Kind::text;
        bool continued = false;
        qsizetype chars = 0, lines = 1, indent = 0;
    };
    /// A block of the shown text and its pieces: their shapes, what tells each from another,
    /// and each one's map once a view has asked for it.
    struct Parsed {
        ChatMarkdownBlock block;
        std::vector<Shape> shapes;
        std::vector<size_t> digests;
        mutable std::vector<std::optional<QVariantMap>> maps;
    };
    struct Piece {
        std::shared_ptr<const Parsed> parsed;
        std::size_t index = 0;
    };

    void changedNow() {
        if (building_) return;
        update();
        Q_EMIT changed();
    }

    /// The shapes and sections for the current text, count and state; blocks are drawn only
    /// as a view asks for them.
    void update() {
        if (textChanged_) parseText();
        textChanged_ = false;
        shapes_.clear();
        std::vector<size_t> digests;
        for (const Piece& piece : pieces_) {
            shapes_.push_back(piece.parsed->shapes[piece.index]);
            digests.push_back(piece.parsed->digests[piece.index]);
        }
        if (arriving_ && !digests.empty()) hashCombineRaw(digests.back(), 1);
        const std::size_t hidden = hiddenInText_ + std::size_t(std::max<qint64>(0, omittedBytes_));
        note_ = hidden > 0 ? ChatTextLayout::hiddenNote(hidden) : std::string();
        if (!note_.empty()) {
            shapes_.push_back(Shape{});
            digests.push_back(std::hash<std::string>{}(note_));
        }

        std::vector<QVariantMap> rows;
        int first = 0;
        qsizetype bytes = 0, lines = 0;
        size_t digest = 0;
        for (int i = 0; i < int(shapes_.size()); ++i) {
            hashCombineRaw(digest, digests[std::size_t(i)]);
            bytes += shapes_[std::size_t(i)].chars;
            lines += shapes_[std::size_t(i)].lines;
            if (bytes < sectionBytes && lines < sectionLines && i + 1 - first < sectionBlocks && i + 1 < int(shapes_.size()))
                continue;
            rows.push_back(QVariantMap{{"first", first}, {"count", i + 1 - first}, {"digest", QString::number(digest, 16)}});
            first = i + 1;
            bytes = lines = 0;
            digest = 0;
        }
        sections_->setRowMaps(std::move(rows));
    }

    /// The map of block `i`: a piece of the text, or the note after it.
    QVariantMap blockMap(int i) const {
        if (i == int(pieces_.size())) {
            QVariantMap m;
            m["kind"] = "paragraph";
            m["note"] = true;
            m["html"] = QString::fromStdString(ChatRichText::escaped(note_));
            m["spoken"] = QString::fromStdString(note_);
            return m;
        }
        const Piece& piece = pieces_[std::size_t(i)];
        auto& map = piece.parsed->maps[piece.index];
        if (!map) map = draw(piece.parsed->block, piece.index);
        if (!arriving_ || i + 1 != int(pieces_.size())) return *map;
        // Not empty: a text item whose name is empty takes its text as its name, anew with
        // every change.
        QVariantMap last = *map;
        last["spoken"] = QStringLiteral("\u2026");
        return last;
    }

    /// The blocks of the shown part of the text; a block kept from the text before keeps what
    /// was drawn of it.
    void parseText() {
        // Only what can be shown is converted and parsed: a reply of megabytes costs no more
        // here, on every streamed piece, than its first part.
        qsizetype headUnits = std::min(text_.size(), qsizetype(ChatTextLayout::shownBytes) + 1);
        if (headUnits < text_.size() && text_.at(headUnits - 1).isHighSurrogate()) ++headUnits;
        std::string head = QStringView(text_).left(headUnits).toString().toStdString();
        const ChatTextLayout::Shown shown = ChatTextLayout::shown(head);
        hiddenInText_ = shown.hiddenBytes + utf8Length(QStringView(text_).mid(headUnits));
        if (head == head_ && !pieces_.empty()) return;
        // The pieces drawn so far, by what tells them apart: a block that grew keeps the drawn
        // form of its pieces before the last.
        std::unordered_map<size_t, const QVariantMap*> drawn;
        for (const Piece& piece : pieces_)
            if (const auto& map = piece.parsed->maps[piece.index]) drawn.try_emplace(piece.parsed->digests[piece.index], &*map);
        std::unordered_map<ChatMarkdownBlock, std::shared_ptr<const Parsed>> kept;
        const std::vector<Piece> before = std::exchange(pieces_, {});
        for (auto& block : ChatMarkdown::blocks(shown.text)) {
            auto found = parsed_.find(block);
            std::shared_ptr<const Parsed> parsed = found != parsed_.end() ? found->second : parse(std::move(block));
            if (found == parsed_.end())
                for (std::size_t i = 0; i < parsed->shapes.size(); ++i)
                    if (const auto was = drawn.find(parsed->digests[i]); was != drawn.end()) parsed->maps[i] = *was->second;
            for (std::size_t i = 0; i < parsed->shapes.size(); ++i) pieces_.push_back(Piece{parsed, i});
            kept.try_emplace(parsed->block, std::move(parsed));
        }
        parsed_ = std::move(kept);
        head_ = std::move(head);
    }

    /// A block's pieces as the height estimate and the sections see them.
    std::shared_ptr<const Parsed> parse(ChatMarkdownBlock block) const {
        auto parsed = std::make_shared<Parsed>();
        // A piece is told from another by what it draws: its own text, its place (the first
        // carries the block's marker or level) and the block's kind, so a block that grows
        // changes only its last piece and the sections before it stay as they are. A code
        // block's pieces each copy the whole block, so they all change with it.
        const size_t whole = std::holds_alternative<ChatMarkdownBlock::Code>(block.value) ? hashOf(block) : 0;
        std::visit(
            [&](const auto& b) {
                using B = std::decay_t<decltype(b)>;
                const auto pieces = ChatTextLayout::pieces(b.text);
                for (std::size_t i = 0; i < pieces.size(); ++i) {
                    Shape shape;
                    shape.continued = i > 0;
                    shape.chars = qsizetype(pieces[i].size());
                    shape.lines = qsizetype(std::count(pieces[i].begin(), pieces[i].end(), '\n') + 1);
                    size_t digest = whole != 0 ? whole : std::hash<std::string_view>{}(pieces[i]);
                    hashCombineRaw(digest, block.value.index());
                    hashCombineRaw(digest, size_t(citationCount_));
                    hashCombineRaw(digest, i);
                    if constexpr (std::is_same_v<B, ChatMarkdownBlock::Code>) shape.kind = Shape::Kind::code;
                    if constexpr (std::is_same_v<B, ChatMarkdownBlock::Quote>) shape.kind = Shape::Kind::quote;
                    if constexpr (std::is_same_v<B, ChatMarkdownBlock::Heading>) {
                        shape.kind = Shape::Kind::heading;
                        hashCombineRaw(digest, size_t(b.level));
                    }
                    if constexpr (std::is_same_v<B, ChatMarkdownBlock::ListItem>) {
                        shape.kind = Shape::Kind::list;
                        shape.indent = std::min(b.indent, 4) * 14;
                        hashCombineRaw(digest, size_t(b.indent));
                        hashCombineRaw(digest, std::hash<std::string>{}(b.marker));
                    }
                    parsed->shapes.push_back(shape);
                    parsed->digests.push_back(digest);
                }
            },
            block.value);
        parsed->maps.resize(parsed->shapes.size());
        parsed->block = std::move(block);
        return parsed;
    }

    /// Piece `index` of a block as the view draws it.
    QVariantMap draw(const ChatMarkdownBlock& block, std::size_t index) const {
        QVariantMap m;
        std::visit(
            [&](const auto& b) {
                using B = std::decay_t<decltype(b)>;
                const auto piece = ChatTextLayout::pieces(b.text)[index];
                if (index > 0) m["continued"] = true;
                if constexpr (std::is_same_v<B, ChatMarkdownBlock::Code>) {
                    m["kind"] = "code";
                    m["code"] = QString::fromUtf8(piece.data(), qsizetype(piece.size()));
                    m["spoken"] = m["code"];
                    m["copy"] = QString::fromStdString(b.text);
                } else {
                    const AttributedText inlineText = ChatMarkdown::inlineText(piece, citationCount_);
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
                        m["marker"] = index == 0 ? QString::fromStdString(b.marker) : QString();
                        m["bullet"] = b.marker == "\u2022";
                        m["indent"] = std::min(b.indent, 4) * 14;
                    }
                }
            },
            block.value);
        return m;
    }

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
    bool building_ = false;
    bool textChanged_ = false;

    /// The shown part of the text last parsed, its pieces in order, each block by its text,
    /// the bytes of the text after the shown part, and the note that says so.
    std::string head_;
    std::vector<Piece> pieces_;
    std::unordered_map<ChatMarkdownBlock, std::shared_ptr<const Parsed>> parsed_;
    std::size_t hiddenInText_ = 0;
    std::string note_;
    std::vector<Shape> shapes_;
    ChatRowsModel* sections_ = new ChatRowsModel(this);
};

}  // namespace daxel::ui
