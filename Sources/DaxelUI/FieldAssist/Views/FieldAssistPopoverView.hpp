#pragma once
// Rader Ivadev's popover beside the button: a header naming the focused field and one of six
// faces (options, why, instruction, preview, no memory, notice). What each face holds is worked
// out here from the coordinator's state, in plain C++ (FieldAssistPopover); the QML view
// (qml/FieldAssistPopoverView.qml, with its private controls) draws it through the thin
// FieldAssistPopoverView adapter and sends every action back through the coordinator. The view
// decides nothing itself: it sends inputs, calls coordinator operations, or closes the popover
// and then asks the coordinator's window hook for a place of the main window.
//
// Main actor only.

#include "DaxelUI/FieldAssist/FieldAssistCoordinator.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

namespace FieldAssistPopover {

/// What an options row does.
enum class RowAction {
    regenerate,
    shorter,
    longer,
    fillFromMemory,
    customInstruction,
    why,
    askAgent,
    hideForApp,
    hideForSite,
    turnOff,
    settings,
};

struct Row {
    std::string title;
    std::string symbol;
    /// 1 for the fill rows, 2 for the settings rows.
    int group = 1;
    bool isSecondary = false;
    bool isEnabled = true;
    RowAction action = RowAction::regenerate;
    bool operator==(const Row&) const = default;
};

/// The options rows shown for the state, in table order.
std::vector<Row> optionRows(const FieldAssistState& state, const std::optional<std::string>& siteHost);
/// Performs a row's action on the coordinator. The settings rows run asynchronously; the
/// coordinator closes the popover before it writes.
void perform(RowAction action, FieldAssistCoordinator& coordinator);

/// The field's best description, or "This field" without a field.
std::string title(const FieldAssistState& state);
/// The input type, the app and, on a page, its host, joined with " · ".
std::string subtitle(const FieldDescriptor& field, const std::optional<std::string>& siteHost);

/// The excerpt without its guillemets; every other character kept.
std::string cleanedExcerpt(std::string_view excerpt);

/// One evidence row of the why face.
struct CitationLine {
    int64_t index = 0;
    std::string appName;
    /// How long before `now` it was captured.
    std::string time;
    std::string excerpt;
    std::string accessibilityLabel;
    bool operator==(const CitationLine&) const = default;
};
CitationLine citationLine(int64_t index, const Citation& citation, Date now);

/// The why face lists at most this many citations.
inline constexpr size_t maxCitations = 8;

/// The why face's content.
struct Why {
    std::optional<std::string> fillText;
    std::optional<std::string> rationale;
    std::vector<CitationLine> citations;
    /// "Searched for “query”", when there was a query.
    std::optional<std::string> searchedFor;
    std::optional<std::string> modelID;
    bool operator==(const Why&) const = default;
};
Why why(const FieldAssistState& state, Date now);

/// The hint under a no-memory message.
std::string noMemoryHint(const FieldNoMemoryReason& reason);

/// The instruction to send for the typed text: trimmed of white space and line breaks at both
/// ends, inner line breaks kept; none when nothing is left.
std::optional<std::string> instruction(std::string_view typed);

/// Closes the popover, then opens the request through the coordinator's window hook when it has one.
void openInMainWindow(FieldAssistCoordinator& coordinator, const WindowRequest& request);

}  // namespace FieldAssistPopover

/// The QML view's window on the coordinator for one face, stamped with the time the overlay made it.
class FieldAssistPopoverView final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString mode READ mode CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString fillText READ fillText NOTIFY changed)
    Q_PROPERTY(bool hasFill READ hasFill NOTIFY changed)
    Q_PROPERTY(QString rationale READ rationale NOTIFY changed)
    Q_PROPERTY(QVariantList citations READ citations NOTIFY changed)
    Q_PROPERTY(QString searchedFor READ searchedFor NOTIFY changed)
    Q_PROPERTY(QString modelID READ modelID NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool opensSettings READ opensSettings NOTIFY changed)
public:
    FieldAssistPopoverView(std::shared_ptr<FieldAssistCoordinator> coordinator, FieldAssistPopoverMode mode, Date now,
                           QObject* parent = nullptr);

    /// "options", "why", "instruction", "preview", "noMemory" or "notice".
    QString mode() const;
    const FieldAssistPopoverMode& popoverMode() const { return mode_; }
    Date now() const { return now_; }
    QString title() const;
    QString subtitle() const;
    QVariantList rows() const;
    QString fillText() const;
    bool hasFill() const;
    QString rationale() const;
    QVariantList citations() const;
    QString searchedFor() const;
    QString modelID() const;
    /// The no-memory sentence, or the notice's message.
    QString message() const;
    QString hint() const;
    bool opensSettings() const;

    Q_INVOKABLE void performRow(int action);
    /// Opens the evidence of the citation at `position` (0 for the first).
    Q_INVOKABLE void openCitation(int position);
    Q_INVOKABLE void closePopover();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void askAgent();
    Q_INVOKABLE void copyLastFill();
    Q_INVOKABLE void addInstruction();
    Q_INVOKABLE void openSettings();
    /// Whether Fill may send the typed text.
    Q_INVOKABLE bool canSubmit(const QString& typed) const;
    /// Sends the trimmed instruction; nothing for a blank text.
    Q_INVOKABLE void submitInstruction(const QString& typed);

Q_SIGNALS:
    void changed();

private:
    const FieldAssistState& state() const { return *coordinator_->state(); }

    std::shared_ptr<FieldAssistCoordinator> coordinator_;
    FieldAssistPopoverMode mode_;
    Date now_;
    Observation observation_;
};

}  // namespace daxel::ui
