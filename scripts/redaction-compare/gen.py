#!/usr/bin/env python3
"""Generates the sets of texts the redactor of two builds is compared over (see README.md).

    gen.py <out dir> [--seed N] [--scale F] [--only set,set] [--labels PasswordLabels.cpp]

Each set is <out dir>/<name>.tsv, one text a line, escaped as the driver reads it, then tab
apart: the text's shape (which template made it, for grouping), what the text is ("secret": it
holds the values after it, each of which must not be visible in the output; "keep": it must come
back as it is; "any": no claim), and the made-up secret values it holds.

The label words of every language are read from the redactor's own table (PasswordLabels.cpp of
this tree). Every other word, sentence and value here (hints, joining words beyond the table,
qualifiers, key spellings, compound nouns, the made-up secrets, the mail and chat lines) was
written for this tool by its developer from their own knowledge of the languages; none comes
from another tool's rules or test data. The same seed gives the same sets.
"""

import argparse
import os
import random
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_LABELS = os.path.join(HERE, "..", "..", "Sources", "DaxelCore", "Redaction", "PasswordLabels.cpp")


# ---------------------------------------------------------------------------------------------
# Escaping, as the driver reads a line.

def escape(text):
    out = []
    for ch in text:
        o = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "\t":
            out.append("\\t")
        elif o < 0x20 or o == 0x7F:
            out.append("\\x%02x" % o)
        elif 0xD800 <= o <= 0xDFFF:
            out.append("\\u%04x" % o)
        elif (0x80 <= o <= 0x9F) or o in (0xAD, 0xFEFF) or 0x200B <= o <= 0x200F or 0x2028 <= o <= 0x202E or 0x2060 <= o <= 0x206F:
            out.append("\\u%04x" % o)
        else:
            out.append(ch)
    return "".join(out)


# ---------------------------------------------------------------------------------------------
# The label table of the redactor, read from its source.

def read_label_table(path):
    with open(path, encoding="utf-8") as f:
        src = f.read()
    src = src[src.index("table = {") + len("table = "):]
    pos = 0
    token = re.compile(r'\s+|//[^\n]*|"((?:[^"\\]|\\.)*)"|[{},]|false|true')

    def parse():
        nonlocal pos
        items = []
        assert src[pos] == "{"
        pos += 1
        while True:
            m = token.match(src, pos)
            if not m:
                raise ValueError("cannot read the label table at %r" % src[pos:pos + 40])
            t = m.group(0)
            if t == "{":
                items.append(parse())
                continue
            pos = m.end()
            if t == "}":
                return items
            if m.group(1) is not None:
                items.append(m.group(1).encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
                             if "\\" in m.group(1) else m.group(1))
            elif t in ("false", "true"):
                items.append(t == "true")

    rows = parse()
    langs = []
    for row in rows:
        code, labels, pins, copulas, particles, ordinary = row[:6]
        apart = row[6] if len(row) > 6 else True
        langs.append(dict(code=code, labels=labels, pins=pins, copulas=copulas, particles=particles,
                          ordinary=ordinary, apart=apart))
    return langs


# ---------------------------------------------------------------------------------------------
# Word lists written for this tool.

# Made-up secret values; none is anyone's.
SECRETS = ["Hunter2024x", "Sommer2024", "sonnenblumen", "dsky", "лето2026", "żółw2023", "S3cr3t!", "Kx9#mP2q",
           "girasol", "Tr0ub4dor&3", "P@ssw0rd99", "Mz7$vQ1!", "zaq1@WSX", "Qwerty!234", "8Fj2-kL9q", "Ärger2023!",
           "ñandú77", "黄鹤楼2024", "さくら2025", "Bl4ckb1rd", "winter_sun_42", "maple.leaf.77", "x7Gq2LpW", "Ros3nGart3n",
           "mot2passe", "Jupiter#9", "Kaffee&Kuchen1", "aB3$dE6^", "lighthouse", "c0rnflakes", "Tango-Mike-88", "3xtra$ecure",
           "Fußball2022", "q9w8e7r6", "Niebla_07", "passw0rd!", "Zugspitze2962", "K1w1Fru1t", "открой2025", "Łódź#44"]
PINS = ["4821", "739216", "90417", "5532", "16084973", "2468", "8802"]
# Values a key of code or settings holds.
TOKEN_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"

SIGNS = [":", ": ", " : ", "=", " = ", "：", " - ", " – ", "–", ":=", " := ", "=>", " => ", ":  ", ":\t", "\u00a0:\u00a0", " — ",
         "=\u00a0", "::", " -> "]
QUOTES = [("", ""), ("", ""), ("", ""), ('"', '"'), ("'", "'"), ("`", "`"), ("「", "」"), ("“", "”"), ("«", "»"), ("« ", " »"),
          ("„", "“"), ("‘", "’"), ("『", "』"), ("‹", "›"), ("(", ")"), ("[", "]"), ("<", ">"), ("**", "**")]
QUALIFIERS = ["(wifi)", "[router]", "for the wifi", "(WLAN)", "(admin)", "[work laptop]", "of the router", "für das WLAN",
              "du wifi", "(Gast)", "(guest)", "[NAS]", "del wifi", "(neu)", "(new)", "for the safe", "(vault)", "{db}", "(2)",
              "(alt)", "for John", "des Routers", "(Büro)", "(домашний)", "(wifi 5GHz)", "（wifi）", "[ wifi ]", "(home wifi)",
              "for wifi", "(5 GHz)", "nueva", "nouveau", "temporary", "initial", "neu", "pour le wifi", "per il wifi", "do wifi",
              "voor de wifi", "(WPA2)", "[admin]", "for the guest network", "(temporär)"]
# What a label says of its password when its value is an ordinary one: "Password expires: 2027-01-15".
TIME_QUALIFIERS = ["expires", "expires on", "valid until", "changed", "last changed", "gültig bis", "läuft ab", "geändert am",
                   "expire le", "caduca", "vence em", "scade il", "verloopt op", "истекает"]
EXTRA_JOINERS = ["is", "was", "ist", "es", "è", "est", "は", "为", "是", "lautet", "=", "is now", "will be", "is still"]
# Words and marks that stand between a first label and a glued second one, or around a label.
GLUES = ["/", " / ", "|", " or ", " oder ", " ou ", "+", " & ", "-", " and ", ",", "/ ", "·"]
UNITS = ["1", "2", " 1", " #2", " no. 3", "¹", "²", " (1)", "_1", "-2", " v2", " 2FA", " new", " old"]
MARKS = [("", ""), ("", ""), ("*", "*"), ("**", "**"), ("_", "_"), ("> ", ""), ("- ", ""), ("• ", ""), ("# ", ""), ("  ", ""),
         ("\t", ""), ("", " *"), ("", "¹"), ("[", "]"), ("<b>", "</b>"), ("| ", " |")]

HINTS = ["see below", "see above", "n/a", "N/A", "none", "None", "minimum 8 characters", "8-64 characters",
         "at least 12 characters", "12 characters", "min. 10 Zeichen", "mindestens 8 Zeichen", "8 à 64 caractères",
         "2024-05-01", "01.02.2025", "12/12 tests", "3/5", "true", "false", "yes", "no", "Yes", "No", "attached", "enclosed",
         "in the attachment", "sent separately", "on request", "ask IT", "ask Anna", "unchanged", "-", "—", "?", "...",
         "TBD", "tbd", "same as before", "same as above", "as discussed", "on the sticker", "on the back of the router",
         "in the password manager", "in 1Password", "in KeePass", "expired", "required", "optional", "not set", "not needed",
         "30 days", "90 Tage", "5 min", "10 minutes", "3 attempts", "12.50", "12,50 €", "€12.50", "$5", "100%", "0", "1", "12",
         "2x", "v2", "OK", "ok", "done", "changed", "reset", "siehe unten", "anbei", "voir ci-dessous", "ci-joint",
         "véase abajo", "adjunta", "vedi sotto", "allegata", "zie hieronder", "bijgevoegd", "см. ниже", "見下", "下記参照",
         "另行发送", "別途送付", "wie besprochen", "per SMS", "by SMS", "via Signal", "on the card", "printed on the receipt",
         "case sensitive", "case-sensitive", "mínimo 8 caracteres", "mínimo de 8 caracteres", "ver abajo",
         "voir ci-dessous", "au moins 8 caractères", "almeno 8 caratteri", "minimaal 8 tekens", "не менее 8 символов",
         "8文字以上", "至少8位", "12 Zeichen, Groß- und Kleinbuchstaben", "letters and digits", "only digits",
         "4 digits", "6 Ziffern", "expires in 30 days", "valid until 2025-12-31", "changed on 2024-03-01", "last changed 3 days ago"]
COMPOUNDS = ["boarding pass", "bus pass", "day pass", "season pass", "ski pass", "backstage pass", "hall pass", "free pass",
             "mountain pass", "rail pass", "museum pass", "press pass", "guest pass", "visitor pass", "weekly pass",
             "Boarding Pass", "BOARDING PASS", "Day Pass", "Bus-Pass", "Tagespass", "Skipass", "Mountain Pass", "bypass",
             "compass", "overpass", "underpass", "Reisepass", "Impfpass", "passport", "passenger", "passage", "password reset",
             "password hint", "password policy", "password expiry", "Passwortrichtlinie", "passwordless", "passkey", "passkeys",
             "pass rate", "pass mark", "first pass", "second pass", "pass-through", "passthrough", "pass count"]
COMPOUND_VALUES = ["Gate 12", "Gate B22", "seat 14A", "12.50 EUR", "€ 4,90", "valid until 2025-03-01", "attached", "2",
                   "12/12 tests", "yes", "true", "none", "off", "on", "north", "3 days", "see app", "Zone 1-3", "scan at gate",
                   "printed", "in the wallet", "LH1234", "Zone 2", "Hunter2024x", "Sommer2024", "98%", "OK", "group 3", "1 of 2"]
CODE_LABELS = ["showPassword", "passwordLength", "hasPassword", "password_required", "enablePin", "passwordMinLength",
               "isPasswordSet", "rememberPassword", "password_visible", "passwordHint", "requirePassword", "pinEnabled",
               "allowPasswordReset", "password_expiry_days", "passwordStrength", "usePassphrase", "tokenExpiry",
               "token_ttl", "secretsEnabled", "apiKeyRequired", "useApiKey", "api_key_header", "secretCount",
               "max_password_length", "PASSWORD_MIN_LENGTH", "hidePin", "pin_length", "passwordPolicy", "showSecret",
               "secret_rotation_days", "tokenType", "token_type", "credentialsProvider", "access_token_lifetime"]
CODE_VALUES = ["true", "false", "True", "False", "TRUE", "null", "nil", "None", "undefined", "0", "1", "8", "12", "64", "30",
               "3600", "\"bearer\"", "'strong'", "\"Bearer\"", "yes", "no", "on", "off", "[]", "{}", "\"\"", "''", "[8, 64]",
               "\"X-Api-Key\"", "\"env\"", "default", "\"/etc/secret\"", "86400"]
PLACEHOLDERS = ["<x>", "<password>", "<your-password>", "<API_KEY>", "***", "****", "********", "xxx", "XXXXXXXX", "${PASSWORD}",
                "$API_KEY", "${env:TOKEN}", "{{ secret }}", "%PASSWORD%", "[REDACTED]", "[REDACTED:password]", "<secret>",
                "...", "…", "changeme", "CHANGE_ME", "your_api_key_here", "<token>", "REPLACE_ME", "?", "$(cat /run/secrets/db)"]

KEY_WORDS = ["api_key", "apiKey", "API_KEY", "api-key", "apikey", "ApiKey", "x-api-key", "X-Api-Key", "secret", "SECRET",
             "secret_key", "secretKey", "SECRET_KEY", "client_secret", "clientSecret", "client secret", "Client Secret",
             "access key", "access_key", "accessKey", "AWS_SECRET_ACCESS_KEY", "aws_secret_access_key", "access_token",
             "accessToken", "ACCESS_TOKEN", "auth_token", "authToken", "token", "Token", "TOKEN", "private_key", "privateKey",
             "private key", "session_id", "sessionId", "session id", "credentials", "credential", "password", "PASSWORD",
             "passwd", "pwd", "db_password", "DB_PASSWORD", "dbPassword", "mysql_password", "redis-password", "pass",
             "PASS", "smtp_pass", "SMTP_PASSWORD", "admin_password", "adminPassword", "passphrase", "GITHUB_TOKEN",
             "refresh_token", "bearer_token", "app_secret", "webhook_secret", "signing_secret", "encryption_key",
             "master_key", "kennwort", "wachtwoord", "clave", "senha", "contrasena", "contraseña", "mot de passe", "mot_de_passe",
             "Passwort", "my_api_key", "service.api.key", "spring.datasource.password", "db.password", "auth.token"]


def token_value(rng):
    kind = rng.randrange(8)
    if kind == 0:
        return "".join(rng.choice("0123456789abcdef") for _ in range(rng.choice([16, 32, 40, 64])))
    if kind == 1:
        return "".join(rng.choice(TOKEN_ALPHABET) for _ in range(rng.choice([20, 24, 32, 40])))
    if kind == 2:
        return "".join(rng.choice(TOKEN_ALPHABET + "+/") for _ in range(rng.choice([28, 40, 44]))) + rng.choice(["", "=", "=="])
    if kind == 3:
        return rng.choice(["tk_", "key-", "sec_", "app-", "dk."]) + "".join(rng.choice(TOKEN_ALPHABET) for _ in range(24))
    if kind == 4:
        return "-".join("".join(rng.choice("0123456789abcdef") for _ in range(n)) for n in (8, 4, 4, 4, 12))
    return rng.choice(SECRETS)


def secret_value(rng, lang=None):
    r = rng.random()
    if r < 0.75:
        return rng.choice(SECRETS)
    if r < 0.9:
        return token_value(rng)
    return rng.choice(SECRETS) + rng.choice(["!", "#", "_", "-", ".", "$"]) + str(rng.randrange(10, 99))


def cased(rng, word):
    r = rng.random()
    if r < 0.55:
        return word
    if r < 0.85:
        return word[:1].upper() + word[1:]
    if r < 0.95:
        return word.upper()
    return "".join(c.upper() if rng.random() < 0.5 else c for c in word)


def space(rng):
    return rng.choice([" ", " ", " ", " ", "  ", "\t", "\u00a0", "\u3000", "\u2009", ""])


# ---------------------------------------------------------------------------------------------
# The sets. Each generator yields (parts, shape, kind, secrets); parts are (text, role) with
# role "v" for a secret value (left alone by the hostile set's changes) and "" for the rest.

class Ctx:
    def __init__(self, langs, rng):
        self.langs = langs
        self.rng = rng
        self.apart = [l for l in langs if l["apart"]]
        self.joined = [l for l in langs if not l["apart"]]

    def lang(self):
        return self.rng.choice(self.langs) if self.rng.random() < 0.8 else self.langs[0]

    def label(self, lang, pin=False):
        words = lang["pins"] if pin and lang["pins"] else lang["labels"]
        return cased(self.rng, self.rng.choice(words))


def joining(ctx, lang):
    """A sign or joining word between a label and its value, and its shape name."""
    rng = ctx.rng
    r = rng.random()
    if not lang["apart"] and lang["particles"] and r < 0.35:
        return rng.choice(lang["particles"]) + rng.choice(["", "", " "]), "particle"
    if lang["copulas"] and r < 0.3:
        return " " + rng.choice(lang["copulas"]) + " ", "copula"
    if r < 0.37:
        return " " + rng.choice(EXTRA_JOINERS) + " ", "joiner"
    if r < 0.41:
        return rng.choice([" ", "  ", "\t"]), "bare"
    sign = rng.choice(SIGNS)
    return sign, "sign" + sign.strip()


def gen_chains(ctx):
    """Label, qualifier, sign or joining word, quotes and a made-up value."""
    rng = ctx.rng
    while True:
        lang = ctx.lang()
        pin = rng.random() < 0.15
        label = ctx.label(lang, pin)
        shape = [lang["code"]]
        parts = []
        if rng.random() < 0.2:
            parts.append((rng.choice(["My ", "Our ", "the ", "Dein ", "Mon ", "Il ", "Neues ", "new ", "Default ", "WLAN-", "wifi "]), ""))
            shape.append("pre")
        parts.append((label, ""))
        if rng.random() < 0.3:
            q = rng.choice(QUALIFIERS)
            parts.append((rng.choice([" ", "", " "]) + q, ""))
            shape.append("qual")
        join, jshape = joining(ctx, lang)
        parts.append((join, ""))
        shape.append(jshape)
        if rng.random() < 0.08:
            parts.append((space(rng), ""))
        qo, qc = rng.choice(QUOTES)
        if qo:
            shape.append("quote")
        value = rng.choice(PINS) if pin and rng.random() < 0.8 else secret_value(rng, lang)
        parts += [(qo, ""), (value, "v"), (qc, "")]
        r = rng.random()
        if r < 0.15:
            parts.append((rng.choice([".", ",", ";", "!", " .", ")", "。", "、"]), ""))
            shape.append("punct")
        elif r < 0.3:
            parts.append((rng.choice([" thanks", " - bitte ändern", " (case sensitive)", " and the user is anna", ", PIN 4821",
                                      " und PIN: 5532", "\nBye", " 😊", " bis morgen"]), ""))
            shape.append("tail")
        yield parts, "chain:" + "+".join(shape[1:]), "secret", [value] + ([p for p in PINS if p in parts[-1][0]] if shape[-1] == "tail" else [])


def gen_glued(ctx):
    """Second and third labels glued to the first, units and marks between them."""
    rng = ctx.rng
    while True:
        lang = ctx.lang()
        n = rng.choice([2, 2, 2, 3])
        mo, mc = rng.choice(MARKS)
        parts = [(mo, "")]
        shape = []
        for k in range(n):
            other = lang if rng.random() < 0.6 else ctx.lang()
            parts.append((ctx.label(other, rng.random() < 0.2), ""))
            if rng.random() < 0.25:
                parts.append((rng.choice(UNITS), ""))
                shape.append("unit")
            if k + 1 < n:
                g = rng.choice(GLUES)
                parts.append((g, ""))
                shape.append("glue" + g.strip())
        if rng.random() < 0.2:
            parts.append((" " + rng.choice(QUALIFIERS), ""))
            shape.append("qual")
        parts.append((mc, ""))
        join, jshape = joining(ctx, lang)
        parts.append((join, ""))
        shape.append(jshape)
        qo, qc = rng.choice(QUOTES)
        value = secret_value(rng, lang)
        parts += [(qo, ""), (value, "v"), (qc, "")]
        shape.insert(0, "n%d" % n)
        yield parts, "glued:" + "+".join(shape), "secret", [value]


def gen_lines(ctx):
    """Labels and values across line breaks, and several labelled lines in one text."""
    rng = ctx.rng
    breaks = ["\n", "\n", "\r\n", "\n\n", "\n  ", "\n\t", "\r", "\u2028", "\u0085", "\n> ", "\n- "]
    while True:
        r = rng.random()
        lang = ctx.lang()
        if r < 0.4:
            # Label and sign on one line, the value on the next.
            value = secret_value(rng, lang)
            br = rng.choice(breaks)
            sign = rng.choice([":", ":", "：", "=", " :", ""])
            parts = [(ctx.label(lang), ""), (sign, ""), (br, ""), (value, "v")]
            yield parts, "lines:next" + ("sign" if sign else "bare"), "secret", [value]
        elif r < 0.75:
            # A form: several labelled lines, some with values, some with hints.
            parts, secrets, shape = [], [], []
            for k in range(rng.randint(2, 5)):
                if k:
                    parts.append((rng.choice(breaks[:4]), ""))
                what = rng.random()
                if what < 0.35:
                    value = secret_value(rng, lang)
                    parts += [(ctx.label(ctx.lang() if rng.random() < 0.3 else lang), ""), (rng.choice([": ", ":", " = ", "：", ": \n"]), ""),
                              (value, "v")]
                    secrets.append(value)
                    shape.append("L")
                elif what < 0.5:
                    value = rng.choice(PINS)
                    parts += [(ctx.label(lang, True), ""), (rng.choice([": ", ":", " "]), ""), (value, "v")]
                    secrets.append(value)
                    shape.append("P")
                elif what < 0.7:
                    parts += [(ctx.label(lang), ""), (rng.choice([": ", ":"]), ""), (rng.choice(HINTS), "")]
                    shape.append("H")
                else:
                    parts += [(rng.choice(["User", "Benutzer", "Login", "E-Mail", "Name", "SSID", "Host", "Utilisateur", "用户名",
                                           "Usuario", "Port", "Server"]), ""),
                              (": ", ""), (rng.choice(["anna", "max.muster", "Home-5G", "192.168.0.1", "mail.example.org", "8080",
                                                      "jdoe@example.com", "FRITZ!Box 7590", "admin"]), "")]
                    shape.append("U")
            yield parts, "lines:form:" + "".join(shape), "secret" if secrets else "any", secrets
        else:
            # A label alone at a line's end, then a second label on the next line with its value.
            value = secret_value(rng, lang)
            other = ctx.lang()
            parts = [(ctx.label(lang), ""), (rng.choice([":", "：", ""]), ""), (rng.choice(breaks), ""),
                     (ctx.label(other, rng.random() < 0.3), ""), (rng.choice([": ", "：", " = ", " "]), ""), (value, "v")]
            yield parts, "lines:twolabels", "secret", [value]


def gen_keys(ctx):
    """Password, secret, token and API key words as code and settings write them."""
    rng = ctx.rng
    while True:
        key = rng.choice(KEY_WORDS)
        r = rng.random()
        value = token_value(rng) if rng.random() < 0.6 else secret_value(rng)
        placeholder = rng.random() < 0.15
        if placeholder:
            value = rng.choice(PLACEHOLDERS)
        forms = [
            ("kv", "{k}{s}{v}"), ("kvq", '{k}{s}"{v}"'), ("kvsq", "{k}{s}'{v}'"), ("json", '"{k}"{s}"{v}"'),
            ("jsonsp", '  "{k}" : "{v}",'), ("yaml", "  {k}: {v}"), ("env", "{K}={v}"), ("export", "export {K}=\"{v}\""),
            ("flag", "--{d} {v}"), ("flageq", "--{d}={v}"), ("header", "{h}: {v}"), ("go", '{k} := "{v}"'),
            ("php", "'{k}' => '{v}',"), ("xml", "<{k}>{v}</{k}>"), ("ini", "{k} = {v}"), ("py", "{k} = os.environ.get(\"X\", \"{v}\")"),
            ("pykw", "connect(user=\"app\", {k}=\"{v}\")"), ("url", "https://example.org/cb?{k}={v}&x=1"),
            ("curl", "curl -H \"{h}: {v}\" https://api.example.org"), ("cli", "mysql -u root -p{v} db"),
            ("toml", '{k} = """{v}"""'), ("spaced", "{k}   =   \r{v}"), ("prefixed", "my_{k}: {v}"), ("dotted", "app.{k}={v}"),
            ("bearer", "Authorization: Bearer {v}"), ("docker", "-e {K}={v}"), ("js", "const {c} = '{v}';"),
            ("comment", "# {k}: {v}"), ("sentence", "the {k} is {v}"), ("tabbed", "{k}\t{v}"),
        ]
        name, form = rng.choice(forms)
        sign = rng.choice([":", ": ", "=", " = ", " : ", "：", ":=", "  =  ", "=\t"])
        dashed = re.sub(r"[_ .]", "-", key).lower()
        camel = re.sub(r"[_ .-](\w)", lambda m: m.group(1).upper(), key)
        text = form.format(k=key, K=re.sub(r"[ .-]", "_", key).upper(), s=sign, v="\u0000V\u0000", d=dashed, c=camel,
                           h=rng.choice(["X-Api-Key", "X-Auth-Token", "x-api-key", "Api-Key", "X-Secret", "Private-Token"]))
        before, _, after = text.partition("\u0000V\u0000")
        parts = [(before, ""), (value, "v"), (after, "")]
        if rng.random() < 0.1:
            parts.insert(0, (rng.choice(["config: ", "  ", "\t", "$ ", "> ", "- "]), ""))
        kind = "any" if placeholder else "secret"
        yield parts, "keys:" + name + (":placeholder" if placeholder else ""), kind, [] if placeholder else [value]


def gen_keeps(ctx):
    """Labelled text that must come back unchanged: hints, ordinary values, describing words."""
    rng = ctx.rng
    while True:
        lang = ctx.lang()
        r = rng.random()
        if r < 0.12:
            # A qualified label with an ordinary value: "Password expires: 2027-01-15", "Passwort (WLAN): siehe unten".
            if rng.random() < 0.5:
                qual, value = rng.choice(TIME_QUALIFIERS), rng.choice(["2027-01-15", "31.12.2026", "01/02/2027", "2026-12-31",
                                                                        "in 30 days", "tomorrow", "15 Jan 2027", "12.03.2025"])
            else:
                qual, value = rng.choice(QUALIFIERS), rng.choice(HINTS)
            sign = rng.choice([": ", ":", " - ", " – ", " = ", "："])
            yield [(ctx.label(lang), ""), (" " + qual, ""), (sign, ""), (value, "")], "keeps:qualified-hint", "keep", []
            continue
        if r < 0.4:
            sign = rng.choice([":", ": ", " : ", "=", "：", " - ", ": ", " = "])
            parts = [(ctx.label(lang, rng.random() < 0.15), ""), (sign, ""), (rng.choice(HINTS), "")]
            if rng.random() < 0.2:
                parts.append((rng.choice([".", "!", " (see mail)", "\nUser: anna", ", thanks", " – danke"]), ""))
            yield parts, "keeps:hint", "keep", []
        elif r < 0.7 and lang["ordinary"]:
            # "Password is wrong", "Passwort ist zu kurz": a sentence about the password.
            word = rng.choice(lang["ordinary"])
            rest = rng.choice(["", "", ".", "!", " again", " – bitte neu setzen", " for user anna", " (error 401)", "?"])
            j = rng.choice(lang["copulas"]) if lang["copulas"] and rng.random() < 0.6 else None
            if j is not None:
                parts = [(ctx.label(lang), ""), (" " + j + " ", ""), (word, ""), (rest, "")]
                shape = "keeps:copula-ordinary"
            else:
                parts = [(ctx.label(lang), ""), (rng.choice([": ", ":", " "]), ""), (word, ""), (rest, "")]
                shape = "keeps:sign-ordinary"
            yield parts, shape, "keep", []
        elif r < 0.85:
            # Doubled and tripled signs before a hint or number.
            sign = rng.choice(["：：", "::", ":::", "：:", "==", ":=:", "：：：", ": :", "::\u00a0"])
            parts = [(ctx.label(lang, rng.random() < 0.2), ""), (sign, ""),
                     (rng.choice(["12", "12.50", "n/a", "see below", "2024-05-01", "true", "8 characters", "—", "3/5", "12/12 tests"]), "")]
            yield parts, "keeps:doubledsign", "keep", []
        else:
            # A label with nothing or only marks after it.
            parts = [(rng.choice(["Forgot ", "Reset ", "Change ", "Enter ", "Neues ", "", "", "Confirm "]), ""), (ctx.label(lang), ""),
                     (rng.choice(["", ":", "?", "…", " ", ": ", " *", ":\n", " (required)", " (optional)", " field"]), "")]
            yield parts, "keeps:bare", "keep", []


def gen_words(ctx):
    """Compound nouns ending in "pass", glued code labels with ordinary values, look-alikes."""
    rng = ctx.rng
    openers = ["", "", "", "Your ", "My ", "The ", "- ", "* ", "Re: ", "FYI ", "Info: ", "  ", "1. ", "Dein ", "Votre "]
    closers = ["", "", "", ".", " (see app)", ", thanks", "!", " – ok", "\nSeat: 14A", " 🙂", ";"]
    while True:
        r = rng.random()
        if r < 0.4:
            noun = cased(rng, rng.choice(COMPOUNDS)) if rng.random() < 0.3 else rng.choice(COMPOUNDS)
            value = rng.choice(COMPOUND_VALUES)
            sign = rng.choice([": ", ":", " - ", " = ", " is ", " ist ", "：", " ", ": ", " : ", " – ", "="])
            secret = value in SECRETS
            parts = [(rng.choice(openers), ""), (noun, ""), (sign, ""), (value, "v" if secret else ""), (rng.choice(closers), "")]
            yield parts, "words:compound" + ("+value" if secret else ""), "any" if secret else "keep", []
        elif r < 0.75:
            label = rng.choice(CODE_LABELS)
            if rng.random() < 0.2:
                label = rng.choice([label.upper(), label[:1].upper() + label[1:], re.sub(r"([A-Z])", r"_\1", label).lower()])
            secret = rng.random() < 0.1
            value = rng.choice(SECRETS) if secret else rng.choice(CODE_VALUES)
            form = rng.choice(["{l}: {v}", "{l}={v}", "{l} = {v}", '"{l}": {v}', "{l}: {v},", "  {l}: {v}", "this.{l} = {v};",
                               "{l}={v}&x=1", "<{l}>{v}</{l}>", "set {l} {v}", "{l} := {v}", "'{l}' => {v},", "{l}:{v}",
                               '"{l}":{v}', "{l} -> {v}", "--{l}={v}", "{{ {l}: {v} }}", "{l}：{v}", "config.{l} = {v}"])
            before, _, after = form.format(l=label, v="\u0000V\u0000").partition("\u0000V\u0000")
            parts = [(rng.choice(["", "", "", "  ", "\t", "// ", "# "]), ""), (before, ""), (value, "v" if secret else ""), (after, "")]
            if secret:
                yield parts, "words:codelabel+value", "secret", [value]
            else:
                yield parts, "words:codelabel", "keep", []
        elif r < 0.9:
            # "pass" in an ordinary sentence, and "pass" alone as a label.
            if rng.random() < 0.5:
                s = rng.choice(["Please pass: the salt", "pass: 2 of 3 checks", "Did it pass? yes", "pass/fail: pass",
                                "Result: pass", "Pass: 12/12 tests", "pass = true", "PASS: test_login", "pass: see below",
                                "Status - pass", "pass: n/a", "Pass: attached", "you shall not pass: Gandalf",
                                "pass: %d/%d" % (rng.randrange(20), rng.randrange(20, 40)), "pass rate: %d%%" % rng.randrange(100),
                                "PASS: test_%s" % rng.choice(["auth", "redact", "io", "parse"]), "pass: true", "pass: false"])
                yield [(rng.choice(openers), ""), (s, ""), (rng.choice(closers), "")], "words:passordinary", "keep", []
            else:
                value = rng.choice(SECRETS)
                yield [(rng.choice(["", "", "user anna ", "login: max ", "- "]), ""), (rng.choice(["pass", "Pass", "PASS"]), ""),
                       (rng.choice([": ", ":", " = ", "=", " is "]), ""), (value, "v"), (rng.choice(closers), "")], \
                    "words:passalone", "secret", [value]
        else:
            lookalike = rng.choice(["Passage", "Passport no.", "Passenger", "Passive", "Compass", "Bypass", "Surpass", "Passau",
                                    "Passat", "Password-manager", "Passwortmanager", "Pinboard", "Pinterest", "Pincode area",
                                    "Tokenizer", "Secretary", "Secretariat", "Keyboard", "Apiary", "Passover", "Pinot",
                                    "Passierschein", "Passion", "Pinguin", "Tokens used", "Keynote", "Passform", "Passepartout"])
            val = rng.choice(["12", "north", "Room 4", "true", "Anna Berg", "2 adults", "Lisbon", "on", "3", "v1.2", "1,204",
                              "Tuesday", "A38", "noir", "14:30", "yes", "gut"])
            yield [(rng.choice(openers), ""), (lookalike, ""), (rng.choice([": ", " - ", " = ", ":", " "]), ""), (val, ""),
                   (rng.choice(closers), "")], "words:lookalike", "keep", []


def gen_runs(ctx):
    """Several labels and values in one run: each value glued or close to the next label. The
    shape writes a value "L" ("Lq" quoted), a hint "H", and between them "+" for nothing, "_" for
    white space, "." for ASCII punctuation, "*" for a mark beyond ASCII and "w" for a word."""
    rng = ctx.rng
    glues = ["", "", "", " ", ",", ", ", ";", "; ", "/", " / ", "|", " | ", "&", "€", "²", "%", "°", ".", "-", "_", "·", "，", "、",
             "。", " and ", " und ", " et ", "）", ")", "]", "»", "\"", "'", "`", "\t", "\u00a0"]
    while True:
        lang = ctx.lang()
        n = rng.choice([2, 2, 3, 3, 4])
        parts, secrets, shape = [], [], []
        for k in range(n):
            if k:
                g = rng.choice(glues)
                parts.append((g, ""))
                shape.append("+" if not g else "_" if not g.strip() else "w" if g.strip().isalpha() else "." if g.isascii() else "*")
            other = lang if rng.random() < 0.5 else ctx.lang()
            pin = rng.random() < 0.2
            parts.append((ctx.label(other, pin), ""))
            sign = rng.choice([":", ":", "=", "：", ": ", " : ", " = ", "=>", ":="])
            parts.append((sign, ""))
            if rng.random() < 0.12:
                parts.append((rng.choice(HINTS[:12]), ""))
                shape.append("H")
                continue
            qo, qc = rng.choice(QUOTES[:8])
            value = rng.choice(PINS) if pin else secret_value(rng, other)
            parts += [(qo, ""), (value, "v"), (qc, "")]
            secrets.append(value)
            shape.append("Lq" if qo else "L")
        yield parts, "runs:" + "".join(shape), "secret" if secrets else "any", secrets


MAIL = ["Hi {n},\n\nthe {l} is {v} – please change it after the first login.\n\nBest, {m}",
        "Hallo {n}, das {l} für das WLAN lautet {v}. Viele Grüße {m}",
        "Bonjour {n}, le {l} : {v}. Cordialement, {m}",
        "Ticket #{t}: user {n} cannot log in. New {l}: {v} (temporary).",
        "Ticket #{t}: {l} reset requested by {n}; sent by SMS.",
        "{n}: whats the wifi {l}?\n{m}: {v}",
        "{n}: wifi pw pls\n{m}: {v} 👍",
        "[{time}] {n}: the door code is {p}\n[{time}] {m}: thx",
        "Meeting at {time} in room 4.12, bring your boarding pass.",
        "Your {l} was changed on 2024-03-01. If this wasn't you, contact support.",
        "Reminder: {l} must be at least 12 characters and contain a digit.",
        "Order {t} shipped. Tracking: 1Z{t}. Delivery on Friday.",
        "Hi {n}, the report is attached. Thanks, {m}",
        "{n}, I left the key under the mat. See you at {time}.",
        "db:\n  host: db.internal\n  user: app\n  {k}: {v}\n  pool: 10",
        "[smtp]\nhost = mail.example.org\nport = 587\n{k} = {v}\n",
        "SSID: Home-5G\n{l}: {v}\nGuest network: off",
        "The {l} policy changed: 90 days, 3 attempts, then the account is locked.",
        "Please don't share your {l} with anyone, not even with IT.",
        "Login: {n}.berg / {l}: {v}",
        "Login: {n}.berg / {l}: see the letter",
        "Can you send me the {l} for the NAS? The old one ({v}) doesn't work anymore.",
        "Moin {m}, PIN der Karte ist {p}, Passwort wie immer.",
        "Lieber {n}, anbei die Unterlagen. Das Passwort schicke ich separat.",
        "Ciao {n}, la password del wifi è {v}. A dopo!",
        "Hola {n}, la contraseña es {v} y el PIN {p}.",
        "{n} 你好，wifi 密码是{v}，谢谢。",
        "{n}さん、Wi-Fiのパスワードは{v}です。",
        "Build #{t} passed: 412/412 tests, coverage 81%.",
        "The mountain pass was closed, we took the bus pass route instead.",
        "Flight LH{t} boards at {time}, gate B22. Boarding pass attached.",
        "Note to self: {l} for the bank is in the safe, not here.",
        "token expired at {time}, refreshing…",
        "{k}={v} ./run.sh --verbose",
        "ERROR auth failed for user {n}: invalid {l} (attempt 3/5)"]
NAMES = ["Anna", "Max", "Jonas", "Lea", "Marie", "Paul", "Sofia", "Tom", "Yuki", "Chen", "Olga", "Pierre", "Lucía", "Marco"]


def gen_prose(ctx):
    """Sentences of mail, tickets, chat and settings files, a few with secrets."""
    rng = ctx.rng
    while True:
        tpl = rng.choice(MAIL)
        value = secret_value(rng)
        pin = rng.choice(PINS)
        fields = dict(n=rng.choice(NAMES), m=rng.choice(NAMES), l=rng.choice(["password", "Password", "Passwort", "pw", "mot de passe",
                                                                                "passcode", "wifi password", "WLAN-Passwort"]),
                      k=rng.choice(["password", "secret", "api_key", "token", "pass", "passwd"]), t=str(rng.randrange(1000, 99999)),
                      time="%02d:%02d" % (rng.randrange(24), rng.randrange(60)))
        pieces = re.split(r"(\{v\}|\{p\})", tpl)
        parts, secrets = [], []
        for piece in pieces:
            if piece == "{v}":
                parts.append((value, "v"))
                secrets.append(value)
            elif piece == "{p}":
                parts.append((pin, "v"))
                secrets.append(pin)
            else:
                parts.append((piece.format(**fields), ""))
        idx = MAIL.index(tpl)
        yield parts, "prose:%02d" % idx, "secret" if secrets else "keep", secrets


HOMOGLYPHS = {"a": "а", "e": "е", "o": "о", "p": "р", "c": "с", "s": "ѕ", "i": "і", "x": "х", "y": "у", "k": "\u212a", "K": "\u212a"}
INSERTS = ["\u200b", "\u200c", "\u200d", "\u2060", "\ufeff", "\u00ad", "\u0301", "\u0308", "\u00a0", "\u202f", "\u2028", "\u0085",
           "\x00", "\x1b", "\x7f", "\r", "\x0b", "\x0c", "\ud800", "\udfff", "\u202e", "\ufffd", "\U0001f511"]


def gen_hostile(ctx, sources):
    """The texts of the other sets, with odd units put into their labels and signs."""
    rng = ctx.rng
    while True:
        parts, shape, kind, secrets = next(rng.choice(sources))
        r = rng.random()
        new = []
        how = ""
        for text, role in parts:
            if role == "v" or not text:
                new.append((text, role))
                continue
            if r < 0.3:
                k = rng.randrange(len(text) + 1)
                text = text[:k] + rng.choice(INSERTS) + text[k:]
                how = "insert"
            elif r < 0.45:
                text = "".join(HOMOGLYPHS.get(c, c) if rng.random() < 0.3 else c for c in text)
                how = "homoglyph"
            elif r < 0.55:
                text = text.replace("s", "ſ") if rng.random() < 0.5 else text.replace("ss", "ß").replace("i", "İ")
                how = "fold"
            elif r < 0.65:
                text = "".join(chr(ord(c) + 0xFEE0) if "!" <= c <= "~" and rng.random() < 0.5 else c for c in text)
                how = "fullwidth"
            elif r < 0.75:
                text = text * rng.choice([2, 3, 20])
                how = "repeat"
            elif r < 0.85:
                text = text.upper() if rng.random() < 0.5 else text.swapcase()
                how = "case"
            else:
                text = text.replace(" ", rng.choice(["\t", "\u00a0", "  ", "\n", "\u3000", ""]))
                how = "space"
            new.append((text, role))
        if r >= 0.75 and rng.random() < 0.1:
            new.append(("[REDACTED:password]" if rng.random() < 0.5 else " " + "x" * rng.choice([200, 2000]), ""))
        # Changed units in a keep may make it something else; only the secrets keep their claim.
        yield new, "hostile:" + how + ":" + shape.split(":")[0], kind if kind == "secret" else "any", secrets


def gen_long(ctx, sources):
    """Texts of the other sets one after another, a few hundred to several thousand characters,
    so passes and the gate meet many labels, markers and line ends in one text."""
    rng = ctx.rng
    while True:
        parts, secrets, claims = [], [], set()
        pieces = rng.choice([5, 10, 20, 40, 80])
        for k in range(pieces):
            if k:
                parts.append((rng.choice(["\n", "\n", "\n\n", " ", "\r\n", ". ", "\t"]), ""))
            p, _, kind, sec = next(rng.choice(sources))
            parts += p
            secrets += sec
            claims.add(kind)
        kind = "secret" if secrets else "keep" if claims == {"keep"} else "any"
        yield parts, "long:%d" % pieces, kind, secrets


SETS = [
    ("chains", gen_chains, 450000),
    ("glued", gen_glued, 250000),
    ("lines", gen_lines, 250000),
    ("keys", gen_keys, 400000),
    ("keeps", gen_keeps, 350000),
    ("words", gen_words, 150000),
    ("prose", gen_prose, 150000),
    ("hostile", None, 300000),
    ("runs", gen_runs, 250000),
    ("long", None, 10000),
]


def write_set(path, gen, count):
    seen = set()
    attempts = 0
    with open(path, "w", encoding="utf-8", errors="surrogatepass") as out:
        while len(seen) < count and attempts < count * 4:
            attempts += 1
            parts, shape, kind, secrets = next(gen)
            text = "".join(t for t, _ in parts)
            if text in seen:
                continue
            seen.add(text)
            fields = [escape(text), shape, kind] + [escape(s) for s in dict.fromkeys(secrets)]
            out.write("\t".join(fields) + "\n")
    return len(seen)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=27)
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--only", default="")
    ap.add_argument("--labels", default=DEFAULT_LABELS)
    args = ap.parse_args()
    langs = read_label_table(args.labels)
    os.makedirs(args.out, exist_ok=True)
    only = set(filter(None, args.only.split(",")))
    gens = {name: fn for name, fn, _ in SETS}
    for index, (name, fn, count) in enumerate(SETS):
        if only and name not in only:
            continue
        rng = random.Random(args.seed * 1000 + index)
        ctx = Ctx(langs, rng)
        if name == "hostile":
            sources = [gens[n](ctx) for n in ("chains", "glued", "lines", "keys", "keeps", "words")]
            gen = gen_hostile(ctx, sources)
        elif name == "long":
            sources = [gens[n](ctx) for n in ("chains", "glued", "lines", "keys", "keeps", "words", "prose", "runs")]
            gen = gen_long(ctx, sources)
        else:
            gen = fn(ctx)
        n = write_set(os.path.join(args.out, name + ".tsv"), gen, int(count * args.scale))
        print("%-8s %8d texts" % (name, n), file=sys.stderr)


if __name__ == "__main__":
    main()
