#include "DaxelCore/Todo/TodoItem.hpp"

#include <algorithm>

namespace daxel {

void sortForListing(std::vector<TodoItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const TodoItem& a, const TodoItem& b) {
        if (a.isDone != b.isDone) return !a.isDone;
        if (a.isDone) return a.completedAt.value_or(a.createdAt) > b.completedAt.value_or(b.createdAt);
        if (a.dueAt.has_value() != b.dueAt.has_value()) return a.dueAt.has_value();
        if (a.dueAt && *a.dueAt != *b.dueAt) return *a.dueAt < *b.dueAt;
        return a.createdAt > b.createdAt;
    });
}

}  // namespace daxel
