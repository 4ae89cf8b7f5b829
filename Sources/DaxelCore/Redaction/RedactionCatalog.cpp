#include "DaxelCore/Redaction/RedactionCatalog.hpp"

#include "DaxelCore/Redaction/RedactionValidators.hpp"
#include "DaxelCore/Redaction/SensitiveAddressParameters.hpp"

#include <algorithm>
#include <memory>
#include <optional>

namespace daxel::RedactionCatalog {

namespace {

/// One rule as written in the catalogue.
struct RuleDefinition {
    const char* kind;
    std::string pattern;
    std::vector<std::int64_t> groups;
    RedactionValidator validate = nullptr;
};

// The armour line of a private-key block: key type, the two words naming a private key and the
// word PGP adds for a block.
#define DAXEL_KEY_ARMOUR(keyword) "-----" keyword " [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----"

const std::vector<RuleDefinition>& ruleDefinitions() {
    static const std::vector<RuleDefinition> all = {
        // 1-2: private keys, a whole block before a begin line whose block is cut off.
        {"private_key", DAXEL_KEY_ARMOUR("BEGIN") R"re([\s\S]*?)re" DAXEL_KEY_ARMOUR("END"), {}},
        {"private_key",
         DAXEL_KEY_ARMOUR("BEGIN") R"re((?:[ \t]*\r?\n(?:[A-Za-z0-9\-]+:[^\n]*|[A-Za-z0-9+/=]{8,}|[ \t]*))*)re", {}},
        // 3-23: vendor API keys and tokens. Anthropic runs before OpenAI, whose prefix it shares.
        {"api_key", R"re(\bsk-ant-[A-Za-z0-9_\-]{20,})re", {}},
        {"api_key", R"re(\bsk-(?:proj-|svcacct-|admin-)?[A-Za-z0-9_\-]{20,})re", {}},
        {"api_key", R"re(\b(?:ghp|gho|ghu|ghs|ghr)_[A-Za-z0-9]{30,}\b)re", {}},
        {"api_key", R"re(\bgithub_pat_[A-Za-z0-9_]{40,}\b)re", {}},
        {"api_key", R"re(\bglpat-[A-Za-z0-9_\-]{20,})re", {}},
        {"api_key", R"re(\bxox[abeoprs]-[A-Za-z0-9\-]{10,})re", {}},
        {"api_key", R"re(\bAIza[0-9A-Za-z_\-]{35}\b)re", {}},
        {"api_key", R"re(\bya29\.[0-9A-Za-z_\-]{20,})re", {}},
        {"api_key", R"re(\b(?:sk|pk|rk)_(?:live|test)_[0-9A-Za-z]{16,}\b)re", {}},
        {"api_key", R"re(\bwhsec_[A-Za-z0-9]{24,}\b)re", {}},
        {"api_key", R"re(\bhf_[A-Za-z0-9]{30,}\b)re", {}},
        {"api_key", R"re(\bnpm_[A-Za-z0-9]{36}\b)re", {}},
        {"api_key", R"re(\bSG\.[A-Za-z0-9_\-]{16,}\.[A-Za-z0-9_\-]{16,})re", {}},
        {"api_key", R"re(\b(?:gsk|xai|pplx)[_\-][A-Za-z0-9]{32,}\b)re", {}},
        {"api_key", R"re(\bshp(?:at|ca|pa|ss)_[a-fA-F0-9]{32}\b)re", {}},
        {"api_key", R"re(\bdo[por]_v1_[a-f0-9]{64}\b)re", {}},
        {"api_key", R"re(\bSK[0-9a-fA-F]{32}\b)re", {}},
        {"api_key", R"re(\bGOCSPX-[A-Za-z0-9_\-]{20,})re", {}},
        {"api_key", R"re(\bkey-[0-9a-f]{32}\b)re", {}},
        {"api_key", R"re(\b\d{8,10}:AA[A-Za-z0-9_\-]{30,40})re", {}},
        {"api_key", R"re(\b[MNO][A-Za-z0-9_\-]{23,25}\.[A-Za-z0-9_\-]{6}\.[A-Za-z0-9_\-]{27,38})re", {}},
        // 24-25: cloud access key identifiers, then secret keys near "aws" or such a marker.
        {"aws_access_key", R"re(\b(?:AKIA|ASIA|ABIA|ACCA)[0-9A-Z]{16}\b)re", {}},
        {"aws_secret_key",
         R"re((?is)(?<![A-Za-z0-9/+])[A-Za-z0-9/+]{40}(?![A-Za-z0-9/+=])(?:(?<=(?:\baws|\[REDACTED:aws_access_key\]).{40,400})|(?=.{0,360}(?:\baws|\[REDACTED:aws_access_key\]))))re",
         {}, RedactionValidators::isMixedCaseToken},
        // 26-33: webhook addresses, connection strings, tokens, headers and address credentials.
        {"webhook_url", R"re(https://hooks\.slack\.com/services/[A-Za-z0-9/_\-]+)re", {}},
        {"connection_string",
         R"re((?i)\b(?:AccountKey|SharedAccessKey|SharedAccessSignature)=((?!\[?REDACTED\b)[A-Za-z0-9+/=%]{16,}))re", {1}},
        {"jwt", R"re(\beyJ[A-Za-z0-9_\-]{8,}\.eyJ[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]{8,})re", {}},
        {"bearer_token", R"re((?i)\bbearer\s+((?!\[?REDACTED\b)[A-Za-z0-9_\-\.=~+/]{16,}))re", {1}},
        {"basic_auth", R"re((?i)\bauthorization\s*:\s*basic\s+((?!\[?REDACTED\b)[A-Za-z0-9+/]{8,}={0,2}))re", {1}},
        // The value may hold spaces, so its guard also looks past leading ones: otherwise the
        // match could give up the space after the colon and take " [REDACTED:cookie]" again.
        {"cookie", R"re((?i)\b(?:set-)?cookie\s*:\s*((?!\s*\[?REDACTED\b)[^\n'"]{8,}))re", {1}},
        {"url_credentials", R"re((?i)\b[a-z][a-z0-9+\-.]*://[^\s/:@]+:((?!\[?REDACTED\b)[^\s/@]+)@)re", {1}},
        {"basic_auth",
         R"re((?i)\bcurl\b[^\n]*?\s(?:-u|--user)[ \t=]*["']?[^\s:"']+:((?!\[?REDACTED\b)[^\s"']+))re", {1}},
        // 34: sensitive address parameters anywhere in the text.
        {"url_secret", urlParameter(), {1}},
        // 35-40: generic keyword rules; their guards skip what earlier rules replaced.
        {"env_secret",
         R"re((?m)^[ \t]*(?:export[ \t]+)?(?=[A-Z])[A-Z0-9_]*(?:KEY|SECRET|TOKEN|PASSWORD|PASSWD|PASS|PWD|CREDENTIALS?|AUTH|DSN|SALT|SIGNATURE|PRIVATE)[A-Z0-9_]*[ \t]*=[ \t]*(?:"((?!\[?REDACTED\b)[^"\n]+)"|'((?!\[?REDACTED\b)[^'\n]+)'|((?!\[?REDACTED\b)[^\s#"']+)))re",
         {1, 2, 3}},
        {"password",
         R"re((?i)(?<![A-Za-z0-9])(?:[A-Za-z0-9]+[_\-.])*(?:password|passwd|pwd|passphrase|passcode)(?:[_\-.][A-Za-z0-9]+)*["']?\s*[:=]\s*(?:"((?!\[?REDACTED\b)[^"\n]{3,})"|'((?!\[?REDACTED\b)[^'\n]{3,})'|((?!\[?REDACTED\b)[^\s"',;]{3,})))re",
         {1, 2, 3}},
        {"secret",
         R"re((?i)(?<![A-Za-z0-9])(?:[A-Za-z0-9]+[_\-.])*(?:secret|token|api[_\-. ]?key|apikey|access[_\-. ]?key|access[_\-. ]?token|private[_\-. ]?key|client[_\-. ]?secret|auth[_\-. ]?token|session[_\-. ]?id|credentials?)(?:[_\-.][A-Za-z0-9]+)*["']?\s*[:=]\s*(?:"((?!\[?REDACTED\b)[^"\n]{3,})"|'((?!\[?REDACTED\b)[^'\n]{3,})'|((?!\[?REDACTED\b)[^\s"',;]{3,})))re",
         {1, 2, 3}},
        {"password",
         R"re((?i)\b(?:password|passcode|passphrase|pw)\s+(?:is|was)\s*:?\s*(?!(?:required|incorrect|wrong|invalid|too|not|missing|expired|correct|the|a|an|empty|weak|strong|case|being|now|still|set|changed|reset|updated|saved|stored|protected|different|same|longer|shorter)\b)["']?((?!\[?REDACTED\b)[^\s"',;]{4,}))re",
         {1}},
        {"password", R"re((?i)\b(?:pin|pin code)(?:\s+(?:is|was)\s*:?|\s*[:=#])\s*(\d{4,8})\b)re", {1}},
        {"secret",
         R"re((?im)^[ \t]*(?:[A-Za-z0-9]+[ \t]+){0,2}(?:password|passphrase|passcode|secret(?:[ \t]+(?:access[ \t]+)?key)?|client[ \t]+secret|api[ \t]+(?:key|token|secret)|access[ \t]+(?:key|token)|auth[ \t]+token|token|private[ \t]+key|recovery[ \t]+codes?|backup[ \t]+codes?)[ \t]*:?[ \t]*\r?\n[ \t]*((?!\[?REDACTED\b)[^\s]{4,})[ \t]*$)re",
         {1}},
        // 41-50: personal numbers.
        {"ssn",
         R"re((?i)\b(?:ssn|social\s+security(?:\s+(?:number|no\.?|#))?)\s*[:#]?\s*(\d{3}[ \-]?\d{2}[ \-]?\d{4})\b)re",
         {1}, RedactionValidators::isPlausibleSSN},
        {"ssn", R"re((?<!\d[ \-])(?<!\d)\d{3}-\d{2}-\d{4}(?![ \-]?\d))re", {}, RedactionValidators::isPlausibleSSN},
        {"card_number", R"re(\b(?:\d[ \-.]?){12,18}\d\b)re", {}, RedactionValidators::passesLuhn},
        {"card_security_code", R"re((?i)\b(?:cvv2?|cvc2?|card\s+security\s+code)\s*[:#]?\s*(\d{3,4})\b)re", {1}},
        {"bank_account", R"re(\b[A-Z]{2}\d{2}(?:[ ]?[A-Z0-9]{4}){2,7}(?:[ ]?[A-Z0-9]{1,3})?\b)re", {},
         RedactionValidators::isValidIBAN},
        {"national_id", R"re((?i)\b(?:aadhaar|aadhar|uidai|uid)\b[^\d\n]{0,20}(\d{12})\b)re", {1},
         RedactionValidators::passesVerhoeff},
        {"national_id", R"re((?<!\d[ \-])(?<!\d)[2-9]\d{3}[ \-]\d{4}[ \-]\d{4}(?![ \-]?\d))re", {},
         RedactionValidators::passesVerhoeff},
        {"one_time_code",
         R"re((?i)\b(?:code|otp|verification code|security code|2fa|one[\- ]time (?:password|code))\s*(?:is|:)?\s*(\d{6,8})\b)re",
         {1}},
        {"one_time_code",
         R"re((?i)\b(?:[A-Z]-)?(\d{4,8})\s+is\s+your\b(?:[ \t]+[\w\-]+){0,4}?[ \t]+(?:code|otp|pin|passcode|password)\b)re",
         {1}},
        {"one_time_code",
         R"re((?i)\b(?:use|enter)\s+(?:[A-Z]-)?(\d{4,8})\s+(?:to|as|for)\s+(?:verify|confirm|sign\s*in|log\s*in|authenticate|your\b(?:[ \t]+[\w\-]+){0,3}?[ \t]+(?:code|otp|pin)))re",
         {1}},
    };
    return all;
}

#undef DAXEL_KEY_ARMOUR

/// The compiled catalogue, or why it could not be compiled.
struct Compiled {
    std::vector<RedactionRule> rules;
    std::optional<RegexError> failure;
};

const Compiled& compiled() {
    static const Compiled result = [] {
        Compiled out;
        try {
            for (const RuleDefinition& definition : ruleDefinitions()) {
                out.rules.push_back({definition.kind, Regex(definition.pattern, RegexFlags::none, matchLimits), definition.groups, definition.validate});
            }
        } catch (const RegexError& error) {
            out.rules.clear();
            out.failure = error;
        }
        return out;
    }();
    return result;
}

}  // namespace

const std::string& urlParameter() {
    static const std::string pattern = [] {
        std::vector<std::string> names(URLSanitizer::sensitiveQueryNames().begin(), URLSanitizer::sensitiveQueryNames().end());
        std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        std::string out = "(?i)[?&#;](?:";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) out.push_back('|');
            out += Regex::escapedPattern(names[i]);
        }
        out += R"re()=((?!\[?REDACTED\b)[^&\s#"'<>]{4,}))re";
        return out;
    }();
    return pattern;
}

const std::vector<RedactionRule>& rules() {
    const Compiled& c = compiled();
    if (c.failure) throw *c.failure;
    return c.rules;
}

}  // namespace daxel::RedactionCatalog
