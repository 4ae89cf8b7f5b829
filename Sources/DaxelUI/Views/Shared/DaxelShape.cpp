#include "DaxelUI/Views/Shared/DaxelShape.hpp"

#include <cstdio>

namespace daxel::ui {

namespace {

// The smaller of two, taking the first only when it is strictly less.
double smaller(double a, double b) { return a < b ? a : b; }

// Collects the path's elements in order.
struct Builder {
    std::vector<PathElement> elements;
    void move(double x, double y) { elements.push_back({PathElement::Kind::move, x, y, 0, 0}); }
    void line(double x, double y) { elements.push_back({PathElement::Kind::line, x, y, 0, 0}); }
    void quad(double x, double y, double cx, double cy) { elements.push_back({PathElement::Kind::quad, x, y, cx, cy}); }
    void close() { elements.push_back({PathElement::Kind::close, 0, 0, 0, 0}); }
};

}  // namespace

std::vector<PathElement> DaxelShape::path(double minX, double minY, double w, double h) const {
    const double maxX = minX + w;
    const double maxY = minY + h;
    Builder b;
    if (topFlare > 0.5) {
        const double f = smaller(smaller(w * 0.25, topFlare), h * 0.5);
        const double left = minX + f;
        const double right = maxX - f;
        const double r = smaller((right - left) * 0.5, smaller(h - f, bottomRadius));
        b.move(minX, minY);
        b.line(maxX, minY);
        b.quad(right, minY + f, right, minY);
        b.line(right, maxY - r);
        b.quad(right - r, maxY, right, maxY);
        b.line(left + r, maxY);
        b.quad(left, maxY - r, left, maxY);
        b.line(left, minY + f);
        b.quad(minX, minY, left, minY);
        b.close();
        return b.elements;
    }
    const double top = smaller(h * 0.5, floatingRadius);
    const double bottom = smaller(h * 0.5, bottomRadius);
    b.move(minX + top, minY);
    b.line(maxX - top, minY);
    b.quad(maxX, minY + top, maxX, minY);
    b.line(maxX, maxY - bottom);
    b.quad(maxX - bottom, maxY, maxX, maxY);
    b.line(minX + bottom, maxY);
    b.quad(minX, maxY - bottom, minX, maxY);
    b.line(minX, minY + top);
    b.quad(minX + top, minY, minX, minY);
    b.close();
    return b.elements;
}

std::string DaxelShape::svgPath(double x, double y, double width, double height) const {
    std::string out;
    char buffer[96];
    for (const auto& e : path(x, y, width, height)) {
        switch (e.kind) {
            case PathElement::Kind::move: std::snprintf(buffer, sizeof buffer, "M %.10g %.10g ", e.x, e.y); break;
            case PathElement::Kind::line: std::snprintf(buffer, sizeof buffer, "L %.10g %.10g ", e.x, e.y); break;
            case PathElement::Kind::quad:
                std::snprintf(buffer, sizeof buffer, "Q %.10g %.10g %.10g %.10g ", e.controlX, e.controlY, e.x, e.y);
                break;
            case PathElement::Kind::close: std::snprintf(buffer, sizeof buffer, "Z"); break;
        }
        out += buffer;
    }
    return out;
}

}  // namespace daxel::ui
