#pragma once
// The plain logic of the Models pane and its provider editor: a provider row's subtitle, the
// cloud warning's text, and the editor's draft with the Endpoint and key texts it keeps until
// "Save Changes" or "Test Connection". No Qt, no services: the pane's adapter drives it.

#include "DaxelCore/Models/Settings/AISettings.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace daxel::ui {

namespace ProviderRowText {
/// The host of the address (the whole address when it has none), " · ", then "Local", "Key in
/// Keychain" or "No key".
std::string subtitle(const ProviderConfiguration& provider,
                     const std::map<TypedID<ProviderConfiguration>, bool>& keyStatus);
/// What the pane says while cloud processing keeps the active provider from being used.
std::string cloudWarning(const AISettings& ai);
}  // namespace ProviderRowText

/// One provider's edited copy while it stays selected.
class ProviderEditorState {
public:
    explicit ProviderEditorState(ProviderConfiguration stored);

    ProviderConfiguration draft;
    /// The secure key field's text.
    std::string keyEntry;
    /// The Endpoint field's text; applied only through `resolvedDraft`.
    std::string baseURLText;
    bool confirmRemove = false;

    /// The model identifiers each model row offers: the three Anthropic ones, else none.
    std::vector<std::string> suggestions() const;
    /// The draft with the Endpoint text applied when it is a usable address and the workspace id
    /// trimmed (blank as none); every other field as typed.
    ProviderConfiguration resolvedDraft() const;
    /// The resolved draft differs from the stored provider of the same id; false without one.
    bool hasChanges(const std::vector<ProviderConfiguration>& stored) const;
    /// Makes the resolved draft the draft and puts its address back in the Endpoint field;
    /// returns what to store.
    ProviderConfiguration save();
    /// Takes the key text and empties the field.
    std::string takeKey();
    /// "Strongest writing": an empty text stores none, anything else as typed.
    void setHardWritingModel(const std::string& text);
};

}  // namespace daxel::ui
