#pragma once
// The review panel on screen: a floating window "Send to <provider>?" of 560 by 480 showing the
// provider, model, purpose, size, number of captures and the exact text to be sent, with
// "Don't Send" (Escape) and "Send" (no key: Return never sends). GUI thread only.

#include "DaxelUI/AppKit/OutboundPreviewWindowPresenter.hpp"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace daxel::ui {

class QtReviewPanelHost final : public ReviewPanelHost {
public:
    /// The content of a panel, without its window: the rows as "label: value" and the text.
    struct Rows {
        std::string provider, model, purpose, size, captures;
    };
    static Rows rows(const OutboundPreview& preview);
    /// A panel for the request; tests drive it directly.
    static std::unique_ptr<QWidget> makePanel(const OutboundPreview& preview, std::function<void(bool)> decide,
                                              std::function<void()> closed);

    ~QtReviewPanelHost() override;
    void show(const OutboundPreview& preview, std::function<void(bool)> decide, std::function<void()> closed) override;
    void close() override;
    void rememberFocus() override;
    void restoreFocus() override;

    QWidget* panel() const { return panel_.get(); }

private:
    std::unique_ptr<QWidget> panel_;
    QPointer<QWindow> focusBefore_;
};

}  // namespace daxel::ui
