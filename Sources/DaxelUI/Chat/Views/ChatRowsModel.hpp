#pragma once
// Rows of maps for a QML Repeater, kept by key: a new list of rows removes the rows whose key
// went, inserts the new ones and signals only the rows whose map changed, never a reset, so a
// delegate and its view-local state (hover, opened steps, edited draft text) stay while its row
// lives. Rows are keyed by their "id" entry, or by position when the key name is empty.

#include <QAbstractListModel>
#include <QHash>
#include <QQmlEngine>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <cstdint>
#include <vector>

namespace daxel::ui {

class ChatRowsModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows WRITE setRows NOTIFY rowsChanged)
    Q_PROPERTY(QString keyName READ keyName WRITE setKeyName NOTIFY rowsChanged)
    Q_PROPERTY(int count READ count NOTIFY rowsChanged)

public:
    enum Role { rowRole = Qt::UserRole + 1, keyRole };

    explicit ChatRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    /// Makes the model available to QML as `ChatRows` in "Daxel.Chat" 1.0.
    static void install() {
        static const bool registered = [] {
            qmlRegisterType<ChatRowsModel>("Daxel.Chat", 1, 0, "ChatRows");
            return true;
        }();
        (void)registered;
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int count() const { return int(rows_.size()); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= int(rows_.size())) return {};
        if (role == rowRole) return rows_[std::size_t(index.row())];
        if (role == keyRole) return keys_[std::size_t(index.row())];
        return {};
    }
    QHash<int, QByteArray> roleNames() const override { return {{rowRole, "row"}, {keyRole, "rowKey"}}; }

    QVariantList rows() const {
        QVariantList out;
        for (const auto& r : rows_) out.push_back(r);
        return out;
    }
    QString keyName() const { return keyName_; }
    void setKeyName(const QString& name) {
        if (name == keyName_) return;
        keyName_ = name;
        Q_EMIT rowsChanged();
    }

    void setRows(const QVariantList& rows) {
        std::vector<QVariantMap> maps;
        maps.reserve(std::size_t(rows.size()));
        for (const auto& r : rows) maps.push_back(r.toMap());
        setRowMaps(std::move(maps));
    }

    void setRowMaps(std::vector<QVariantMap> next) {
        std::vector<QString> nextKeys;
        nextKeys.reserve(next.size());
        for (std::size_t i = 0; i < next.size(); ++i) nextKeys.push_back(keyOf(next[i], i));
        if (nextKeys == keys_ && next == rows_) return;

        // The rows whose key went, from the back so the positions before stay valid.
        QHash<QString, int> wanted;
        for (std::size_t i = 0; i < nextKeys.size(); ++i) wanted.insert(nextKeys[i], int(i));
        for (int i = int(keys_.size()) - 1; i >= 0; --i)
            if (!wanted.contains(keys_[std::size_t(i)])) removeAt(i);
        // Then in the new order: keep and compare a row in place, insert a new one, and move a
        // kept row that stands elsewhere (turns never reorder; this keeps the model right if they do).
        std::size_t j = 0;
        while (j < next.size()) {
            if (j < keys_.size() && keys_[j] == nextKeys[j]) {
                if (rows_[j] != next[j]) {
                    rows_[j] = next[j];
                    const auto at = index(int(j));
                    Q_EMIT dataChanged(at, at, {rowRole});
                }
                ++j;
                continue;
            }
            int found = -1;
            for (std::size_t k = j + 1; k < keys_.size(); ++k)
                if (keys_[k] == nextKeys[j]) found = int(k);
            if (found >= 0) {
                // Moved into place, then compared there on the next round.
                beginMoveRows({}, found, found, {}, int(j));
                const auto key = keys_[std::size_t(found)];
                const auto row = rows_[std::size_t(found)];
                keys_.erase(keys_.begin() + found);
                rows_.erase(rows_.begin() + found);
                keys_.insert(keys_.begin() + std::ptrdiff_t(j), key);
                rows_.insert(rows_.begin() + std::ptrdiff_t(j), row);
                endMoveRows();
                continue;
            }
            beginInsertRows({}, int(j), int(j));
            keys_.insert(keys_.begin() + std::ptrdiff_t(j), nextKeys[j]);
            rows_.insert(rows_.begin() + std::ptrdiff_t(j), next[j]);
            endInsertRows();
            ++j;
        }
        ++changes_;
        Q_EMIT rowsChanged();
    }

    /// How many lists of rows differed from the one before (for tests and benchmarks).
    uint64_t changes() const { return changes_; }

Q_SIGNALS:
    void rowsChanged();

private:
    QString keyOf(const QVariantMap& row, std::size_t position) const {
        if (keyName_.isEmpty()) return QString::number(position);
        return row.value(keyName_).toString();
    }
    void removeAt(int i) {
        beginRemoveRows({}, i, i);
        keys_.erase(keys_.begin() + i);
        rows_.erase(rows_.begin() + i);
        endRemoveRows();
    }

    QString keyName_;
    std::vector<QString> keys_;
    std::vector<QVariantMap> rows_;
    uint64_t changes_ = 0;
};

}  // namespace daxel::ui
