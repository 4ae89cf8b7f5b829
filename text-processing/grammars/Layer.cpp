// The grammar-building layer over OpenFst.

#include "Layer.hpp"

#include <fst/arc-map.h>
#include <fst/arcsort.h>
#include <fst/closure.h>
#include <fst/compose.h>
#include <fst/concat.h>
#include <fst/connect.h>
#include <fst/determinize.h>
#include <fst/difference.h>
#include <fst/encode.h>
#include <fst/invert.h>
#include <fst/minimize.h>
#include <fst/project.h>
#include <fst/rmepsilon.h>
#include <fst/union.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <utility>

namespace textnorm::grammars {

namespace {

using Arc = ::fst::StdArc;
using StateId = Arc::StateId;
using Weight = ::fst::TropicalWeight;

int label(char c) { return static_cast<unsigned char>(c); }

[[noreturn]] void fail(const std::string& message) {
    std::cerr << "textnorm-make-grammars: " << message << "\n";
    std::exit(1);
}

/// The UTF-8 characters of the text, each as its bytes.
std::vector<std::string> utf8_characters(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + length > text.size()) length = text.size() - i;
        out.emplace_back(text.substr(i, length));
        i += length;
    }
    return out;
}

/// The transducer with every output label (or every input label) made empty; weights kept.
Fst relabelled(Fst fst, bool clearOutput) {
    for (StateId s = 0; s < fst.NumStates(); ++s) {
        for (::fst::MutableArcIterator<Fst> arcs(&fst, s); !arcs.Done(); arcs.Next()) {
            Arc arc = arcs.Value();
            (clearOutput ? arc.olabel : arc.ilabel) = 0;
            arcs.SetValue(arc);
        }
    }
    return fst;
}

std::string& table_root() {
    static std::string root;
    return root;
}

}  // namespace

// MARK: - Rule

Rule::Rule() { fst_.SetStart(fst_.AddState()); }

Rule::Rule(Fst fst) : fst_(std::move(fst)) {
    if (fst_.Start() == ::fst::kNoStateId) fst_.SetStart(fst_.AddState());
}

bool Rule::accepts_nothing() const {
    Fst copy = fst_;
    ::fst::Connect(&copy);
    return copy.NumStates() == 0;
}

Rule Rule::star() const {
    Fst out = fst_;
    ::fst::Closure(&out, ::fst::CLOSURE_STAR);
    return Rule(std::move(out));
}

Rule Rule::plus() const {
    Fst out = fst_;
    ::fst::Closure(&out, ::fst::CLOSURE_PLUS);
    return Rule(std::move(out));
}

Rule Rule::ques() const { return *this | accept(""); }

Rule Rule::repeat(int min, int max) const {
    Rule out = accept("");
    for (int i = 0; i < min; ++i) out = out + *this;
    Rule optional = accept("");
    for (int i = min; i < max; ++i) optional = (*this + optional).ques();
    return out + optional;
}

Rule Rule::weight(float w) const {
    // The cost goes on a leading empty arc, so every path of the rule pays it once.
    Fst out;
    const StateId start = out.AddState();
    out.SetStart(start);
    Fst body = fst_;
    const StateId offset = out.NumStates();
    for (StateId s = 0; s < body.NumStates(); ++s) out.AddState();
    for (StateId s = 0; s < body.NumStates(); ++s) {
        out.SetFinal(s + offset, body.Final(s));
        for (::fst::ArcIterator<Fst> arcs(body, s); !arcs.Done(); arcs.Next()) {
            Arc arc = arcs.Value();
            arc.nextstate += offset;
            out.AddArc(s + offset, arc);
        }
    }
    if (body.Start() != ::fst::kNoStateId) out.AddArc(start, Arc(0, 0, Weight(w), body.Start() + offset));
    return Rule(std::move(out));
}

Rule Rule::input() const {
    Fst out = fst_;
    ::fst::Project(&out, ::fst::ProjectType::INPUT);
    return Rule(std::move(out));
}

Rule Rule::output() const {
    Fst out = fst_;
    ::fst::Project(&out, ::fst::ProjectType::OUTPUT);
    return Rule(std::move(out));
}

Rule Rule::invert() const {
    Fst out = fst_;
    ::fst::Invert(&out);
    return Rule(std::move(out));
}

Rule Rule::optimize() const {
    Fst out = fst_;
    ::fst::RmEpsilon(&out);
    ::fst::EncodeMapper<Arc> encoder(::fst::kEncodeLabels | ::fst::kEncodeWeights, ::fst::ENCODE);
    ::fst::Encode(&out, &encoder);
    Fst deterministic;
    ::fst::Determinize(out, &deterministic);
    ::fst::Minimize(&deterministic);
    ::fst::Decode(&deterministic, encoder);
    ::fst::ArcSort(&deterministic, ::fst::ILabelCompare<Arc>());
    return Rule(std::move(deterministic));
}

Rule Rule::read_first() const {
    Fst in = fst_;
    ::fst::RmEpsilon(&in);
    Fst out = in;
    if (in.Start() == ::fst::kNoStateId) return Rule(std::move(out));
    const StateId start = out.AddState();
    // Every path of arcs that read nothing from the old start, with what it wrote and cost.
    struct Pending {
        StateId state;
        std::string written;
        float cost;
    };
    std::vector<Pending> stack{{in.Start(), {}, 0.0F}};
    const auto write = [&out](StateId from, const std::string& text, float cost, int ilabel, StateId to) {
        // Reads `ilabel` (or nothing) at `cost`, then writes the text, ending at `to`.
        if (text.empty()) {
            out.AddArc(from, Arc(ilabel, 0, Weight(cost), to));
            return;
        }
        StateId at = out.AddState();
        out.AddArc(from, Arc(ilabel, 0, Weight(cost), at));
        for (std::size_t i = 0; i < text.size(); ++i) {
            const StateId next = i + 1 == text.size() ? to : out.AddState();
            out.AddArc(at, Arc(0, label(text[i]), Weight::One(), next));
            at = next;
        }
    };
    std::size_t steps = 0;
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        if (++steps > 1'000'000) fail("read_first: the rule writes without reading in a loop");
        const Weight final = in.Final(pending.state);
        if (final != Weight::Zero()) {
            const StateId end = out.AddState();
            out.SetFinal(end, Weight::One());
            write(start, pending.written, pending.cost + final.Value(), 0, end);
        }
        for (::fst::ArcIterator<Fst> arcs(in, pending.state); !arcs.Done(); arcs.Next()) {
            const Arc& arc = arcs.Value();
            std::string written = pending.written;
            if (arc.olabel != 0) written.push_back(static_cast<char>(arc.olabel));
            const float cost = pending.cost + arc.weight.Value();
            if (arc.ilabel == 0) {
                stack.push_back({arc.nextstate, std::move(written), cost});
                continue;
            }
            // Read the byte first, then write what the path wrote before it and the arc's own.
            write(start, written, cost, arc.ilabel, arc.nextstate);
        }
    }
    out.SetStart(start);
    ::fst::Connect(&out);
    return Rule(std::move(out));
}

Rule operator+(const Rule& a, const Rule& b) {
    Fst out = a.fst_;
    ::fst::Concat(&out, b.fst_);
    return Rule(std::move(out));
}

Rule operator|(const Rule& a, const Rule& b) {
    Fst out = a.fst_;
    ::fst::Union(&out, b.fst_);
    return Rule(std::move(out));
}

// MARK: - Building blocks

Rule accept(std::string_view text) { return cross(text, text); }

Rule cross(std::string_view in, std::string_view out) {
    // One arc per byte pair while both sides last, then the longer side's rest alone.
    Fst fst;
    StateId state = fst.AddState();
    fst.SetStart(state);
    const std::size_t length = std::max(in.size(), out.size());
    for (std::size_t i = 0; i < length; ++i) {
        const StateId next = fst.AddState();
        const int ilabel = i < in.size() ? label(in[i]) : 0;
        const int olabel = i < out.size() ? label(out[i]) : 0;
        fst.AddArc(state, Arc(ilabel, olabel, Weight::One(), next));
        state = next;
    }
    fst.SetFinal(state, Weight::One());
    return Rule(std::move(fst));
}

Rule cross(const Rule& in, const Rule& out) { return remove(in) + insert(out); }

Rule insert(std::string_view text) { return cross("", text); }

Rule remove(std::string_view text) { return cross(text, ""); }

Rule remove(const Rule& rule) { return Rule(relabelled(rule.input().fst(), true)); }

Rule insert(const Rule& rule) { return Rule(relabelled(rule.output().fst(), false)); }

Rule any_of(const std::vector<Rule>& rules) {
    Rule out;
    for (const Rule& rule : rules) out = out | rule;
    return out;
}

Rule sequence(const std::vector<Rule>& rules) {
    Rule out = accept("");
    for (const Rule& rule : rules) out = out + rule;
    return out;
}

Rule compose(const Rule& a, const Rule& b) {
    Fst left = a.fst();
    Fst right = b.fst();
    ::fst::ArcSort(&left, ::fst::OLabelCompare<Arc>());
    ::fst::ArcSort(&right, ::fst::ILabelCompare<Arc>());
    Fst out;
    ::fst::Compose(left, right, &out);
    ::fst::Connect(&out);
    return Rule(std::move(out));
}

Rule chars(std::string_view characters) {
    Table rows;
    for (const std::string& c : utf8_characters(characters)) rows.push_back({c, c, 0.0F});
    return string_map(rows);
}

Rule byte_range(unsigned char first, unsigned char last) {
    Fst fst;
    const StateId start = fst.AddState();
    const StateId end = fst.AddState();
    fst.SetStart(start);
    fst.SetFinal(end, Weight::One());
    for (int c = first; c <= last; ++c) fst.AddArc(start, Arc(c, c, Weight::One(), end));
    return Rule(std::move(fst));
}

Rule utf8_char(std::string_view except) {
    // Well-formed sequences only: a lead byte of the right range, then its continuation bytes.
    std::vector<std::string> excluded = utf8_characters(except);
    Fst fst;
    const StateId start = fst.AddState();
    const StateId end = fst.AddState();
    fst.SetStart(start);
    fst.SetFinal(end, Weight::One());
    const auto excluded_ascii = [&](int c) {
        for (const std::string& e : excluded)
            if (e.size() == 1 && label(e[0]) == c) return true;
        return false;
    };
    for (int c = 1; c < 0x80; ++c)
        if (!excluded_ascii(c)) fst.AddArc(start, Arc(c, c, Weight::One(), end));
    const StateId one = fst.AddState();    // one continuation byte left
    const StateId two = fst.AddState();    // two left
    const StateId three = fst.AddState();  // three left
    for (int c = 0x80; c < 0xC0; ++c) {
        fst.AddArc(one, Arc(c, c, Weight::One(), end));
        fst.AddArc(two, Arc(c, c, Weight::One(), one));
        fst.AddArc(three, Arc(c, c, Weight::One(), two));
    }
    for (int c = 0xC2; c < 0xE0; ++c) fst.AddArc(start, Arc(c, c, Weight::One(), one));
    for (int c = 0xE0; c < 0xF0; ++c) fst.AddArc(start, Arc(c, c, Weight::One(), two));
    for (int c = 0xF0; c < 0xF5; ++c) fst.AddArc(start, Arc(c, c, Weight::One(), three));
    Rule any(std::move(fst));
    std::vector<std::string> multibyte;
    for (const std::string& e : excluded)
        if (e.size() > 1) multibyte.push_back(e);
    if (multibyte.empty()) return any;
    // A multi-byte exception: the set difference.
    Rule excludedSet;
    for (const std::string& e : multibyte) excludedSet = excludedSet | accept(e);
    return difference(any, excludedSet);
}

Rule difference(const Rule& a, const Rule& b) {
    // Both as acceptors, determinised so that each text has one path and the excluded ones none.
    Fst minuend = a.input().optimize().fst();
    Fst subtrahend = b.input().fst();
    ::fst::ArcMap(&subtrahend, ::fst::RmWeightMapper<Arc>());
    ::fst::RmEpsilon(&subtrahend);
    Fst deterministic;
    ::fst::Determinize(subtrahend, &deterministic);
    ::fst::ArcSort(&minuend, ::fst::OLabelCompare<Arc>());
    ::fst::ArcSort(&deterministic, ::fst::ILabelCompare<Arc>());
    Fst out;
    ::fst::Difference(minuend, deterministic, &out);
    ::fst::Connect(&out);
    return Rule(std::move(out));
}

Rule digit() { return byte_range('0', '9'); }

// MARK: - Tables

void set_table_root(std::string root) { table_root() = std::move(root); }

Table parse_table(std::string_view text, std::string_view origin) {
    Table rows;
    std::size_t lineNumber = 0;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        std::vector<std::string> columns;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            columns.emplace_back(line.substr(from, tab == std::string_view::npos ? line.size() - from : tab - from));
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        const std::string where = std::string(origin) + ":" + std::to_string(lineNumber);
        if (columns.size() > 3) fail(where + ": more than three columns");
        if (columns[0].empty()) fail(where + ": empty written form");
        Row row{columns[0], columns.size() > 1 ? columns[1] : columns[0], 0.0F};
        if (columns.size() == 3) {
            char* rest = nullptr;
            row.weight = std::strtof(columns[2].c_str(), &rest);
            if (columns[2].empty() || *rest != '\0') fail(where + ": bad weight \"" + columns[2] + "\"");
        }
        rows.push_back(std::move(row));
        if (end == text.size()) break;
    }
    return rows;
}

Table table(std::string_view name) {
    const std::string path = table_root() + "/" + std::string(name);
    std::ifstream file(path, std::ios::binary);
    if (!file) fail("cannot read table " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return parse_table(text.str(), path);
}

Rule string_map(const Table& rows) {
    Fst fst;
    const StateId start = fst.AddState();
    fst.SetStart(start);
    std::map<std::string, StateId, std::less<>> trie{{"", start}};
    for (const Row& row : rows) {
        StateId at = start;
        for (std::size_t i = 1; i <= row.in.size(); ++i) {
            const auto found = trie.find(std::string_view(row.in).substr(0, i));
            if (found != trie.end()) {
                at = found->second;
                continue;
            }
            const StateId next = fst.AddState();
            fst.AddArc(at, Arc(label(row.in[i - 1]), 0, Weight::One(), next));
            trie.emplace(row.in.substr(0, i), next);
            at = next;
        }
        // The output (and the row's cost) after the whole input is read.
        StateId from = at;
        const StateId end = fst.AddState();
        if (row.out.empty()) {
            fst.AddArc(from, Arc(0, 0, Weight(row.weight), end));
        }
        for (std::size_t i = 0; i < row.out.size(); ++i) {
            const StateId next = i + 1 == row.out.size() ? end : fst.AddState();
            fst.AddArc(from, Arc(0, label(row.out[i]), Weight(i == 0 ? row.weight : 0.0F), next));
            from = next;
        }
        fst.SetFinal(end, Weight::One());
    }
    return Rule(std::move(fst));
}

Rule input_set(const Table& rows) { return string_map(rows).input(); }

Rule rewrite_all(const Table& rows) {
    // Copying a byte costs 1; rewriting an input of n bytes costs n - 0.5 - 0.01 (n - 1), so a
    // rewrite always beats copying the same bytes, and a longer input beats a shorter one at
    // the same place followed by copies.
    Table weighted;
    for (const Row& row : rows) {
        if (row.in.empty()) fail("rewrite_all: a row with an empty input");
        const auto bytes = static_cast<float>(row.in.size());
        weighted.push_back({row.in, row.out, bytes - 0.5F - 0.01F * (bytes - 1.0F) + row.weight});
    }
    return (string_map(weighted) | byte_range(1, 255).weight(1.0F)).star();
}

// MARK: - Tagged text

Rule tag(std::string_view key, const Rule& value) {
    return insert(std::string(key) + ": \"") + value + insert("\" ");
}

Rule tag_group(std::string_view key, const Rule& body) {
    return insert(std::string(key) + " { ") + body + insert("} ");
}

Rule tag_token(const Rule& body) { return tag_group("tokens", body); }

Rule tag_order() { return insert("preserve_order: true "); }

Rule field(std::string_view key, const Rule& value) {
    return remove(std::string(key) + ": \"") + value + remove("\" ");
}

Rule group(std::string_view key, const Rule& body) {
    return remove(" " + std::string(key) + " { ") + body + remove(" } ");
}

Rule token(const Rule& body) { return group("tokens", body); }

Rule order() { return remove("preserve_order: true "); }

// MARK: - Output

Fst finished(const Rule& rule, bool optimise) {
    Fst out = optimise ? rule.optimize().fst() : rule.fst();
    ::fst::Connect(&out);
    if (out.Start() == ::fst::kNoStateId) out.SetStart(out.AddState());
    ::fst::ArcSort(&out, ::fst::ILabelCompare<Arc>());
    return out;
}

}  // namespace textnorm::grammars
