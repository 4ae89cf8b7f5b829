#pragma once
// Stand-ins for the view models of the sections other parts of the application draw (Dashboard,
// Memory and Activity explorers, Writing, voice, About you, Wiki) and for
// the reminder and About You engines, until those parts exist. The section view shows the name.
// The explorers keep their section, as the scene sets it.

#include "DaxelUI/Lifecycle/Observed.hpp"

#include <string>

namespace daxel::ui {

class SectionPlaceholder {
public:
    explicit SectionPlaceholder(std::string name) : name(std::move(name)) {}
    virtual ~SectionPlaceholder() = default;
    const std::string name;
};

enum class ExplorerSection { entities, memories, activity };

class ExplorerPlaceholder final : public SectionPlaceholder {
public:
    ExplorerPlaceholder(std::string name, ExplorerSection section) : SectionPlaceholder(std::move(name)) {
        this->section.set(section);
    }
    Observed<ExplorerSection> section{ExplorerSection::entities};
};

}  // namespace daxel::ui
