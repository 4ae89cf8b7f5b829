#include "DaxelUI/Views/Daxel/DictationPillAdapter.hpp"

#include "DaxelUI/AppKit/PlatformWordingAdapter.hpp"
#include "DaxelUI/Views/Daxel/AlertPillText.hpp"

namespace daxel::ui {

DictationPillAdapter::DictationPillAdapter(const DaxelViewModel& model, QObject* parent)
    : QObject(parent), model_(model), watch_(model.dictation().observe([this](const DictationStatus&) {
          Q_EMIT changed();
      })) {}

QString DictationPillAdapter::phase() const {
    return std::visit(
        [](const auto& c) -> QString {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, DictationPhase::Idle>) return "idle";
            if constexpr (std::is_same_v<C, DictationPhase::Preparing>) return "preparing";
            if constexpr (std::is_same_v<C, DictationPhase::Listening>) return "listening";
            if constexpr (std::is_same_v<C, DictationPhase::Transcribing>) return "transcribing";
            if constexpr (std::is_same_v<C, DictationPhase::Inserted>) return "inserted";
            if constexpr (std::is_same_v<C, DictationPhase::Failed>) return "failed";
        },
        model_.dictation()->phase.value);
}

QString DictationPillAdapter::failure() const {
    if (const auto* failed = std::get_if<DictationPhase::Failed>(&model_.dictation()->phase.value))
        return displayQString(failed->message);
    return {};
}

QVariantList DictationPillAdapter::barHeights() const {
    QVariantList list;
    for (double h : AlertPillText::barHeights(model_.dictation()->level)) list.push_back(h);
    return list;
}

QString DictationPillAdapter::liveText() const {
    const auto text = AlertPillText::liveText(model_.dictation()->partial);
    return text ? QString::fromStdString(*text) : QString();
}

bool DictationPillAdapter::hasLiveText() const { return !model_.dictation()->partial.empty(); }

}  // namespace daxel::ui
