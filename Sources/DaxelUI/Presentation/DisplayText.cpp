#include "DaxelUI/Presentation/DisplayText.hpp"

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelPlatform/HotKeys/KeyTable.hpp"
#include "DaxelUI/Input/ShortcutFormatter.hpp"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>

namespace daxel::ui::DisplayText {

namespace {

icu::Locale localeFor(std::string_view id) {
    return id.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(id).c_str());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

/// The number in the locale's form with exactly `digits` fraction digits, halves rounded up.
std::string number(double value, int digits, const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto formatted = icu::number::NumberFormatter::withLocale(locale)
                         .precision(icu::number::Precision::fixedFraction(digits))
                         .roundingMode(UNUM_ROUND_HALFUP)
                         .formatDouble(value, status);
    if (U_FAILURE(status)) return std::to_string(value);
    auto text = formatted.toString(status);
    return U_SUCCESS(status) ? utf8(text) : std::to_string(value);
}

// The V key with command (Ctrl on Linux).
constexpr KeyboardShortcut pasteChord{9, CarbonModifier::command};

}  // namespace

std::string errorMessage(const std::exception& error) {
    if (dynamic_cast<const DaxelError*>(&error)) return localizedDescription(error);
    if (dynamic_cast<const CancellationError*>(&error)) return "Cancelled.";
    return localizedDescription(error);
}

std::string errorMessage(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorMessage(e);
    } catch (...) {
    }
    return localizedDescription(error);
}

namespace {

// The largest whole unit of a distance and the whole number of it, signed.
struct RelativeAmount {
    double amount;
    URelativeDateTimeUnit unit;
};

RelativeAmount relativeAmount(Date date, Date now) {
    const double seconds = date.secondsSince(now);
    const double distance = std::fabs(seconds);
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Unit units[] = {
        {365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH}, {7 * 86400.0, UDAT_REL_UNIT_WEEK},
        {86400.0, UDAT_REL_UNIT_DAY},        {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE},
    };
    Unit chosen{1.0, UDAT_REL_UNIT_SECOND};
    for (const auto& u : units)
        if (distance >= u.seconds) {
            chosen = u;
            break;
        }
    return RelativeAmount{std::trunc(seconds / chosen.seconds), chosen.unit};
}

// Short numeric ("5 min. ago") or long with the locale's named forms ("yesterday").
std::string formatRelative(Date date, Date now, std::string_view locale, bool named) {
    const auto [amount, unit] = relativeAmount(date, now);
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(localeFor(locale), nullptr, named ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return std::to_string(static_cast<int64_t>(amount));
    icu::UnicodeString out;
    // Zero is "in 0 sec." in the numeric style, which keeps the sign of the distance.
    if (named) formatter.format(amount == 0 ? 0.0 : amount, unit, out, status);
    else formatter.formatNumeric(amount == 0 ? 0.0 : amount, unit, out, status);
    return U_SUCCESS(status) ? utf8(out) : std::to_string(static_cast<int64_t>(amount));
}

}  // namespace

std::string relative(Date date, Date now, std::string_view locale) { return formatRelative(date, now, locale, false); }

std::string age(Date date, Date now, std::string_view locale) {
    if (date.secondsSince(now) > -1) {
        UErrorCode status = U_ZERO_ERROR;
        icu::RelativeDateTimeFormatter formatter(localeFor(locale), nullptr, UDAT_STYLE_SHORT,
                                                 UDISPCTX_CAPITALIZATION_NONE, status);
        icu::UnicodeString out;
        if (U_SUCCESS(status)) formatter.format(UDAT_DIRECTION_PLAIN, UDAT_ABSOLUTE_NOW, out, status);
        return U_SUCCESS(status) ? utf8(out) : "now";
    }
    return formatRelative(date, now, locale, false);
}

std::string relativeNamed(Date date, Date now, std::string_view locale) {
    return formatRelative(date, now, locale, true);
}

std::string byteCount(int64_t bytes, std::string_view locale) {
    const auto loc = localeFor(locale);
    if (bytes == 0) return "Zero KB";
    const double magnitude = std::fabs(static_cast<double>(bytes));
    if (magnitude < 1000) return std::to_string(bytes) + (magnitude == 1 ? " byte" : " bytes");
    struct Unit {
        const char* name;
        int digits;
    };
    static constexpr Unit units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}};
    double value = static_cast<double>(bytes) / 1000;
    std::size_t i = 0;
    for (; i + 1 < std::size(units); ++i) {
        const double scale = std::pow(10.0, units[i].digits);
        if (std::round(std::fabs(value) * scale) / scale < 1000) break;
        value /= 1000;
    }
    return number(value, units[i].digits, loc) + " " + units[i].name;
}

namespace {

/// The date through an ICU format of the locale, in the zone given or the user's.
std::string formatted(icu::DateFormat* format, Date date, std::string_view timeZone) {
    std::unique_ptr<icu::DateFormat> owned(format);
    if (!owned) return {};
    if (!timeZone.empty())
        owned->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(std::string(timeZone))));
    icu::UnicodeString out;
    owned->format(date.unixSeconds() * 1000.0, out);
    return utf8(out);
}

}  // namespace

std::string timestamp(Date date, std::string_view locale, std::string_view timeZone) {
    return formatted(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, localeFor(locale)),
        date, timeZone);
}

std::string date(Date date, std::string_view locale, std::string_view timeZone) {
    return formatted(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, localeFor(locale)), date, timeZone);
}

std::string time(Date date, std::string_view locale, std::string_view timeZone) {
    return formatted(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, localeFor(locale)), date, timeZone);
}

std::string abbreviatedMonthDay(Date date, bool withYear, std::string_view locale, std::string_view timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    auto* format = icu::DateFormat::createInstanceForSkeleton(withYear ? "yMMMd" : "MMMd", localeFor(locale), status);
    if (U_FAILURE(status)) {
        delete format;
        return {};
    }
    return formatted(format, date, timeZone);
}

std::string patterned(Date date, std::string_view pattern, std::string_view locale, std::string_view timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(std::string(pattern)),
                                                          localeFor(locale), status);
    if (U_FAILURE(status)) return {};
    return formatted(format.release(), date, timeZone);
}

std::string integer(int64_t value, std::string_view locale) {
    // Screens format many counts at once: each thread keeps one formatter per locale.
    thread_local std::map<std::string, icu::number::LocalizedNumberFormatter, std::less<>> formatters;
    const icu::Locale resolved = localeFor(locale);
    auto found = formatters.find(std::string_view(resolved.getName()));
    if (found == formatters.end())
        found = formatters.emplace(resolved.getName(), icu::number::NumberFormatter::withLocale(resolved)).first;
    UErrorCode status = U_ZERO_ERROR;
    auto text = found->second.formatInt(value, status).toString(status);
    return U_SUCCESS(status) ? utf8(text) : std::to_string(value);
}

std::string purpose(LLMPurpose purpose) {
    switch (purpose) {
        case LLMPurpose::extraction: return "Extraction";
        case LLMPurpose::summarization: return "Summary";
        case LLMPurpose::recall: return "Recall";
        case LLMPurpose::writing: return "Writing";
        case LLMPurpose::styleLearning: return "Style learning";
        case LLMPurpose::agentChat: return "Agent chat";
        case LLMPurpose::fieldAssist: return "Rader Ivadev";
        case LLMPurpose::reminders: return "Reminders";
        case LLMPurpose::aboutYou: return "About you";
    }
    return {};
}

Degradation recallDegradation(const std::optional<RecallDegradation>& degradation) {
    const std::string tail = "Showing the closest matching captures.";
    using D = RecallDegradation;
    if (!degradation || std::holds_alternative<D::NoProvider>(degradation->value))
        return {"No AI model is set up. " + tail, false, SettingsTab::models};
    return std::visit(
        [&](const auto& d) -> Degradation {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, D::ProviderRejected>) {
                if (d.status == 401 || d.status == 403)
                    return {d.provider + " rejected the API key" + ". " + tail, true, SettingsTab::models};
                return {d.provider + " rejected the request (" + std::to_string(d.status) + "): " + d.message + ". " + tail,
                        true, SettingsTab::models};
            } else if constexpr (std::is_same_v<T, D::RateLimited>) {
                return {d.provider + " is rate limiting requests; try again shortly. " + tail, true, std::nullopt};
            } else if constexpr (std::is_same_v<T, D::ProviderUnavailable>) {
                return {d.provider + " couldn't be reached. " + tail, true, std::nullopt};
            } else if constexpr (std::is_same_v<T, D::Other>) {
                return {"No answer: " + d.description + " " + tail, true, std::nullopt};
            } else if constexpr (std::is_same_v<T, D::CloudProcessingOff>) {
                return {"Cloud processing is off. " + tail, false, SettingsTab::privacy};
            } else if constexpr (std::is_same_v<T, D::SendDeclined>) {
                return {"You chose not to send this. " + tail, false, std::nullopt};
            } else if constexpr (std::is_same_v<T, D::UnusableModelOutput>) {
                return {"The model's reply couldn't be used. " + tail, true, std::nullopt};
            } else if constexpr (std::is_same_v<T, D::EvidenceExcluded>) {
                return {"These captures are from apps or sites you excluded, so they weren't sent to the model. " + tail,
                        false, SettingsTab::capture};
            } else {
                return {"No AI model is set up. " + tail, false, SettingsTab::models};
            }
        },
        degradation->value);
}

std::string insertion(const InsertionOutcome& outcome) {
    using O = InsertionOutcome;
    if (auto* p = std::get_if<O::PastedViaClipboard>(&outcome.value))
        return p->clipboardRestored ? "Pasted. Your clipboard was restored."
                                    : "Pasted. Your previous clipboard could not be restored.";
    if (std::holds_alternative<O::InsertedViaAccessibility>(outcome.value)) return "Inserted.";
    if (std::holds_alternative<O::PasteUnconfirmed>(outcome.value))
        return "Pasted, but Daxel couldn't confirm it arrived. Check the field before pasting again; the text is "
               "still on your clipboard.";
    return "This app doesn't accept direct insertion. The text is on your clipboard; press " +
           ShortcutFormatter::displayString(pasteChord) + ".";
}

std::optional<std::string> normalizedHost(std::string_view text) {
    std::string typed = Text::lowercased(Text::trimmingWhiteSpace(text));
    if (typed.empty()) return std::nullopt;
    if (typed.find("://") == std::string::npos) typed = "https://" + typed;
    const auto url = URLComponents::parse(typed);
    if (!url) return std::nullopt;
    auto host = url->host();
    if (!host || host->empty()) return std::nullopt;
    if (host->find('.') == std::string::npos && *host != "localhost") return std::nullopt;
    if (host->starts_with("www.")) host->erase(0, 4);
    return host;
}

bool isPlausibleBundleID(std::string_view text) {
    const auto trimmed = Text::trimmingSpacesAndTabs(text);
    std::size_t pieces = 0;
    std::size_t start = 0;
    for (;;) {
        const auto dot = trimmed.find('.', start);
        const auto piece = trimmed.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (piece.empty()) return false;
        ++pieces;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return pieces >= 2 && trimmed.find(' ') == std::string_view::npos;
}

std::string plainSnippet(std::string_view text) {
    std::string out(text);
    for (const std::string marker : {"\u00AB", "\u00BB"})
        for (auto at = out.find(marker); at != std::string::npos; at = out.find(marker, at)) out.erase(at, marker.size());
    return out;
}

std::string nodeKind(NodeKind kind) {
    if (kind == NodeKind::styleProfile) return "Style profile";
    std::string name(enumText(kind));
    if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

std::string layer(MemoryLayer layer) {
    switch (layer) {
        case MemoryLayer::evidence: return "Evidence";
        case MemoryLayer::extracted: return "Extracted";
        case MemoryLayer::inferred: return "Inferred";
    }
    return {};
}

std::string outcome(TransmissionOutcome outcome) {
    switch (outcome) {
        case TransmissionOutcome::pending: return "Sent, no reply recorded";
        case TransmissionOutcome::sent: return "Sent";
        case TransmissionOutcome::declinedByUser: return "Declined";
        case TransmissionOutcome::blockedByPolicy: return "Blocked";
        case TransmissionOutcome::failed: return "Failed";
    }
    return {};
}

std::string confidence(Confidence confidence) {
    return std::to_string(static_cast<int64_t>(std::round(confidence.rawValue() * 100))) + "%";
}

Health health(const ProviderHealth& health) {
    using H = ProviderHealth;
    if (auto* ok = std::get_if<H::Ok>(&health.value))
        return {"Connected to " + ok->modelID + " in " + std::to_string(static_cast<int64_t>(ok->latency * 1000)) + " ms",
                true};
    if (auto* u = std::get_if<H::Unauthorized>(&health.value)) return {"The key was rejected: " + u->message, false};
    if (auto* m = std::get_if<H::ModelUnavailable>(&health.value))
        return {m->modelID + " is not available to this key: " + m->message, false};
    if (auto* r = std::get_if<H::Unreachable>(&health.value)) return {"Could not reach the provider: " + r->message, false};
    if (std::holds_alternative<H::MissingKey>(health.value)) return {"No API key saved for this provider.", false};
    return {"Cloud processing is off, so no request was sent.", false};
}

}  // namespace daxel::ui::DisplayText
