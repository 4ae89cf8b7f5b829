#pragma once
// The clustering tests' real data (Tests/Fixtures/diarization/, written by
// make_linkage_goldens.py): Iris and Wine rows with their classes, SciPy's centroid-linkage
// matrices of the raw rows and top-down cuts of the unit-length rows.

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Support/FixturesDirectory.hpp"

namespace teglo::testing {

inline std::vector<std::vector<double>> readNumberTable(const std::string& name) {
    const std::string path = std::string(DAXEL_FIXTURES_DIR) + "/diarization/" + name;
    std::ifstream file(path);
    if (!file) throw std::runtime_error("missing fixture " + path);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        std::vector<double> row;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) row.push_back(std::stod(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

struct LabelledRows {
    std::vector<std::vector<double>> rows;
    std::vector<int> classes;
};

/// "iris" or "wine": the features and the class of each row.
inline LabelledRows readDataSet(const std::string& name) {
    LabelledRows data;
    for (auto& row : readNumberTable(name + ".csv")) {
        data.classes.push_back(static_cast<int>(row.back()));
        row.pop_back();
        data.rows.push_back(std::move(row));
    }
    return data;
}

}  // namespace teglo::testing
