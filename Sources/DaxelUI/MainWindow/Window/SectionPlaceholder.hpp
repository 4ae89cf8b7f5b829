#pragma once
// Stand-ins for the view models of the sections other parts of the application draw (Dashboard,
// Writing, voice, About you) and for the reminder and About You engines, until those parts
// exist. The section view shows the name.

#include <string>

namespace daxel::ui {

class SectionPlaceholder {
public:
    explicit SectionPlaceholder(std::string name) : name(std::move(name)) {}
    virtual ~SectionPlaceholder() = default;
    const std::string name;
};

}  // namespace daxel::ui
