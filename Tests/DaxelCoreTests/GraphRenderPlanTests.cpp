#include <gtest/gtest.h>

#include <cmath>

#include "DaxelCore/GraphLayout/GraphRenderPlan.hpp"
#include "GraphLayoutFixtures.hpp"

namespace daxel {
namespace {

using graphfixtures::link;
using graphfixtures::node;

/// Nodes at given layout positions, with their radii in the index, viewed at `scale` on 800 × 600.
GraphRenderInput renderInput(const std::vector<std::pair<GraphNodeSummary, GraphPoint>>& placed,
                             std::vector<GraphEdgeSummary> edges, double scale = 1) {
    GraphRenderInput input;
    std::map<TypedID<Node>, double> radii;
    for (const auto& [summary, point] : placed) {
        input.nodes[summary.id] = summary;
        input.positions[summary.id] = point;
        radii[summary.id] = 4;
    }
    input.edges = std::move(edges);
    input.index = GraphSpatialIndex(input.positions, radii);
    input.viewport = GraphViewport({0, 0}, scale, 800, 600);
    return input;
}

std::vector<std::string> nodeOrder(const GraphRenderPlan& plan) {
    std::vector<std::string> out;
    for (const auto& n : plan.nodes) out.push_back(n.id.rawValue);
    return out;
}

TEST(GraphRenderPlannerTest, HelpersKnownAnswers) {
    const struct {
        int64_t degree;
        double scale, radius;
    } radii[] = {{0, 1, 4}, {0, 0.1, 1.5}, {100, 2, 28}, {0, std::nan(""), 1.5}};
    for (const auto& c : radii) EXPECT_EQ(GraphRenderPlanner::viewRadius(c.degree, c.scale), c.radius);
    EXPECT_EQ(GraphRenderPlanner::edgeKindText(EdgeKind("WORKS_ON")), "works on");
    EXPECT_EQ(GraphRenderPlanner::edgeKindText(EdgeKind("COMMUNICATES_WITH")), "communicates with");
    EXPECT_EQ(GraphRenderPlanner::edgeKindText(EdgeKind("MEMBER_OF")), "member of");
}

TEST(GraphRenderPlannerTest, EmptyPlans) {
    auto input = renderInput({{node("a"), {0, 0}}}, {});
    input.viewport.viewWidth = 0;
    EXPECT_EQ(GraphRenderPlanner::plan(input), GraphRenderPlan::empty());
    input.viewport.viewWidth = std::nan("");
    EXPECT_EQ(GraphRenderPlanner::plan(input), GraphRenderPlan::empty());
    EXPECT_EQ(GraphRenderPlanner::plan(renderInput({}, {})).level, GraphDetailLevel::standard);
}

TEST(GraphRenderPlannerTest, CullingAndMissingEnds) {
    // The view spans x −400 … 400; "l" and "r" lie far outside on both sides, "o" outside above.
    auto input = renderInput({{node("l"), {-2000, 0}}, {node("r"), {2000, 0}}, {node("o"), {0, -5000}},
                              {node("p"), {3000, -5000}}, {node("c"), {0, 0}}},
                             {link("across", "l", "r"), link("dangling", "c", "ghost"), link("away", "o", "p")});
    const auto plan = GraphRenderPlanner::plan(input);
    ASSERT_EQ(plan.edges.size(), 1u);
    EXPECT_EQ(plan.edges[0].id.rawValue, "across");
    EXPECT_EQ(plan.edges[0].from, (GraphPoint{-1600, 300}));
    EXPECT_EQ(nodeOrder(plan), std::vector<std::string>{"c"});

    // A node in the index but not among the nodes has no mark or label; its edges still show.
    input.nodes.erase(TypedID<Node>("c"));
    input.edges = {link("toC", "l", "c")};
    const auto withoutC = GraphRenderPlanner::plan(input);
    EXPECT_TRUE(withoutC.nodes.empty());
    EXPECT_TRUE(withoutC.labels.empty());
    EXPECT_EQ(withoutC.edges.size(), 1u);
}

TEST(GraphRenderPlannerTest, EdgeBudgetKeepsTheMostConfidentAndAllHighlighted) {
    std::vector<std::pair<GraphNodeSummary, GraphPoint>> placed;
    for (int i = 0; i < 20; ++i) placed.push_back({node(("n" + std::to_string(i)).c_str()), {i * 10.0 - 100, 0}});
    placed.push_back({node("sel"), {0, 50}});
    std::vector<GraphEdgeSummary> edges;
    for (int i = 0; i < 12100; ++i) {
        auto e = link(("e" + std::to_string(i)).c_str(), ("n" + std::to_string(i % 20)).c_str(),
                      ("n" + std::to_string((i + 1) % 20)).c_str());
        e.confidence = i < 150 ? 0.1 : 0.9;  // the least confident come first
        edges.push_back(e);
    }
    edges[200].confidence = 0.5;  // between the two tiers
    for (int i = 0; i < 50; ++i)
        edges.push_back(link(("h" + std::to_string(i)).c_str(), "sel", ("n" + std::to_string(i % 20)).c_str()));
    auto input = renderInput(placed, edges);
    input.selection = TypedID<Node>("sel");
    const auto plan = GraphRenderPlanner::plan(input);
    ASSERT_EQ(plan.edges.size(), 12000u);
    size_t highlightedCount = 0;
    for (size_t i = 0; i < plan.edges.size(); ++i) {
        if (i < 11950) {
            ASSERT_FALSE(plan.edges[i].isHighlighted) << i;
        } else {
            ASSERT_TRUE(plan.edges[i].isHighlighted) << i;
            ++highlightedCount;
        }
    }
    EXPECT_EQ(highlightedCount, 50u);
    // 12,100 ordinary edges: 11,949 at 0.9, one at 0.5 and 150 at 0.1; the 11,950 kept drop all
    // 150 at 0.1 and stay in pass order.
    EXPECT_EQ(plan.edges[0].id.rawValue, "e150");
    EXPECT_EQ(plan.edges[50].id.rawValue, "e200");
}

TEST(GraphRenderPlannerTest, EqualConfidenceAtTheCutKeepsTheEarlierEdge) {
    std::vector<GraphEdgeSummary> edges;
    for (int i = 0; i < 12001; ++i) edges.push_back(link(("e" + std::to_string(i)).c_str(), "a", "b"));
    const auto plan = GraphRenderPlanner::plan(renderInput({{node("a"), {0, 0}}, {node("b"), {10, 0}}}, edges));
    ASSERT_EQ(plan.edges.size(), 12000u);
    EXPECT_EQ(plan.edges.back().id.rawValue, "e11999");
}

TEST(GraphRenderPlannerTest, SelectionAndHoverHighlightDimAndOrder) {
    // a - n1, b - n2, c alone; A = a selected, B = b hovered, f focused.
    auto a = node("a"), b = node("b"), n1 = node("n1", 1), n2 = node("n2"), c = node("c"), f = node("f");
    c.confidence = 0.2;
    auto input = renderInput({{a, {0, 0}}, {b, {100, 0}}, {n1, {0, 100}}, {n2, {100, 100}}, {c, {-100, -100}},
                              {f, {-200, 0}}},
                             {link("ea", "a", "n1", "WORKS_ON"), link("eb", "b", "n2", "MEMBER_OF"),
                              link("ec", "c", "n2")});
    input.selection = TypedID<Node>("a");
    input.hovered = TypedID<Node>("b");
    input.focus = TypedID<Node>("f");
    const auto plan = GraphRenderPlanner::plan(input);
    std::map<std::string, GraphRenderPlan::NodeMark> marks;
    for (const auto& n : plan.nodes) marks[n.id.rawValue] = n;
    const struct {
        const char* id;
        bool dimmed;
    } dimming[] = {{"a", false}, {"n1", false}, {"b", true}, {"n2", true}, {"c", true}, {"f", true}};
    for (const auto& d : dimming) EXPECT_EQ(marks.at(d.id).isDimmed, d.dimmed) << d.id;
    EXPECT_DOUBLE_EQ(marks.at("c").opacity, 0.59);
    EXPECT_EQ(marks.at("a").opacity, 1);
    // Focus only, then hovered, then selected last.
    const auto order = nodeOrder(plan);
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(order.end() - 3, order.end()), (std::vector<std::string>{"f", "b", "a"}));
    // Edges at A and B are highlighted and painted last; edge labels are B's.
    ASSERT_EQ(plan.edges.size(), 3u);
    EXPECT_EQ(plan.edges[0].id.rawValue, "ec");
    EXPECT_TRUE(plan.edges[1].isHighlighted && plan.edges[2].isHighlighted);
    ASSERT_EQ(plan.edgeLabels.size(), 1u);
    EXPECT_EQ(plan.edgeLabels[0].text, "member of");
    EXPECT_EQ(plan.edgeLabels[0].position, (GraphPoint{500, 350}));
    std::map<std::string, bool> emphasised;
    for (const auto& l : plan.labels) emphasised[l.id.rawValue] = l.isEmphasized;
    EXPECT_TRUE(emphasised.at("a"));
    EXPECT_TRUE(emphasised.at("b"));
    EXPECT_TRUE(emphasised.at("f"));
    EXPECT_FALSE(emphasised.at("n1"));

    // Hover alone dims nothing.
    input.selection.reset();
    for (const auto& n : GraphRenderPlanner::plan(input).nodes) EXPECT_FALSE(n.isDimmed) << n.id;

    // At the overview level: no edge labels, only emphasised labels.
    input.viewport.scale = 0.3;
    const auto far = GraphRenderPlanner::plan(input);
    EXPECT_EQ(far.level, GraphDetailLevel::overview);
    EXPECT_TRUE(far.edgeLabels.empty());
    std::vector<std::string> labelled;
    for (const auto& l : far.labels) labelled.push_back(l.id.rawValue);
    std::sort(labelled.begin(), labelled.end());
    EXPECT_EQ(labelled, (std::vector<std::string>{"b", "f"}));
}

TEST(GraphRenderPlannerTest, LabelBoxWidthFollowsTheName) {
    auto longName = node("l");
    longName.name = std::string(30, 'x');
    auto shortName = node("s");
    shortName.name = std::string(10, 'y');
    const auto plan = GraphRenderPlanner::plan(renderInput({{longName, {-200, 0}}, {shortName, {200, 0}}}, {}));
    ASSERT_EQ(plan.labels.size(), 2u);
    std::map<std::string, double> widths;
    for (const auto& l : plan.labels) widths[l.id.rawValue] = l.frame.width;
    EXPECT_EQ(widths.at("l"), 160);
    EXPECT_NEAR(widths.at("s"), 69.6, 1e-9);
    EXPECT_EQ(plan.labels[0].text.size(), plan.labels[0].id.rawValue == "l" ? 30u : 10u);  // the whole name
}

}  // namespace
}  // namespace daxel
