#pragma once
// Brings an Anthropic key from the process environment (ANTHROPIC_API_KEY) into the secret store
// and, when it did, makes an Anthropic provider the active one. It lets local-provider mode
// start with a key from the environment instead of one typed in the settings; a key stored
// earlier always wins.

#include <functional>
#include <string>
#include <string_view>

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Protocols/SecretStore.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Support/DaxelPaths.hpp"

namespace daxel::DeveloperKeyImport {

enum class Outcome { alreadyPresent, imported, notAvailable };

/// Stores the trimmed environment key under "anthropic-api-key" unless a key that is not blank
/// is stored there already. Throws the store's failure to read or write.
Outcome importAnthropicKeyIfNeeded(SecretStore& store, const Environment& environment);

/// Enables the first Anthropic configuration that uses "anthropic-api-key" (appending the
/// default one under a new identifier when there is none), gives it ANTHROPIC_WORKSPACE_ID when
/// it has no workspace yet, makes it active and turns cloud processing on. Never fails.
void activateAnthropic(AppSettings& settings, const Environment& environment);

/// The environment variable that selects local-provider mode, and its value for on.
inline constexpr std::string_view localProviderEnvironmentVariable = "CORVAN_DAXEL_LOCAL_PROVIDER";

enum class LogLevel { info, error };
using Log = std::function<void(LogLevel, const std::string&)>;

/// The start-up step: in local-provider mode only, imports the key and, when it was imported,
/// activates it through the settings store. Logs the import once the settings are saved, and
/// any failure; never fails.
void runAtStartUp(SecretStore& store, SettingsStore& settings, const Environment& environment, const Log& log);

}  // namespace daxel::DeveloperKeyImport
