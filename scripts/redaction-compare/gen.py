#!/usr/bin/env python3
"""Generates the sets of texts the redactor of two builds is compared over (see README.md).

    gen.py <out dir> [--seed N] [--scale F] [--only set,set] [--labels PasswordLabels.cpp]

Each set is <out dir>/<name>.tsv, one text a line, escaped as the driver reads it, then tab
apart: the text's shape (which template made it, for grouping), what the text is ("secret": it
holds the values after it, each of which must not be visible in the output; "keep": it must come
back as it is; "any": no claim), and the made-up secret values it holds.

The label words of every language are read from the redactor's own table (PasswordLabels.cpp of
this tree). Every other word, sentence and value here (hints, joining words beyond the table,
qualifiers, key spellings, compound nouns, the made-up secrets, the mail and chat lines, the lines
of code and settings files with their references, the "no value given" words of each language) was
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


# ---------------------------------------------------------------------------------------------
# Code and settings files, and ordinary values after labels. Written for this tool like the
# lists above: every key spelling, value, reference and sentence below is the developer's own.

# Keys a program or a settings file names a secret with.
CODE_KEYS = ["password", "password", "passwd", "pwd", "pass", "db_password", "dbPassword", "DB_PASSWORD", "db_pass", "mysql_password",
             "admin_password", "adminPass", "smtp_password", "mail_password", "redis_password", "root_password", "user_password",
             "api_key", "apiKey", "API_KEY", "api-key", "secret", "client_secret", "clientSecret", "secret_key", "SECRET_KEY",
             "access_token", "accessToken", "auth_token", "token", "private_key", "passphrase", "Password", "PASSWORD",
             "db.password", "spring.datasource.password", "mail.smtp.password", "database.password", "passwort", "kennwort",
             "mot_de_passe", "contrasena", "senha", "wachtwoord", "haslo", "salasana", "parola", "heslo", "app_secret", "webhook_secret"]

# A form: (family and name, template, what the value may not hold). The template's fields: {k} the key as
# written, {i} the key as an identifier, {K} upper snake case, {c} camel case, {d} lower dashed, {v} the value.
# "q" quoted with "'", "Q" with '"', "x" inside XML, "u" inside a URL or a connection string, "b" bare.
CODE_FORMS = [
    ("php:arrow", "'{k}' => '{v}',", "q"), ("php:arrowdq", '"{k}" => "{v}",', "Q"), ("php:tight", "'{k}'=>'{v}'", "q"),
    ("php:indent", "        '{k}'   => '{v}',", "q"), ("php:assign", "$config['{k}'] = '{v}';", "q"),
    ("php:define", "define('{K}', '{v}');", "q"), ("php:var", "${c} = '{v}';", "q"), ("php:array", "return ['{k}' => '{v}'];", "q"),
    ("perl:hash", "my %c = ({i} => '{v}');", "q"), ("perl:pair", "    {i} => \"{v}\",", "Q"), ("perl:env", "$ENV{{{K}}} = '{v}';", "q"),
    ("perl:elem", "$opts{{{i}}} = '{v}';", "q"), ("perl:bare", "{i} => '{v}'", "q"),
    ("ruby:rocket", ":{i} => '{v}',", "q"), ("ruby:rocketdq", ':{i} => "{v}"', "Q"), ("ruby:sym", "{i}: '{v}',", "q"),
    ("ruby:env", "ENV['{K}'] = '{v}'", "q"), ("ruby:config", "config.{i} = '{v}'", "q"), ("ruby:hash", "{{ {i}: \"{v}\" }}", "Q"),
    ("go:short", '{c} := "{v}"', "Q"), ("go:shortk", '{i} := "{v}"', "Q"), ("go:tab", '\t{c} := "{v}"', "Q"),
    ("go:var", 'var {c} = "{v}"', "Q"), ("go:const", 'const {c} = "{v}"', "Q"), ("go:field", '\t{C}: "{v}",', "Q"),
    ("go:setenv", 'os.Setenv("{K}", "{v}")', "Q"), ("go:raw", "{c} := `{v}`", "b"),
    ("xml:elem", "<{k}>{v}</{k}>", "x"), ("xml:elemc", "<{c}>{v}</{c}>", "x"), ("xml:elemd", "<{d}>{v}</{d}>", "x"),
    ("xml:indent", "    <{k}>{v}</{k}>", "x"), ("xml:add", '<add key="{k}" value="{v}"/>', "x"),
    ("xml:addsp", '<add key="{k}" value="{v}" />', "x"), ("xml:property", '<property name="{k}" value="{v}"/>', "x"),
    ("xml:entry", '<entry key="{k}">{v}</entry>', "x"), ("xml:attr", '<user name="app" {i}="{v}"/>', "x"),
    ("xml:param", '<param name="{k}">{v}</param>', "x"), ("xml:cdata", "<{k}><![CDATA[{v}]]></{k}>", "x"),
    ("json:pair", '"{k}": "{v}"', "Q"), ("json:tight", '{{"{k}":"{v}"}}', "Q"), ("json:indent", '    "{k}" : "{v}",', "Q"),
    ("json:obj", '{{"user": "app", "{k}": "{v}"}}', "Q"),
    ("yaml:plain", "{k}: {v}", "b"), ("yaml:dq", '{k}: "{v}"', "Q"), ("yaml:sq", "  {k}: '{v}'", "q"), ("yaml:list", "  - {K}={v}", "b"),
    ("yaml:nested", "database:\n  host: db.internal\n  {k}: {v}", "b"),
    ("toml:dq", '{k} = "{v}"', "Q"), ("toml:sq", "{k} = '{v}'", "q"), ("toml:table", '[database]\nuser = "app"\n{k} = "{v}"', "Q"),
    ("ini:tight", "{k}={v}", "b"), ("ini:spaced", "{k} = {v}", "b"), ("ini:section", "[database]\nhost = db.internal\n{k} = {v}\nport = 5432", "b"),
    ("ini:after", "[mail]\n{k}={v}\n[server]\nhost=app.internal", "b"),
    ("env:plain", "{K}={v}", "b"), ("env:dq", '{K}="{v}"', "Q"), ("env:export", "export {K}={v}", "b"), ("env:exportq", "export {K}='{v}'", "q"),
    ("sh:flag", "--{d} {v}", "b"), ("sh:flageq", "--{d}={v}", "b"), ("sh:flagq", "--{d} '{v}'", "q"),
    ("sh:mysql", "mysql -u root --password={v} app", "b"), ("sh:mysqlp", "mysql -u root -p{v} app", "b"),
    ("sh:pg", "PGPASSWORD={v} psql -h db.internal -U app", "b"), ("sh:curl", "curl -u admin:{v} https://nas.local/api", "u"),
    ("sh:sshpass", "sshpass -p '{v}' ssh anna@backup", "q"), ("sh:docker", "docker login -u anna -p {v} registry.example.org", "b"),
    ("sh:cli", "app-cli login --user anna --{d} {v}", "b"),
    ("conn:mssql", "Server=db;Database=app;User Id=sa;Password={v};", "u"), ("conn:pwd", "Data Source=db;User ID=sa;Pwd={v}", "u"),
    ("conn:pg", "postgres://app:{v}@db.internal:5432/app", "u"), ("conn:mysql", "mysql://root:{v}@localhost/shop", "u"),
    ("conn:redis", "redis://:{v}@cache:6379/0", "u"), ("conn:amqp", "amqp://guest:{v}@rabbit:5672/", "u"),
    ("conn:jdbc", "jdbc:mysql://db/app?user=app&password={v}", "u"), ("conn:odbc", "DRIVER={{PostgreSQL}};SERVER=db;UID=app;PWD={v};", "u"),
    ("py:assign", '{i} = "{v}"', "Q"), ("py:kw", 'connect(host="db", user="app", {i}="{v}")', "Q"), ("py:dict", "config['{k}'] = '{v}'", "q"),
    ("py:environ", 'os.environ["{K}"] = "{v}"', "Q"),
    ("js:const", "const {c} = '{v}';", "q"), ("js:prop", "  {c}: '{v}',", "q"), ("js:env", "process.env.{K} = \"{v}\";", "Q"),
    ("java:props", "{k}={v}", "b"), ("java:propsd", "spring.datasource.{i}={v}", "b"), ("cs:var", 'var {c} = "{v}";', "Q"),
    ("sql:identified", "CREATE USER app IDENTIFIED BY '{v}';", "q"), ("sql:with", "ALTER USER app WITH PASSWORD '{v}';", "q"),
]
# What stands in a value's place where no secret is written; by family where the spelling differs
# (TOML has no null: false stands in for it there).
CODE_NULLS = {"php": ["null", "NULL", "false"], "perl": ["undef"], "ruby": ["nil"], "go": ["nil"], "py": ["None"],
              "js": ["null", "undefined"], "json": ["null"], "yaml": ["null", "~"], "toml": ["false"], "cs": ["null"]}
CODE_REFS = {
    "php": ["env('DB_PASSWORD')", "env('DB_PASSWORD', '')", "getenv('DB_PASSWORD')", "$_ENV['DB_PASSWORD']", "config('database.password')",
            "$password", "$request->input('password')", "Hash::make($request->password)", "bcrypt($data['password'])"],
    "perl": ["$ENV{DB_PASSWORD}", "$opts{password}", "$cfg->{password}"],
    "ruby": ["ENV['DB_PASSWORD']", "ENV.fetch('DB_PASSWORD')", "Rails.application.credentials.db_password", "params[:password]"],
    "go": ['os.Getenv("DB_PASSWORD")', 'r.FormValue("password")', "cfg.Password", 'viper.GetString("db.password")'],
    "py": ['os.environ["DB_PASSWORD"]', 'os.environ.get("DB_PASSWORD")', 'os.getenv("DB_PASSWORD")', "getpass.getpass()",
           "settings.DB_PASSWORD", "args.password"],
    "js": ["process.env.DB_PASSWORD", "config.get('db.password')", "req.body.password"],
    "cs": ['Environment.GetEnvironmentVariable("DB_PASSWORD")', 'Configuration["Db:Password"]'],
}
# References written inside the value's own quotes or in its place in a settings file.
TEXT_REFS = ["${DB_PASSWORD}", "$DB_PASSWORD", "${DB_PASSWORD:-}", "%(password)s", "%(db_password)s", "${db.password}", "%DB_PASSWORD%",
             "{{ vault_db_password }}", "%env(DB_PASSWORD)%", "${env:DB_PASSWORD}"]
CODE_PROSE = ["In Perl a hash pair is written key => value, e.g. (name => 'anna').",
              "Go declares and assigns in one step with :=, e.g. n := len(items).",
              "The mapping is old => new; see the table below.",
              "status => 'done', count => 3",
              "'user' => 'anna', 'role' => 'admin',",
              "Rewrite a := b as var a = b when the type matters.",
              "The migration renames the columns: pass_hash => password_hash, pw_salt => salt.",
              "Use the fat comma (=>) instead of a plain comma between a key and its value.",
              "x := 5 // the loop bound",
              "err := db.Ping()",
              "The arrow => points from the old setting to the new one.",
              "total := price * qty",
              "Ruby: {:name => 'anna', :age => 31}",
              "password => hashed before it is stored, never logged",
              "Rule of thumb: token := the id of the session, never the secret itself.",
              "Checklist: tests => green, docs => updated, release => Friday",
              "user := r.FormValue(\"user\")",
              "'password' => 'required|string|min:8|confirmed',",
              "'password' => 'hashed',",
              "'password' => ['required', 'min:12'],",
              "'email' => 'required|email', 'password' => 'required|min:8',",
              "password := r.FormValue(\"password\")",
              "password := strings.TrimSpace(input)",
              "if password := os.Getenv(\"DB_PASSWORD\"); password == \"\" {",
              "$password = $_POST['password'] ?? '';",
              "password = getpass.getpass(\"Password: \")",
              "passwordHash := sha256.Sum256([]byte(password))",
              "The field password => is left out of the export on purpose."]


def code_value(rng, avoid):
    """A made-up value a form can hold as it is written: no quote of its own kind, nothing XML or a URL escapes."""
    bad = {"q": "'", "Q": '"\\', "x": "<>&\"'", "u": "@:/?#&;={}% ", "b": " '\"`#;"}[avoid]
    while True:
        v = secret_value(rng)
        if not any(c in bad for c in v):
            return v


def gen_code(ctx):
    """Lines of code and settings files: a key with a made-up value, and the same forms holding no secret."""
    rng = ctx.rng
    while True:
        key = rng.choice(CODE_KEYS)
        name, form, avoid = rng.choice(CODE_FORMS)
        if "{K}" in form and key.lower() in ("pwd", "pass"):
            key = "db_" + key.lower()  # PWD in a shell's environment is the working directory
        family = name.split(":")[0]
        ident = re.sub(r"[ .-]", "_", key)
        camel = re.sub(r"[_ .-](\w)", lambda m: m.group(1).upper(), key.lower() if key.isupper() else key)
        fields = dict(k=key, i=ident, K=re.sub(r"([a-z])([A-Z])", r"\1_\2", ident).upper(),
                      c=camel[:1].lower() + camel[1:], C=camel[:1].upper() + camel[1:], d=re.sub(r"[_ .]", "-", key).lower())
        r = rng.random()
        if r < 0.04:
            yield [(rng.choice(CODE_PROSE), "")], "code:prose", "keep", []
            continue
        text = form.format(v="\u0000V\u0000", **fields)
        before, _, after = text.partition("\u0000V\u0000")
        indent = rng.choice(["", "", "", "", "  ", "\t", "    "]) if "\n" not in before else ""
        if r < 0.55:
            value = code_value(rng, avoid)
            parts = [(indent + before, ""), (value, "v"), (after, "")]
            if rng.random() < 0.1:
                comment = {"go": "//", "js": "//", "php": "//", "cs": "//", "java": "#", "sql": "--", "xml": "<!--"}.get(family, "#")
                parts.append((rng.choice([" %s prod", "  %s staging", " %s change me", "\n"]).replace("%s", comment)
                              + (" -->" if comment == "<!--" else ""), ""))
            yield parts, "code:" + name, "secret", [value]
            continue
        # The same form holding no secret.
        what = rng.random()
        quoted = before[-1:] in ("'", '"', "`")
        if what < 0.22:
            kind, value = "empty", ""
        elif what < 0.4 and family in CODE_NULLS:
            kind, value = "null", rng.choice(CODE_NULLS[family])
        elif what < 0.5 and family in ("php", "ruby", "js", "json", "yaml", "toml", "py", "go", "cs"):
            kind, value = "bool", rng.choice(["True", "False"] if family == "py" else ["true", "false"])
        elif what < 0.62:
            kind, value = "num", rng.choice(["0", "1", "8", "12", "64", "3600"])
        elif what < 0.82 and family in CODE_REFS:
            kind, value = "ref", rng.choice(CODE_REFS[family])
        else:
            kind, value = "textref", rng.choice(TEXT_REFS)
        if family == "xml" and kind in ("null", "bool", "ref") or kind == "ref" and "const " in before:
            continue
        if kind in ("null", "bool", "num", "ref") and quoted and family != "xml":
            # Written in the value's place, without the quotes the form puts around a string.
            if after[:1] != before[-1:]:
                continue
            before, after = before[:-1], after[1:]
        if kind == "empty" and family == "xml" and rng.random() < 0.4 and before.startswith("<") and after.startswith("</"):
            before, after = before[:-1] + "/>", ""
        yield [(indent + before, ""), (value, ""), (after, "")], "code:" + name + ":" + kind, "keep", []


# "No value given" and what stands in its place, per language where the word is known; English for the rest.
NO_VALUE = {
    "en": ["n/a", "N/A", "NA", "n.a.", "TBD", "tbd", "TBA", "none", "None", "NONE", "nil", "null", "-", "--", "—", "?", "unknown",
           "not set", "not given", "(none)", "(empty)", "<none>", "empty", "blank", "pending"],
    "de": ["k. A.", "keine Angabe", "entfällt", "keins", "keines", "noch offen", "folgt", "unbekannt", "nicht gesetzt"],
    "fr": ["néant", "aucun", "à définir", "non renseigné", "N.C.", "sans objet", "inconnu"],
    "es": ["ninguna", "no aplica", "N/D", "por definir", "sin definir", "desconocida"],
    "it": ["nessuna", "da definire", "non disponibile", "N.D.", "sconosciuta"],
    "pt": ["nenhuma", "não se aplica", "a definir", "N/D", "desconhecida"],
    "nl": ["geen", "n.v.t.", "nvt", "nog niet bekend", "onbekend"],
    "pl": ["brak", "nie dotyczy", "b.d.", "nieznane"],
    "cs": ["není", "žádné", "neuvedeno"], "sk": ["nie je", "žiadne", "neuvedené"],
    "ru": ["нет", "не задан", "отсутствует", "неизвестно"], "uk": ["немає", "не задано", "невідомо"],
    "sv": ["ingen", "saknas", "ej angivet"], "da": ["ingen", "ikke angivet"], "nb": ["ingen", "ikke oppgitt"],
    "fi": ["ei ole", "puuttuu"], "tr": ["yok", "belirtilmemiş"], "hu": ["nincs", "nincs megadva"], "ro": ["niciuna", "nu este cazul"],
    "el": ["κανένας", "δεν υπάρχει"], "ja": ["なし", "未設定", "無し", "未定"], "zh": ["无", "未设置", "暂无", "待定"],
    "ko": ["없음", "미정", "미설정"], "ca": ["cap", "no aplicable"], "hr": ["nema"], "sr": ["нема"], "bg": ["няма"],
}
QUANTITIES = ["12.50", "3/5", "0/31", "100%", "12,50", "8/8", "1/3", "0.5", "99.9%", "3 / 5", "12.5%", "2,5", "1.000", "0/0", "7/10",
              "50 %", "4.99", "1 / 2", "0", "15", "64", "0.0", "10/10"]
SEE = ["see below", "see above", "see ticket", "see vault", "see the letter", "see 1Password", "ask Anna", "ask IT", "on request",
       "siehe unten", "voir ci-dessous", "ver abajo", "vedi sotto", "zie hieronder", "см. ниже", "下記参照", "见下文"]
# The first nine are written after a label of any language, the describing words only after an English one.
HINT_QUALIFIERS = ["(wifi)", "(WLAN)", "[router]", "(admin)", "for the guest network", "(alt)", "(new)", "für das WLAN", "(2)",
                   "strength", "attempts", "score", "length", "age", "changes", "resets"]
HINT_KEYS = ["token", "api_key", "API key", "secret", "client_secret", "access_token", "apiKey", "use_api_key", "password", "pass",
             "passwd", "pwd", "auth_token", "secret_key", "Token", "API_KEY"]
PASS_COMPOUNDS = ["Bus-Pass", "bus-pass", "Ski-Pass", "Day-Pass", "Tages-Pass", "Boarding-Pass", "Museums-Pass", "Backstage-Pass",
                  "Hall-Pass", "Rail-Pass", "Season-Pass", "Guest-Pass", "Press-Pass", "Park-Pass", "Monats-Pass", "Wochen-Pass",
                  "Fast-Pass", "City-Pass", "Bahn-Pass", "Kultur-Pass"]
PASS_COMPOUND_VALUES = ["north", "south", "Zone 2", "Zone 1-3", "Gate 12", "valid", "monthly", "12.50", "attached", "yes", "2 adults",
                        "printed", "in the app", "Zermatt", "noir", "expired", "Tuesday", "group 3", "none", "n/a"]
# Made-up endings that make a value from a word that starts like a hint.
LOOKALIKE_TAILS = ["2024x!", "-Hunter24", "Ab!x", "_Kx9#", "#77q", "x9Z!", "$ecure8", "!Qw3", "-7fJ2", ".Mz7$", "Tr0b#"]


def gen_hints(ctx):
    """Ordinary values after bare and qualified labels and keys, and made-up values that start like them."""
    rng = ctx.rng
    closers = ["", "", "", "", ".", " (see mail)", ", thanks", "\nUser: anna", " – danke", ";"]
    while True:
        lang = ctx.lang()
        r = rng.random()
        if r < 0.12:
            noun = rng.choice(PASS_COMPOUNDS)
            sign = rng.choice([" = ", "=", ": ", ":", " – ", " - ", "："])
            secret = rng.random() < 0.15
            value = rng.choice(SECRETS) if secret else rng.choice(PASS_COMPOUND_VALUES)
            parts = [(noun, ""), (sign, ""), (value, "v" if secret else ""), (rng.choice(closers), "")]
            # A compound's value is no password: the made-up one only says whether the compound is read as a label.
            yield parts, "hints:compound" + ("+value" if secret else ""), "any" if secret else "keep", []
            continue
        if r < 0.3:
            label = rng.choice(HINT_KEYS)
            sign = rng.choice([": ", ":", " = ", "=", " : ", ": "])
            pool = rng.choice([NO_VALUE["en"], SEE, QUANTITIES])
            word = rng.choice(pool)
            head = [(rng.choice(["", "", "", "  ", "# "]), ""), (label, ""), (sign, "")]
            shape, pin = "key", False
        else:
            qualified = rng.random() < 0.35
            pin = rng.random() < 0.1
            head = [(ctx.label(lang, pin), "")]
            if qualified:
                quals = HINT_QUALIFIERS if lang["code"] == "en" else HINT_QUALIFIERS[:9]
                head.append((rng.choice([" ", " ", ""]) + rng.choice(quals), ""))
            head.append((rng.choice([": ", ":", " = ", "=", " - ", " – ", "：", " : "]), ""))
            own = NO_VALUE.get(lang["code"], [])
            k = rng.random()
            pool = (own if own and k < 0.3 else NO_VALUE["en"] if k < 0.55 else QUANTITIES if k < 0.85 else SEE)
            word = rng.choice(pool)
            shape = "qual" if qualified else "bare"
        kind = "none" if word in sum(NO_VALUE.values(), []) else "qty" if word in QUANTITIES else "see"
        if rng.random() < 0.3 and not pin:
            # A made-up value that starts like the hint (a PIN's label asks for digits: none after it).
            stem = word.split(" ")[0] if " " in word else word
            value = stem + rng.choice(LOOKALIKE_TAILS)
            yield head + [(value, "v"), (rng.choice(closers), "")], "hints:%s:%s+made-up" % (shape, kind), "secret", [value]
        else:
            yield head + [(word, ""), (rng.choice(closers), "")], "hints:%s:%s" % (shape, kind), "keep", []


# ---------------------------------------------------------------------------------------------
# Commands and assignments: a secret set through a call, a container element, a command's flag,
# a URL, a SQL statement, an HTML label or a reference's default, and the same places holding
# no secret. Written for this tool like the lists above.

# Keys a program names a secret with, as an identifier (the env forms upper-case them).
CMD_KEYS = ["password", "password", "db_password", "passwd", "pwd", "api_key", "secret", "client_secret", "token", "auth_token",
            "access_token", "secret_key", "smtp_password", "mail_password", "redis_password", "admin_password", "private_key",
            "passphrase", "db_pass", "app_secret", "webhook_secret", "root_password", "user_password"]
# Keys of two or more words, written in camel case by the camel forms.
CAMEL_KEYS = ["dbPassword", "adminPassword", "adminPass", "apiKey", "clientSecret", "authToken", "accessToken", "smtpPassword",
              "rootPassword", "userPassword", "secretKey", "mailPassword", "redisPassword", "apiToken", "appSecret", "dbPass",
              "privateKey", "webhookSecret", "masterPassword", "sshPassword"]
# Names of environment variables a secret is read from.
ENV_NAMES = ["DB_PASSWORD", "POSTGRES_PASSWORD", "MYSQL_ROOT_PASSWORD", "MYSQL_PASSWORD", "REDIS_PASSWORD", "SMTP_PASSWORD",
             "API_TOKEN", "API_KEY", "SECRET_KEY", "GITHUB_TOKEN", "APP_SECRET", "ADMIN_PASSWORD", "MAIL_PASSWORD", "AUTH_TOKEN",
             "RABBITMQ_DEFAULT_PASS", "DJANGO_SECRET_KEY", "JWT_SECRET", "SSHPASS"]

# A form: (family and name, template, what the value may not hold, keep kinds). Fields: {k} the key, {K} an environment
# name, {c} a camel key, {C} it capitalised, {L} a label of the redactor's table, {v} the value. "what the value may not
# hold" as code_value reads it, and "s" a shell word, "d" inside a shell's double quotes, "c" inside CDATA, "h" HTML
# text. Keep kinds: "e" empty, "n" null, "b" a truth value, "9" a number, "r" a reference of the form's language, "t" a
# reference inside the value's quotes, "p" a bind parameter (SQL), "h" a hint or an input (HTML).
CMD_FORMS = [
    ("php:config", "$config['{k}'] = '{v}';", "q", "enb9rt"), ("php:configdq", '$config["{k}"] = "{v}";', "Q", "enb9rt"),
    ("php:this", "$this->config['{k}'] = '{v}';", "q", "enrt"), ("php:nested", "$db['default']['{k}'] = '{v}';", "q", "en9rt"),
    ("php:cfg", "$CFG->{k} = '{v}';", "q", "enrt"), ("php:env", "$_ENV['{K}'] = '{v}';", "q", "ert"),
    ("php:putenv", "putenv('{K}={v}');", "q", "e"), ("php:define", "define('{K}', '{v}');", "q", "enb9rt"),
    ("php:definedq", 'define("{K}", "{v}");', "Q", "enrt"), ("php:definesp", "define( '{K}', '{v}' );", "q", "enrt"),
    ("ruby:env", "ENV['{K}'] = '{v}'", "q", "ent"), ("ruby:envdq", 'ENV["{K}"] = "{v}"', "Q", "ent"),
    ("ruby:store", "ENV.store('{K}', '{v}')", "q", "et"), ("ruby:hash", "config[:{k}] = '{v}'", "q", "enb9rt"),
    ("perl:env", "$ENV{{{K}}} = '{v}';", "q", "ent"), ("perl:envq", "$ENV{{'{K}'}} = \"{v}\";", "Q", "ent"),
    ("perl:elem", "$opts{{{k}}} = '{v}';", "q", "en9rt"),
    ("go:setenv", 'os.Setenv("{K}", "{v}")', "Q", "et"), ("go:setenvt", 't.Setenv("{K}", "{v}")', "Q", "et"),
    ("go:setenverr", 'if err := os.Setenv("{K}", "{v}"); err != nil {{', "Q", "et"),
    ("py:environ", 'os.environ["{K}"] = "{v}"', "Q", "ert"), ("py:environsq", "os.environ['{K}'] = '{v}'", "q", "ert"),
    ("py:setdefault", 'os.environ.setdefault("{K}", "{v}")', "Q", "et"), ("py:dict", 'settings["{k}"] = "{v}"', "Q", "enb9rt"),
    ("py:flask", "app.config['{K}'] = '{v}'", "q", "enb9rt"),
    ("js:env", 'process.env.{K} = "{v}";', "Q", "ert"), ("js:envb", "process.env['{K}'] = '{v}';", "q", "ert"),
    ("js:set", "config.set('{k}', '{v}');", "q", "enb9rt"),
    ("cs:env", 'Environment.SetEnvironmentVariable("{K}", "{v}");', "Q", "ent"),
    ("java:prop", 'System.setProperty("db.{k}", "{v}");', "Q", "et"),
    ("camel:go", '{c} := "{v}"', "Q", "enrt"), ("camel:goassign", '{c} = "{v}"', "Q", "enrt"), ("camel:gofield", '\t{C}: "{v}",', "Q", "ent"),
    ("camel:php", "'{c}' => '{v}',", "q", "enb9rt"), ("camel:phpdq", '"{c}" => "{v}",', "Q", "enb9rt"),
    ("camel:ruby", ':{c} => "{v}"', "Q", "enb9rt"), ("camel:perl", "{c} => '{v}',", "q", "en9rt"), ("camel:xml", "<{c}>{v}</{c}>", "x", "et"),
    ("cdata:elem", "<{k}><![CDATA[{v}]]></{k}>", "c", "et"), ("cdata:lines", "<{k}>\n  <![CDATA[{v}]]>\n</{k}>", "c", "et"),
    ("cdata:entry", '<entry key="{k}"><![CDATA[{v}]]></entry>', "c", "et"),
    ("cdata:property", '<property name="{k}"><![CDATA[{v}]]></property>', "c", "et"),
    ("html:b", "<b>{L}:</b> {v}", "h", "eh"), ("html:strong", "<strong>{L}:</strong> {v}", "h", "eh"),
    ("html:bout", "<b>{L}</b>: {v}", "h", "eh"), ("html:td", "<td>{L}:</td><td>{v}</td>", "h", "eh"),
    ("html:th", "<tr><th>{L}</th><td>{v}</td></tr>", "h", "eh"), ("html:dl", "<dt>{L}</dt><dd>{v}</dd>", "h", "eh"),
    ("html:li", "<li><b>{L}:</b> {v}</li>", "h", "eh"), ("html:code", "<p>{L}: <code>{v}</code></p>", "h", "eh"),
    ("html:span", '<span class="label">{L}:</span> <span class="value">{v}</span>', "h", "eh"),
    ("html:br", "User: anna<br>{L}: {v}<br>", "h", "eh"),
    ("sh:mysqlp", "mysql -u root -p{v} app", "s", ""), ("sh:mysqlpq", "mysql -u root -p'{v}' app", "q", ""),
    ("sh:mysqlroot", "mysql -uroot -p{v}", "s", ""), ("sh:mysqldump", "mysqldump -u backup -p{v} shop > shop.sql", "s", ""),
    ("sh:mysqladmin", "mysqladmin -u root -p{v} status", "s", ""),
    ("sh:mysqlhost", "mysql -h db.internal -P 3306 -u app -p{v} shop", "s", ""),
    ("sh:sshpass", "sshpass -p '{v}' ssh anna@backup", "q", ""), ("sh:sshpassbare", "sshpass -p {v} scp backup.tar anna@nas:/srv", "s", ""),
    ("sh:sshpassdq", 'sshpass -p "{v}" rsync -a docs/ anna@nas:docs/', "d", ""),
    ("sh:docker", "docker login -u anna -p {v} registry.example.org", "s", ""),
    ("sh:redis", "redis-cli -h cache -a {v} ping", "s", ""), ("sh:redisq", "redis-cli -a '{v}' --no-auth-warning info", "q", ""),
    ("sh:ldap", 'ldapsearch -x -D "cn=admin,dc=example,dc=org" -w {v} -b "dc=example,dc=org"', "s", ""),
    ("sh:opensslout", "openssl pkcs12 -export -in cert.pem -inkey key.pem -out cert.p12 -passout pass:{v}", "s", ""),
    ("sh:opensslin", "openssl rsa -in key.pem -passin pass:{v} -out plain.pem", "s", ""),
    ("sh:zip", "zip -P {v} backup.zip notes.txt", "s", ""), ("sh:7z", "7z a -p{v} backup.7z docs/", "s", ""),
    ("sh:unzip", "unzip -P {v} backup.zip", "s", ""),
    ("sh:mongosh", "mongosh --username admin --password {v} --authenticationDatabase admin", "s", ""),
    ("sh:wget", "wget --user=anna --password={v} https://nas.local/backup.tar", "s", ""),
    ("sh:smb", "smbclient //nas/share -U anna%{v}", "s", ""), ("sh:mysqlpwd", "MYSQL_PWD={v} mysql -u root shop", "s", ""),
    ("sh:git", "git clone https://anna:{v}@git.example.org/team/app.git", "u", ""),
    ("sh:psql", 'psql "postgresql://app:{v}@db.internal:5432/shop"', "u", ""),
    ("url:redis", "redis://:{v}@cache:6379/0", "u", ""), ("url:rediss", "rediss://default:{v}@cache.example.org:6380", "u", ""),
    ("url:redisenv", "REDIS_URL=redis://:{v}@localhost:6379", "u", ""), ("url:rediscfg", 'url: "redis://:{v}@redis:6379/1"', "u", ""),
    ("url:mongo", "mongodb://admin:{v}@db:27017/admin?authSource=admin", "u", ""),
    ("url:mongosrv", "mongodb+srv://app:{v}@cluster0.example.net/shop", "u", ""), ("url:ftp", "ftp://anna:{v}@ftp.example.org/upload", "u", ""),
    ("url:smtp", "smtp://mailer:{v}@smtp.example.org:587", "u", ""), ("url:dburl", "DATABASE_URL=postgres://app:{v}@db:5432/app", "u", ""),
    ("url:amqps", "amqps://guest:{v}@rabbit.example.org/vhost", "u", ""),
    ("sql:identified", "CREATE USER app IDENTIFIED BY '{v}';", "q", "etp"),
    ("sql:identifiedhost", "CREATE USER 'app'@'%' IDENTIFIED BY '{v}';", "q", "etp"),
    ("sql:alter", "ALTER USER 'root'@'localhost' IDENTIFIED BY '{v}';", "q", "etp"),
    ("sql:grant", "GRANT ALL PRIVILEGES ON shop.* TO 'app'@'localhost' IDENTIFIED BY '{v}';", "q", "et"),
    ("sql:lower", "create user app identified by '{v}';", "q", "etp"), ("sql:oracle", "ALTER USER scott IDENTIFIED BY {v};", "s", ""),
    ("sql:with", "ALTER USER app WITH PASSWORD '{v}';", "q", "etp"), ("sql:role", "CREATE ROLE app LOGIN PASSWORD '{v}';", "q", "etp"),
    ("sql:rolevalid", "CREATE ROLE reporter WITH LOGIN PASSWORD '{v}' VALID UNTIL '2027-12-31';", "q", "et"),
    ("sql:setpw", "SET PASSWORD FOR 'app'@'%' = '{v}';", "q", "et"), ("sql:setpwfn", "SET PASSWORD FOR app = PASSWORD('{v}');", "q", "et"),
    ("sql:login", "CREATE LOGIN app WITH PASSWORD = '{v}';", "q", "etp"), ("sql:alterlogin", "ALTER LOGIN sa WITH PASSWORD = '{v}';", "q", "etp"),
]
# The places a key's value is read from a reference: where the key is written ({r} is the reference), the references of
# the language, and the same with a literal default (which is the secret).
REF_SITES = {
    "php": ["'{k}' => {r},", "$config['{k}'] = {r};", "define('{K}', {r});", "$pass = {r};"],
    "py": ["{k} = {r}", '"{k}": {r},', 'connect(host="db", user="app", {k}={r})'],
    "js": ["const {c} = {r};", "  {c}: {r},", "{k}: {r},"],
    "ruby": ["{k}: {r},", "config.{k} = {r}", ":{k} => {r},"],
    "go": ["{c} := {r}", "\t{C}: {r},", "var {c} = {r}"],
    "sh": ["{K}={r}", "export {K}={r}", '{K}="{r}"', "      - {K}={r}", "      {K}: {r}", "{k}: {r}", '{k}: "{r}"', "{k} = {r}",
           '"{k}": "{r}"'],
    "props": ["spring.datasource.password={r}", "db.{k}={r}", "{k}={r}"],
    "jinja": ["{k}: {r}", '{k}: "{r}"', "{k} = {r}"],
}
REFS = {
    "php": ["env('{K}')", "getenv('{K}')", "$_ENV['{K}']", "$_SERVER['{K}']", "config('database.{k}')", "env('{K}', '')",
            "env('{K}', null)"],
    "py": ['os.environ["{K}"]', 'os.getenv("{K}")', 'os.environ.get("{K}")', "config.{k}", "settings.{K}", 'os.getenv("{K}", "")',
           "getpass.getpass()"],
    "js": ["process.env.{K}", 'process.env["{K}"]', "config.{c}", "config.get('{k}')", "process.env.{K} || ''"],
    "ruby": ["ENV['{K}']", "ENV.fetch('{K}')", "Rails.application.credentials.{k}", "ENV.fetch('{K}', nil)"],
    "go": ['os.Getenv("{K}")', 'viper.GetString("{k}")', "cfg.{C}", 'getEnv("{K}", "")'],
    "perl": ["$ENV{{{K}}}", "$opts{{{k}}}", "$cfg->{{{k}}}"],
    "sh": ["${{{K}}}", "${K}", "$(cat /run/secrets/{k})", "${{{K}:-}}", "${{{K}:?missing}}", "%({k})s", "%env({K})%", "${{env:{K}}}"],
    "props": ["${{{K}}}", "${{{K}:}}"],
    "jinja": ["{{{{ vault_{k} }}}}", "{{{{ {k} }}}}", "{{{{ lookup('env', '{K}') }}}}"],
}
REF_DEFAULTS = {
    "php": [("env('{K}', '{v}')", "q"), ("getenv('{K}') ?: '{v}'", "q"), ("$_ENV['{K}'] ?? '{v}'", "q"), ("config('database.{k}', '{v}')", "q")],
    "py": [('os.getenv("{K}", "{v}")', "Q"), ('os.environ.get("{K}", "{v}")', "Q"), ('os.getenv("{K}") or "{v}"', "Q")],
    "js": [("process.env.{K} || '{v}'", "q"), ('process.env.{K} ?? "{v}"', "Q")],
    "ruby": [("ENV.fetch('{K}', '{v}')", "q"), ("ENV['{K}'] || '{v}'", "q"), ('ENV.fetch("{K}") {{ "{v}" }}', "Q")],
    "go": [('getEnv("{K}", "{v}")', "Q"), ('cmp.Or(os.Getenv("{K}"), "{v}")', "Q")],
    "sh": [("${{{K}:-{v}}}", "s"), ("${{{K}-{v}}}", "s"), ("${{{K}:={v}}}", "s")],
    "props": [("${{{K}:{v}}}", "s")],
    "jinja": [("{{{{ {k} | default('{v}') }}}}", "q")],
}
# Command lines where -p is a port or asks for the password, or the secret comes from a file, the environment or a prompt.
CMD_KEEPS = ["ssh -p 2222 anna@backup.example.org", "ssh -p 22 -i ~/.ssh/id_ed25519 anna@nas", "scp -P 2222 notes.txt anna@nas:/srv/",
             "docker run -p 8080:80 nginx", "docker run -d -p 127.0.0.1:5432:5432 -e POSTGRES_PASSWORD_FILE=/run/secrets/db postgres:16",
             "podman run --rm -p 3000:3000 app", "mysql -u root -p", "mysql -u root -p app", "mysql -h db.internal -u app -p shop < dump.sql",
             "mysqldump -u root -p --all-databases > all.sql", 'mysql -uroot -p -e "SHOW DATABASES"', "psql -h db -p 5432 -U app shop",
             "pg_dump -p 5433 -U app shop > shop.sql", "redis-cli -p 6380 ping", "mkdir -p /var/lib/app/data",
             "cp -p config.yml config.yml.bak", "git add -p", "nc -l -p 4444", "iperf3 -c 10.0.0.2 -p 5201",
             "sshpass -f ~/.ssh/pw.txt ssh anna@backup", "sshpass -e ssh anna@backup",
             'echo "$REGISTRY_TOKEN" | docker login -u anna --password-stdin registry.example.org',
             'mysql -u root -p"$MYSQL_ROOT_PASSWORD" shop', "mysql -u root -p${DB_PASSWORD} app", 'sshpass -p "$SSHPASS" ssh anna@backup',
             'redis-cli -a "$REDIS_PASSWORD" ping', "PGPASSWORD=$DB_PASSWORD psql -h db -U app",
             "openssl rsa -in key.pem -passin env:KEY_PASS -out plain.pem", "openssl pkcs12 -in cert.p12 -passin file:pass.txt -nokeys",
             "openssl req -new -key key.pem -passin stdin -out req.csr", "zip -e backup.zip notes.txt", "7z a -p backup.7z docs/",
             "docker login registry.example.org", 'ssh-keygen -t ed25519 -N "" -f ~/.ssh/id_ed25519',
             "wget --ask-password --user=anna https://nas.local/backup.tar", "curl -u admin https://nas.local/api",
             "docker run -p 5432:5432 -e POSTGRES_PASSWORD=$POSTGRES_PASSWORD postgres",
             'ldapsearch -x -W -D "cn=admin,dc=example,dc=org" -b "dc=example,dc=org"',
             "ldapsearch -x -y /etc/ldap.secret -D cn=admin,dc=example,dc=org", "redis://cache:6379/0", "redis://localhost",
             "postgres://app@db.internal:5432/app", "git clone https://git.example.org/team/app.git",
             "ssh -p 2222 -L 5432:localhost:5432 anna@db.example.org", "sudo lsof -i -P -n | grep LISTEN"]
CMD_PREFIXES = ["", "", "", "", "$ ", "# ", "sudo ", "  "]
# What HTML shows after a label where no secret is written.
HTML_HINTS = ['<input type="password" name="password">', '<input type="password" id="pw" name="pw" required>', "at least 12 characters",
              "<i>unchanged</i>", "see below", "********", "hidden", "—", "(leave empty to keep the current one)",
              "the one you chose when you signed up", "<em>not set</em>", '<a href="/account/password">change</a>']
HTML_KEEPS = ['<label for="password">{L}</label>', '<label for="pw">{L}:</label> <input type="password" id="pw" name="password" required>',
              "<th>{L}</th><th>Last changed</th>", '<button type="submit">Reset password</button>', '<a href="/account/password">Change {L}</a>',
              '<input type="password" placeholder="{L}" autocomplete="current-password">']
# Words after a key that say where the value is, not what it is.
KEY_HINTS = ["see below", "see above", "see vault", "see .env", "see 1Password", "ask Anna", "in the vault", "unchanged", "same as above",
             "siehe unten", "voir ci-dessous", "ver abajo", "см. ниже", "见下文", "见附件", "下記参照", "別途送付", "별도 전달", "(see README)"]
KEY_HINT_SITES = ["{k}: {h}", "{k}:{h}", "{k}={h}", "{k} = {h}", "# {k}: {h}", '"{k}": "{h}"', "{K}= # {h}", "  {k}: {h}"]
SQL_PARAMS = ["?", ":password", "%s", "$1", "@password"]


def cmd_value(rng, avoid):
    """A made-up value for a form, with nothing the form would have to escape."""
    extra = {"s": " '\"`$!&;|<>()*?~#\\{}[]%", "d": '"$`!\\', "c": "]", "h": "<>&"}
    if avoid not in extra:
        return code_value(rng, avoid)
    while True:
        v = secret_value(rng)
        if not any(c in extra[avoid] for c in v):
            return v


def gen_commands(ctx):
    """Secrets set through calls, container elements, commands, URLs, SQL, HTML and references' defaults; keeps in the same places."""
    rng = ctx.rng
    en = ctx.langs[0]
    while True:
        key = rng.choice(CMD_KEYS)
        camel = rng.choice(CAMEL_KEYS)
        lang = ctx.lang()
        fields = dict(k=key, K=rng.choice(ENV_NAMES), c=camel, C=camel[:1].upper() + camel[1:], L=ctx.label(lang))
        r = rng.random()
        if r < 0.05:
            yield [(rng.choice(CMD_PREFIXES) + rng.choice(CMD_KEEPS), "")], "commands:cmdkeep", "keep", []
            continue
        if r < 0.07:
            fields["L"] = ctx.label(en).capitalize()
            yield [(rng.choice(HTML_KEEPS).format(**fields), "")], "commands:html:label", "keep", []
            continue
        if r < 0.12:
            site = rng.choice(KEY_HINT_SITES)
            yield [(site.format(h=rng.choice(KEY_HINTS), **fields), "")], "commands:keyhint", "keep", []
            continue
        if r < 0.27:
            family = rng.choice(sorted(REF_SITES))
            site = rng.choice(REF_SITES[family])
            if rng.random() < 0.45:
                ref, avoid = rng.choice(REF_DEFAULTS[family])
                value = cmd_value(rng, avoid)
                before, _, after = site.replace("{r}", ref).format(v="\u0000V\u0000", **fields).partition("\u0000V\u0000")
                yield [(before, ""), (value, "v"), (after, "")], "commands:refdefault:" + family, "secret", [value]
            else:
                ref = rng.choice(REFS[family])
                yield [(site.replace("{r}", ref).format(**fields), "")], "commands:ref:" + family, "keep", []
            continue
        name, form, avoid, keeps = rng.choice(CMD_FORMS)
        before, _, after = form.format(v="\u0000V\u0000", **fields).partition("\u0000V\u0000")
        if name.startswith("sh:"):
            before = rng.choice(CMD_PREFIXES) + before
        if r < 0.7 or not keeps:
            value = cmd_value(rng, avoid)
            yield [(before, ""), (value, "v"), (after, "")], "commands:" + name, "secret", [value]
            continue
        kind = rng.choice(keeps)
        family = name.split(":")[0]
        if family == "camel":
            family = re.sub(r"(assign|field|dq)$", "", name.split(":")[1])
        quoted = before[-1:] in ("'", '"') and after[:1] == before[-1:]
        if kind == "e":
            value = ""
        elif kind == "n":
            value = {"php": "null", "ruby": "nil", "perl": "undef", "go": "nil", "py": "None", "js": "null", "cs": "null"}.get(family, "null")
        elif kind == "b":
            value = rng.choice(["True", "False"] if family == "py" else ["true", "false"])
        elif kind == "9":
            value = rng.choice(["0", "1", "8", "12", "64", "3600"])
        elif kind == "r":
            value = rng.choice(REFS[family]).format(**fields)
        elif kind == "t":
            value = rng.choice(["${{{K}}}", "%({k})s", "{{{{ vault_{k} }}}}", "${K}", "%env({K})%"]).format(**fields)
        elif kind == "p":
            value = rng.choice(SQL_PARAMS)
        else:
            value = rng.choice(HTML_HINTS)
        if kind in "nb9rp" and quoted:
            # Written in the value's place, without the quotes the form puts around a string.
            before, after = before[:-1], after[1:]
        yield [(before, ""), (value, ""), (after, "")], "commands:%s:%s" % (name, dict(e="empty", n="null", b="bool", r="ref", t="textref",
                                                                                      p="param", h="hint").get(kind, "num")), "keep", []


# A label with what it is for, then a joining word of its language: "the password for the wifi is …". Per language:
# the label with its article ("*" before it: written with secrets only, where the keeps' words would not agree with it),
# labels that carry their qualifier in front ("das WLAN-Passwort"), qualifiers of each kind, the joining words a secret
# follows, and the ordinary completions people write after the same openings (each with its own verb).
COPULA_LANGS = {
    "en": dict(
        nps=["password", "Password", "the password", "The password", "my password", "our password", "your password", "the PIN",
             "The PIN", "the passcode", "the passphrase", "PIN", "the pin"],
        pre=["the wifi password", "The WiFi password", "the router password", "the alarm PIN", "the guest wifi password",
             "Anna's password", "the NAS password"],
        quals=dict(
            for_=["for the wifi", "for wifi", "for the router", "for the guest network", "for the printer", "to the NAS",
                  "for the alarm", "for my laptop", "for the shared drive"],
            of=["of the router", "of the wifi", "of the safe", "of my account"],
            name=["for John", "for Anna's account", "for Grandma", "for Mr. Patel"],
            place=["for the cabin in Maine", "at the office in Leeds", "for the flat in Berlin", "at the lake house"],
            bracket=["(wifi)", "[router]", "(new)", "(guest)", "(Office 365)", "[NAS]", "(5 GHz)"]),
        joins=["is", "was", "is now", "will be", "is still"],
        keeps=["is on the fridge", "is the same as before", "is required", "was changed yesterday", "is too short", "is wrong",
               "is on the back of the router", "is in the drawer", "is in the password manager", "is in 1Password", "has expired",
               "is expired", "is not working", "is case sensitive", "is at least 12 characters", "is still the old one",
               "is on the sticker", "is below", "is in the email", "was reset this morning", "is unknown", "is printed on the box",
               "is taped under the keyboard", "is easy to guess", "is in my notes", "is the usual one", "is a secret",
               "is not set yet", "will be sent separately", "is valid for 30 days", "was shared with the team",
               "is 8 characters long", "is hard to type", "is written on the card", "is the one we used last year",
               "was changed last week", "is different now", "is the same", "is the default one", "is empty", "is optional"],
        greet=["Hi Tom, ", "FYI ", "btw ", "Reminder: ", "Note: "], tails=[", thanks", " :)", " btw", " – cheers"]),
    "de": dict(
        nps=["Passwort", "das Passwort", "Das Passwort", "mein Passwort", "unser Passwort", "Ihr Passwort", "das Kennwort",
             "Das Kennwort", "die PIN", "Die PIN", "*der PIN"],
        pre=["das WLAN-Passwort", "Das WLAN-Passwort", "das Router-Passwort", "die Handy-PIN", "das Gäste-WLAN-Passwort",
             "Omas Passwort", "das NAS-Kennwort"],
        quals=dict(
            for_=["für das WLAN", "fürs WLAN", "für den Router", "für das Gäste-WLAN", "für den Drucker", "zum NAS",
                  "für die Alarmanlage", "für meinen Laptop"],
            of=["vom WLAN", "vom Router", "des Routers", "des Tresors", "von meinem Konto"],
            name=["für Oma", "für Herrn Meier", "von Anna", "für Jonas"],
            place=["für die Hütte in Tirol", "im Büro in Köln", "für die Wohnung in Berlin", "im Ferienhaus"],
            bracket=["(WLAN)", "[Router]", "(neu)", "(Gast)", "(Büro)", "[NAS]", "(5 GHz)"]),
        joins=["ist", "lautet", "war", "ist jetzt", "lautet jetzt", "ist weiterhin", "heißt"],
        keeps=["ist auf dem Kühlschrank", "klebt am Kühlschrank", "steht unten", "ist wie vorher", "ist das gleiche wie vorher",
               "ist dasselbe wie vorher", "ist erforderlich", "wurde gestern geändert", "ist zu kurz", "ist falsch",
               "ist abgelaufen", "steht auf der Rückseite des Routers", "ist im Passwortmanager", "liegt in der Schublade",
               "ist unbekannt", "ist mindestens 12 Zeichen lang", "ist noch das alte", "ist nicht gesetzt",
               "steht auf dem Zettel", "steht in der Mail", "ist geheim", "ist leer", "ist optional", "ist immer noch dasselbe",
               "wurde zurückgesetzt", "ist schwer zu tippen", "ist leicht zu erraten", "kommt per SMS", "ist unten",
               "lautet wie gehabt", "lautet wie vorher", "bleibt gleich", "ist unverändert", "ist wie immer"],
        greet=["Hallo Jonas, ", "Übrigens: ", "Info: ", "Hinweis: "], tails=[", danke", " – bitte nicht weitergeben", " :)", ", Gruß Anna"]),
    "fr": dict(
        nps=["mot de passe", "le mot de passe", "Le mot de passe", "mon mot de passe", "notre mot de passe", "votre mot de passe",
             "le code PIN", "Le code PIN", "le mdp", "Le mdp"],
        pre=["le mot de passe wifi", "Le mot de passe Wi-Fi", "le mot de passe admin"],
        quals=dict(
            for_=["pour le wifi", "pour la box", "pour l'alarme", "pour l'imprimante", "pour le réseau invité"],
            of=["du wifi", "de la box", "du routeur", "du réseau invité", "de l'imprimante", "de mon ordinateur"],
            name=["pour Marie", "de Jean", "pour mamie", "de M. Dubois"],
            place=["du chalet à Annecy", "du bureau de Lyon", "de l'appartement à Paris", "de la maison de campagne"],
            bracket=["(wifi)", "[box]", "(nouveau)", "(invité)", "(bureau)", "[NAS]"]),
        joins=["est", "était", "est maintenant", "sera", "reste", "c'est"],
        keeps=["est sur le frigo", "est collé sur le frigo", "est le même qu'avant", "est toujours le même", "est obligatoire",
               "a été changé hier", "est trop court", "est incorrect", "est faux", "a expiré", "est expiré", "est au dos de la box",
               "est dans le tiroir", "est dans le gestionnaire de mots de passe", "est ci-dessous", "est inconnu",
               "est sensible à la casse", "est toujours l'ancien", "est sur l'étiquette", "est dans le mail", "est vide",
               "est facultatif", "a été réinitialisé", "est noté dans le carnet", "est secret", "sera envoyé par SMS",
               "est difficile à taper"],
        greet=["Salut Paul, ", "Pour info : ", "Rappel : "], tails=[", merci", " :)", ", bises", " – à plus"]),
    "es": dict(
        nps=["contraseña", "la contraseña", "La contraseña", "mi contraseña", "nuestra contraseña", "su contraseña", "la clave",
             "La clave", "*el PIN", "*El PIN", "*el código PIN"],
        pre=["la clave wifi", "La contraseña WiFi"],
        quals=dict(
            for_=["para el wifi", "para el router", "para la alarma"],
            of=["del wifi", "de la red de invitados", "del router", "del módem", "de la impresora", "de mi portátil"],
            name=["para Juan", "de María", "para la abuela", "del señor García"],
            place=["de la casa de Sevilla", "de la oficina de Madrid", "del piso en Valencia", "de la casa del pueblo"],
            bracket=["(wifi)", "[router]", "(nueva)", "(invitados)", "(oficina)"]),
        joins=["es", "era", "ahora es", "sigue siendo", "será"],
        keeps=["está en la carta", "está en la nevera", "está pegada en la nevera", "es la misma de antes", "es la misma que antes",
               "es obligatoria", "se cambió ayer", "es demasiado corta", "es incorrecta", "ha caducado", "está caducada",
               "está detrás del router", "está en el cajón", "está en el gestor de contraseñas", "está abajo", "es desconocida",
               "distingue mayúsculas y minúsculas", "sigue siendo la antigua", "está en la etiqueta", "está en el correo",
               "está vacía", "es opcional", "se ha restablecido", "está apuntada en la libreta", "es secreta"],
        greet=["Hola Ana, ", "Para que lo sepas: ", "Recordatorio: "], tails=[", gracias", " :)", ", saludos", " – un beso"]),
    "it": dict(
        nps=["password", "la password", "La password", "la mia password", "la tua password", "la nostra password", "*il PIN",
             "*Il PIN", "*il codice PIN", "la parola d'ordine"],
        pre=["la password wifi", "La password del Wi-Fi"],
        quals=dict(
            for_=["per il wifi", "per il router", "per l'allarme", "per la stampante"],
            of=["del wifi", "della rete ospiti", "del router", "del modem", "della stampante", "del mio portatile"],
            name=["per Marco", "di Giulia", "per la nonna", "del signor Rossi"],
            place=["della casa al mare", "dell'ufficio di Milano", "dell'appartamento a Roma", "della baita in montagna"],
            bracket=["(wifi)", "[router]", "(nuova)", "(ospiti)", "(ufficio)"]),
        joins=["è", "era", "ora è", "adesso è", "sarà", "rimane"],
        keeps=["è sul frigo", "è attaccata al frigo", "è la stessa di prima", "è obbligatoria", "è stata cambiata ieri",
               "è troppo corta", "è sbagliata", "è scaduta", "è dietro il router", "è nel cassetto", "è nel gestore delle password",
               "è qui sotto", "è sconosciuta", "è sempre quella vecchia", "è sull'etichetta", "è nella mail", "è vuota",
               "è facoltativa", "è stata reimpostata", "è scritta sul quaderno", "è segreta"],
        greet=["Ciao Luca, ", "Per info: ", "Promemoria: "], tails=[", grazie", " :)", ", ciao", " – a dopo"]),
    "pt": dict(
        nps=["senha", "a senha", "A senha", "minha senha", "a minha senha", "nossa senha", "sua senha", "*o PIN", "*O PIN",
             "a palavra-passe", "A palavra-passe"],
        pre=["a senha wifi", "A senha do Wi-Fi"],
        quals=dict(
            for_=["para o wifi", "para o roteador", "para o alarme"],
            of=["do wifi", "da rede de convidados", "do roteador", "do router", "da impressora", "do meu notebook"],
            name=["para o João", "da Maria", "para a vovó", "do senhor Silva"],
            place=["da casa de praia", "do escritório em Lisboa", "do apartamento em São Paulo", "da casa em Braga"],
            bracket=["(wifi)", "[roteador]", "(nova)", "(convidados)"]),
        joins=["é", "era", "agora é", "continua sendo", "será"],
        keeps=["está na geladeira", "está colada no frigorífico", "é a mesma de antes", "é obrigatória", "foi trocada ontem",
               "foi alterada ontem", "é muito curta", "está errada", "expirou", "está atrás do roteador", "está na gaveta",
               "está no gerenciador de senhas", "está abaixo", "é desconhecida", "continua a antiga", "está na etiqueta",
               "está no e-mail", "está vazia", "é opcional", "foi redefinida", "é secreta"],
        greet=["Oi Pedro, ", "Só para avisar: ", "Lembrete: "], tails=[", obrigado", " :)", ", abraços", " – até logo"]),
    "nl": dict(
        nps=["wachtwoord", "het wachtwoord", "Het wachtwoord", "mijn wachtwoord", "ons wachtwoord", "jouw wachtwoord",
             "uw wachtwoord", "*de pincode", "*De pincode", "het paswoord"],
        pre=["het wifi-wachtwoord", "Het wifiwachtwoord", "het routerwachtwoord"],
        quals=dict(
            for_=["voor de wifi", "voor het gastennetwerk", "voor de router", "voor de printer", "voor het alarm",
                  "voor mijn laptop"],
            of=["van de wifi", "van de router", "van de kluis"],
            name=["voor Jan", "van Sanne", "voor oma", "van meneer De Vries"],
            place=["van het huisje in Zeeland", "op kantoor in Utrecht", "van het appartement in Gent"],
            bracket=["(wifi)", "[router]", "(nieuw)", "(gast)"]),
        joins=["is", "was", "is nu", "wordt", "blijft"],
        keeps=["hangt op de koelkast", "staat op de koelkast", "is hetzelfde als eerst", "is hetzelfde als vroeger", "is verplicht",
               "is gisteren gewijzigd", "is te kort", "is fout", "is verlopen", "staat op de achterkant van de router",
               "ligt in de la", "staat in de wachtwoordmanager", "staat hieronder", "is onbekend", "is hoofdlettergevoelig",
               "is nog het oude", "staat op de sticker", "staat in de mail", "is leeg", "is optioneel", "is gereset", "is geheim"],
        greet=["Hoi Sanne, ", "Ter info: ", "Herinnering: "], tails=[", bedankt", " :)", ", groetjes", " – tot straks"]),
    "pl": dict(
        nps=["hasło", "Hasło", "moje hasło", "nasze hasło", "twoje hasło", "*PIN", "*kod PIN", "*Kod PIN"],
        pre=["hasło wifi", "Hasło Wi-Fi"],
        quals=dict(
            for_=["do wifi", "do Wi-Fi", "do routera", "do sieci dla gości", "do drukarki", "do alarmu", "do mojego laptopa"],
            of=["od wifi", "od routera", "od sejfu"],
            name=["dla Ani", "dla babci", "Marka", "dla pana Kowalskiego"],
            place=["do domku w Zakopanem", "w biurze w Krakowie", "do mieszkania w Gdańsku"],
            bracket=["(wifi)", "[router]", "(nowe)", "(goście)"]),
        joins=["to", "jest", "brzmi", "było", "to teraz"],
        keeps=["jest na lodówce", "wisi na lodówce", "jest takie samo jak wcześniej", "jest to samo co wcześniej", "jest wymagane",
               "zostało wczoraj zmienione", "jest za krótkie", "jest błędne", "wygasło", "jest na spodzie routera",
               "jest w szufladzie", "jest w menedżerze haseł", "jest poniżej", "jest nieznane", "jest wciąż stare",
               "jest na naklejce", "jest w mailu", "jest puste", "jest opcjonalne", "zostało zresetowane", "jest tajne"],
        greet=["Cześć Marek, ", "Dla info: ", "Przypomnienie: "], tails=[", dzięki", " :)", ", pozdrawiam", " – na razie"]),
    "cs": dict(
        nps=["heslo", "Heslo", "moje heslo", "naše heslo", "vaše heslo", "*PIN", "*PIN kód"],
        pre=["heslo wifi", "Heslo Wi-Fi"],
        quals=dict(
            for_=["k wifi", "na wifi", "k routeru", "pro hosty", "k tiskárně", "k alarmu", "do notebooku"],
            of=["od wifi", "od routeru", "od trezoru"],
            name=["pro Janu", "pro babičku", "pana Nováka"],
            place=["na chatu v Krkonoších", "v kanceláři v Brně", "do bytu v Praze"],
            bracket=["(wifi)", "[router]", "(nové)", "(host)"]),
        joins=["je", "bylo", "je teď", "zní", "bude"],
        keeps=["je na lednici", "visí na lednici", "je stejné jako předtím", "je povinné", "bylo včera změněno",
               "je příliš krátké", "je špatné", "vypršelo", "je na spodní straně routeru", "je v šuplíku", "je ve správci hesel",
               "je níže", "je neznámé", "je pořád to staré", "je na štítku", "je v e-mailu", "je prázdné", "je volitelné",
               "bylo resetováno", "je tajné"],
        greet=["Ahoj Jano, ", "Pro info: ", "Připomínka: "], tails=[", díky", " :)", ", zdravím", " – zatím"]),
    "sv": dict(
        nps=["lösenord", "lösenordet", "Lösenordet", "mitt lösenord", "vårt lösenord", "ditt lösenord", "*pinkoden", "*Pinkoden",
             "*PIN-koden"],
        pre=["wifi-lösenordet", "Wifilösenordet", "routerlösenordet"],
        quals=dict(
            for_=["för wifi", "till wifi", "för routern", "till gästnätverket", "för skrivaren", "till larmet", "till min laptop"],
            of=["på routern", "till kassaskåpet"],
            name=["för Anna", "till farmor", "för Erik"],
            place=["till stugan i Dalarna", "på kontoret i Malmö", "till lägenheten i Göteborg"],
            bracket=["(wifi)", "[router]", "(nytt)", "(gäst)"]),
        joins=["är", "var", "är nu", "blir"],
        keeps=["sitter på kylskåpet", "är på kylen", "är samma som förut", "är samma som innan", "krävs", "är obligatoriskt",
               "ändrades igår", "är för kort", "är fel", "har gått ut", "står på baksidan av routern", "ligger i lådan",
               "finns i lösenordshanteraren", "står nedan", "är okänt", "är skiftlägeskänsligt", "är fortfarande det gamla",
               "står på klisterlappen", "står i mejlet", "är tomt", "är valfritt", "har återställts", "är hemligt"],
        greet=["Hej Erik, ", "För kännedom: ", "Påminnelse: "], tails=[", tack", " :)", ", hälsningar", " – hörs"]),
    "da": dict(
        nps=["adgangskode", "adgangskoden", "Adgangskoden", "kodeord", "kodeordet", "Kodeordet", "min adgangskode", "*pinkoden",
             "*Pinkoden"],
        pre=["wifi-koden", "Wifi-adgangskoden", "routerens adgangskode"],
        quals=dict(
            for_=["til wifi", "til routeren", "til gæstenetværket", "til printeren", "til alarmen"],
            of=["på routeren"],
            name=["til Mette", "til mormor", "for Lars"],
            place=["til sommerhuset i Skagen", "på kontoret i Aarhus", "til lejligheden i København"],
            bracket=["(wifi)", "[router]", "(ny)", "(gæst)"]),
        joins=["er", "var", "er nu", "bliver"],
        keeps=["hænger på køleskabet", "står på køleskabet", "er den samme som før", "er påkrævet", "blev ændret i går",
               "er for kort", "er forkert", "er udløbet", "står bag på routeren", "ligger i skuffen",
               "er i adgangskodeadministratoren", "står nedenfor", "er ukendt", "er stadig den gamle", "står på klistermærket",
               "står i mailen", "er tom", "er valgfri", "er nulstillet", "er hemmelig"],
        greet=["Hej Lars, ", "Til info: ", "Påmindelse: "], tails=[", tak", " :)", ", hilsen Mette", " – vi ses"]),
    "no": dict(
        nps=["passord", "passordet", "Passordet", "mitt passord", "vårt passord", "ditt passord", "*PIN-koden", "*pinkoden"],
        pre=["wifi-passordet", "Wifipassordet", "ruterpassordet"],
        quals=dict(
            for_=["til wifi", "til ruteren", "til gjestenettet", "til skriveren", "til alarmen"],
            of=["på ruteren"],
            name=["til Kari", "til bestemor", "for Ola"],
            place=["til hytta på Geilo", "på kontoret i Bergen", "til leiligheten i Oslo"],
            bracket=["(wifi)", "[ruter]", "(nytt)", "(gjest)"]),
        joins=["er", "var", "er nå", "blir"],
        keeps=["henger på kjøleskapet", "står på kjøleskapet", "er det samme som før", "er påkrevd", "ble endret i går",
               "er for kort", "er feil", "har utløpt", "står bak på ruteren", "ligger i skuffen", "ligger i passordbehandleren",
               "står nedenfor", "er ukjent", "er fortsatt det gamle", "står på klistremerket", "står i e-posten", "er tomt",
               "er valgfritt", "er tilbakestilt", "er hemmelig"],
        greet=["Hei Ola, ", "Til info: ", "Påminnelse: "], tails=[", takk", " :)", ", hilsen Kari", " – snakkes"]),
    "hr": dict(
        nps=["lozinka", "Lozinka", "moja lozinka", "naša lozinka", "vaša lozinka", "šifra", "Šifra", "*PIN", "*PIN kod"],
        pre=["wifi lozinka", "Lozinka wifija"],
        quals=dict(
            for_=["za wifi", "za Wi-Fi", "za ruter", "za router", "za mrežu za goste", "za pisač", "za alarm"],
            of=["od wifija", "od rutera", "od sefa"],
            name=["za Anu", "za baku", "od Marka"],
            place=["za vikendicu na Braču", "u uredu u Zagrebu", "za stan u Splitu"],
            bracket=["(wifi)", "[ruter]", "(nova)", "(gost)"]),
        joins=["je", "glasi", "je sada", "je bila"],
        keeps=["je na frižideru", "stoji na hladnjaku", "je ista kao prije", "je obavezna", "je jučer promijenjena", "je prekratka",
               "je pogrešna", "je istekla", "je na poleđini rutera", "je u ladici", "je u upravitelju lozinki", "je ispod",
               "je nepoznata", "je još uvijek stara", "je na naljepnici", "je u mailu", "je prazna", "nije obavezna",
               "je resetirana", "je tajna"],
        greet=["Bok Ivane, ", "Za info: ", "Podsjetnik: "], tails=[", hvala", " :)", ", pozdrav", " – vidimo se"]),
    "fi": dict(
        nps=["salasana", "Salasana", "minun salasanani", "meidän salasana", "*PIN-koodi", "*pin-koodi", "tunnussana"],
        pre=["wifin salasana", "Wifin salasana", "reitittimen salasana", "vierasverkon salasana", "Annan salasana",
             "hälytyksen PIN-koodi"],
        quals=dict(bracket=["(wifi)", "[reititin]", "(uusi)", "(vieras)"]),
        joins=["on", "oli", "on nyt", "on edelleen"],
        keeps=["on jääkaapin ovessa", "on sama kuin ennen", "on pakollinen", "vaihdettiin eilen", "on liian lyhyt", "on väärä",
               "on vanhentunut", "on reitittimen pohjassa", "on laatikossa", "on salasanamanagerissa", "on alla", "on tuntematon",
               "on edelleen vanha", "on tarrassa", "on sähköpostissa", "on tyhjä", "on vapaaehtoinen", "on nollattu",
               "on salainen"],
        greet=["Moi Matti, ", "Tiedoksi: ", "Muistutus: "], tails=[", kiitos", " :)", ", terveisin Anna", " – nähdään"]),
}
# The quotes a value is written in after a joining word, and the name each takes in the shape.
COPULA_QUOTES = [("bare", "", ""), ("bare", "", ""), ("bare", "", ""), ("dq", '"', '"'), ("sq", "'", "'"), ("curly", "“", "”"),
                 ("low9", "„", "“"), ("guill", "«", "»"), ("guill-sp", "« ", " »"), ("guill-nbsp", "«\u00a0", "\u00a0»"),
                 ("guill-nnbsp", "«\u202f", "\u202f»"), ("guill-rev", "»", "«"), ("single-guill", "‹", "›"),
                 ("curly-single", "‘", "’"), ("backtick", "`", "`"), ("cjk", "「", "」"), ("curly-sp", "“ ", " ”")]


def gen_copulas(ctx):
    """A label with a qualifier (or none), a joining word and a made-up value; the same openings with ordinary completions."""
    rng = ctx.rng
    codes = sorted(COPULA_LANGS)
    while True:
        code = rng.choice(codes)
        lang = COPULA_LANGS[code]
        keep = rng.random() < 0.4
        kinds = ["none", "pre"] + sorted(lang["quals"])
        kind = rng.choice(kinds)
        if kind == "pre":
            opening = rng.choice(lang["pre"])
        else:
            np = rng.choice([n for n in lang["nps"] if not (keep and n.startswith("*"))]).lstrip("*")
            opening = np
            if kind != "none":
                q = rng.choice(lang["quals"][kind])
                opening += ("" if kind == "bracket" and rng.random() < 0.15 else " ") + q
        # A greeting before it leaves the opening as written; at a line's start or after a colon it may take a capital.
        lead = rng.choice(lang["greet"]) if rng.random() < 0.12 else ""
        if not lead.endswith(", ") and rng.random() < 0.6 and opening[:1].islower():
            opening = opening[:1].upper() + opening[1:]
        elif lead.endswith(", ") and opening[:1].isupper():
            # Within a sentence: a small letter where the language writes the word so ("Hi Tom, the password …").
            first = opening.split(" ")[0]
            small = first[:1].lower() + first[1:]
            if any(w.lstrip("*") == small or w.lstrip("*").startswith(small + " ") for w in lang["nps"] + lang["pre"]):
                opening = small + opening[len(first):]
        kind = kind.rstrip("_")
        tail = rng.choice(["", "", "", ".", "!"] + lang["tails"])
        if keep:
            yield [(lead + opening + " " + rng.choice(lang["keeps"]) + tail, "")], "copulas:%s:%s:keep" % (code, kind), "keep", []
            continue
        join = rng.choice(lang["joins"])
        colon = rng.random() < 0.12
        qname, qo, qc = rng.choice(COPULA_QUOTES)
        value = rng.choice(PINS) if "PIN" in opening.upper() and rng.random() < 0.7 else secret_value(rng)
        if qname == "bare" and rng.random() < 0.3:
            tail = rng.choice([".", ",", ", ok?"]) if not tail else tail
        parts = [(lead + opening + " " + join + (":" if colon else "") + " " + qo, ""), (value, "v"), (qc + tail, "")]
        yield parts, "copulas:%s:%s:%s%s" % (code, kind, qname, "+colon" if colon else ""), "secret", [value]



# The completions set: a label (plain, with a qualifier, short, a PIN's) then a joining word or a sign, then either an
# ordinary completion (a participle with a place or a person, a future, a hint after a qualifier and a colon, a
# date after a validity word) or a made-up value in every quote kind. Written for this tool, language by language.
COMPLETION_LANGS = {
    "en": dict(
        labels=["password", "the password", "my password", "our password", "your password", "the passcode", "the passphrase"],
        pins=["PIN", "the PIN", "my PIN", "the PIN code", "the card PIN"],
        quals=["for the wifi", "for the router", "of the router", "for the guest network", "for John", "at the office",
               "(wifi)", "(WLAN)", "[router]", "(new)", "(guest)", "(alt)"],
        pinquals=["(alt)", "(card)", "(SIM)", "(new)", "for the card", "for the alarm", "of the safe", "[door]"],
        joins=["is", "was", "is now", "remains", "stays"], futures=["will be", "will now be", "is going to be"],
        done=["is printed on the box", "was shared with the team", "is written on the card", "was sent to Anna",
              "is stored in the vault", "is kept in the safe", "was given to the neighbours", "is taped under the keyboard",
              "is saved in Bitwarden", "was changed by IT", "is shown on the display", "is listed in the manual",
              "was emailed to you", "is stuck to the fridge", "was reset by the admin", "is printed on the sticker"],
        future=["will be sent by mail", "will be emailed to you", "will be provided by IT", "will be set by the admin",
                "will be changed tomorrow", "will be sent separately", "will be texted to you", "will be in the letter",
                "will be reset on Monday", "will be shared later"],
        hints=["see below", "case-sensitive", "done", "unchanged", "same as before", "ask Anna", "in the vault", "on the fridge",
               "not set", "TBD", "n/a", "printed on the box", "sent by mail", "will follow", "changed", "expired", "required",
               "optional", "see ticket", "same as the wifi"],
        dates=["is valid until {d}", "expires on {d}", "expires {d}", "is valid through {d}", "was issued on {d}",
               "will expire on {d}", "is good until {d}"],
        datefmt=["%Y-%m-%d", "%m/%d/%Y", "%d %b %Y"],
        greet=["Hi Tom, ", "FYI ", "Note: ", "Reminder: "], tails=[", thanks", " :)", " btw"]),
    "de": dict(
        labels=["Passwort", "das Passwort", "mein Passwort", "unser Passwort", "Ihr Passwort", "das Kennwort", "Kennwort"],
        pins=["PIN", "die PIN", "meine PIN", "die Karten-PIN", "der PIN-Code"],
        quals=["für das WLAN", "fürs WLAN", "für den Router", "vom Router", "des Routers", "für Oma", "im Büro",
               "(WLAN)", "[Router]", "(neu)", "(Gast)", "(alt)"],
        pinquals=["(alt)", "(Karte)", "(SIM)", "(neu)", "für die Karte", "der Alarmanlage", "vom Tresor", "[Tür]"],
        joins=["ist", "lautet", "war", "ist jetzt", "heißt"], futures=["bleibt", "lautet ab morgen", "ist ab Montag"],
        done=["steht auf dem Router", "steht auf der Karte", "ist auf die Rückseite gedruckt", "wurde an Anna geschickt",
              "liegt im Tresor", "ist im Handbuch angegeben", "wurde vom Admin geändert", "ist im Safe hinterlegt",
              "klebt unter der Tastatur", "wurde dem Team mitgeteilt", "steht auf dem Aufkleber", "ist auf dem Display zu sehen",
              "wurde per Mail verschickt", "liegt bei den Unterlagen"],
        future=["wird per Post geschickt", "wird per SMS zugeschickt", "wird später mitgeteilt", "wird vom Admin gesetzt",
                "wird morgen geändert", "wird separat verschickt", "kommt mit der Post", "bleibt gleich", "bleibt unverändert",
                "wird am Montag zurückgesetzt"],
        hints=["siehe unten", "erledigt", "unverändert", "wie vorher", "steht auf dem Router", "folgt per Post", "kommt per SMS",
               "frag Anna", "im Tresor", "keine", "noch offen", "abgelaufen", "Groß-/Kleinschreibung beachten", "fertig",
               "siehe Ticket", "wie beim WLAN"],
        dates=["ist gültig bis {d}", "gilt bis {d}", "läuft am {d} ab", "läuft ab am {d}", "ist bis {d} gültig",
               "wurde am {d} ausgestellt"],
        datefmt=["%d.%m.%Y", "%Y-%m-%d", "%d.%m.%y"],
        greet=["Hallo Jonas, ", "Übrigens: ", "Hinweis: "], tails=[", danke", " :)", ", Gruß Anna"]),
    "fr": dict(
        labels=["mot de passe", "le mot de passe", "mon mot de passe", "notre mot de passe", "votre mot de passe", "le mdp"],
        pins=["code PIN", "le code PIN", "mon code PIN", "le PIN", "le code de la carte"],
        quals=["du wifi", "de la box", "pour le wifi", "du routeur", "de Jean", "du bureau", "(wifi)", "[box]", "(nouveau)",
               "(invité)", "(ancien)"],
        pinquals=["(carte)", "(SIM)", "(nouveau)", "de la carte", "de l'alarme", "du coffre", "[porte]"],
        joins=["est", "était", "est maintenant", "reste", "c'est"], futures=["sera", "restera", "sera désormais"],
        done=["est écrit sur la box", "est imprimé sur la carte", "a été envoyé à Marie", "a été partagé avec l'équipe",
              "est rangé dans le coffre", "est indiqué dans le manuel", "a été changé par l'admin", "est affiché sur l'écran",
              "est collé sous le clavier", "est noté dans le carnet", "a été envoyé par mail", "est inscrit sur l'étiquette"],
        future=["sera envoyé par courrier", "sera envoyé par SMS", "sera communiqué plus tard", "sera fourni par le service informatique",
                "sera changé demain", "sera envoyé séparément", "sera réinitialisé lundi", "restera le même", "sera indiqué dans le mail"],
        hints=["voir ci-dessous", "fait", "inchangé", "comme avant", "sur la box", "envoyé par SMS", "à venir", "demander à Marie",
               "dans le coffre", "aucun", "expiré", "sensible à la casse", "voir le ticket", "idem"],
        dates=["est valable jusqu'au {d}", "expire le {d}", "a expiré le {d}", "est valide jusqu'au {d}", "expirera le {d}"],
        datefmt=["%d/%m/%Y", "%Y-%m-%d", "%d.%m.%Y"],
        greet=["Salut Paul, ", "Pour info : ", "Rappel : "], tails=[", merci", " :)", ", bises"]),
    "es": dict(
        labels=["contraseña", "la contraseña", "mi contraseña", "nuestra contraseña", "su contraseña", "la clave"],
        pins=["PIN", "el PIN", "mi PIN", "el código PIN", "el pin de la tarjeta"],
        quals=["del wifi", "para el wifi", "del router", "de la red de invitados", "de María", "de la oficina", "(wifi)",
               "[router]", "(nueva)", "(invitados)", "(antigua)"],
        pinquals=["(tarjeta)", "(SIM)", "(nuevo)", "de la tarjeta", "de la alarma", "de la caja fuerte", "[puerta]"],
        joins=["es", "era", "ahora es", "sigue siendo"], futures=["será", "seguirá siendo", "va a ser"],
        done=["está escrita en la tarjeta", "está impresa en la caja", "fue enviada a Juan", "está guardada en la caja fuerte",
              "se compartió con el equipo", "está indicada en el manual", "fue cambiada por el administrador",
              "está pegada debajo del teclado", "aparece en la pantalla", "está apuntada en la libreta"],
        donepin=["está escrito en la tarjeta", "está impreso en la caja", "fue enviado a Juan", "está guardado en la caja fuerte",
                 "se compartió con el equipo", "está indicado en el manual", "fue cambiado por el administrador",
                 "aparece en la pantalla", "está apuntado en la libreta"],
        future=["se enviará por correo", "se enviará por SMS", "se comunicará más tarde", "será enviada por correo",
                "será cambiada mañana", "será la misma", "se enviará por separado"],
        futurepin=["se enviará por correo", "se enviará por SMS", "se comunicará más tarde", "será enviado por correo",
                   "será cambiado mañana", "será el mismo"],
        hints=["ver abajo", "hecho", "sin cambios", "igual que antes", "en la tarjeta", "llega por SMS", "pregunta a Juan",
               "ninguna", "caducada", "distingue mayúsculas", "ver el ticket"],
        dates=["es válido hasta el {d}", "caduca el {d}", "vence el {d}", "caducó el {d}", "es válido hasta {d}"],
        datefmt=["%d/%m/%Y", "%Y-%m-%d", "%d-%m-%Y"],
        greet=["Hola Ana, ", "Para que lo sepas: ", "Recordatorio: "], tails=[", gracias", " :)", ", saludos"]),
    "it": dict(
        labels=["password", "la password", "la mia password", "la tua password", "la nostra password", "la parola d'ordine"],
        pins=["PIN", "il PIN", "il mio PIN", "il codice PIN", "il PIN della carta"],
        quals=["del wifi", "per il wifi", "del router", "della rete ospiti", "di Giulia", "dell'ufficio", "(wifi)", "[router]",
               "(nuova)", "(ospiti)", "(vecchia)"],
        pinquals=["(carta)", "(SIM)", "(nuovo)", "della carta", "dell'allarme", "della cassaforte", "[porta]"],
        joins=["è", "era", "ora è", "adesso è", "rimane", "resta"], futures=["sarà", "resterà", "sarà d'ora in poi"],
        done=["è scritta sulla scatola", "è stampata sulla scheda", "è stata inviata a Marco", "è stata condivisa con il team",
              "è custodita nella cassaforte", "è indicata nel manuale", "è stata cambiata dall'amministratore",
              "è attaccata sotto la tastiera", "è annotata sul quaderno"],
        donepin=["è scritto sulla scatola", "è stampato sulla scheda", "è stato inviato a Marco", "è stato condiviso con il team",
                 "è indicato nel manuale", "è stato cambiato dall'amministratore", "è annotato sul quaderno"],
        future=["sarà inviata per email", "sarà inviata per posta", "sarà comunicata più tardi", "sarà cambiata domani",
                "sarà la stessa", "arriverà per SMS"],
        futurepin=["sarà inviato per email", "sarà inviato per posta", "sarà comunicato più tardi", "sarà cambiato domani",
                   "sarà lo stesso", "arriverà per SMS"],
        hints=["vedi sotto", "fatto", "invariata", "come prima", "sulla scatola", "arriva per SMS", "chiedi a Marco", "nessuna",
               "scaduta", "vedi ticket"],
        dates=["è valido fino al {d}", "scade il {d}", "è scaduto il {d}", "vale fino al {d}"],
        datefmt=["%d/%m/%Y", "%Y-%m-%d", "%d.%m.%Y"],
        greet=["Ciao Luca, ", "Per info: ", "Promemoria: "], tails=[", grazie", " :)", ", ciao"]),
    "pt": dict(
        labels=["senha", "a senha", "minha senha", "a minha senha", "nossa senha", "a palavra-passe"],
        pins=["PIN", "o PIN", "meu PIN", "o código PIN", "o PIN do cartão"],
        quals=["do wifi", "para o wifi", "do roteador", "da rede de convidados", "da Maria", "do escritório", "(wifi)",
               "[roteador]", "(nova)", "(convidados)", "(antiga)"],
        pinquals=["(cartão)", "(SIM)", "(novo)", "do cartão", "do alarme", "do cofre", "[porta]"],
        joins=["é", "era", "agora é", "continua sendo"], futures=["será", "continuará sendo", "vai ser"],
        done=["está escrita no cartão", "está impressa na caixa", "foi enviada para o João", "foi compartilhada com a equipe",
              "está guardada no cofre", "está indicada no manual", "foi alterada pelo administrador", "está colada debaixo do teclado"],
        donepin=["está escrito no cartão", "está impresso na caixa", "foi enviado para o João", "foi compartilhado com a equipe",
                 "está guardado no cofre", "foi alterado pelo administrador"],
        future=["será enviada por e-mail", "será enviada pelo correio", "será informada mais tarde", "será trocada amanhã",
                "será a mesma", "chegará por SMS"],
        futurepin=["será enviado por e-mail", "será enviado pelo correio", "será informado mais tarde", "será trocado amanhã",
                   "será o mesmo", "chegará por SMS"],
        hints=["ver abaixo", "feito", "sem alteração", "igual a antes", "no cartão", "chega por SMS", "pergunte ao João",
               "nenhuma", "expirada", "ver o chamado"],
        dates=["é válido até {d}", "expira em {d}", "vence em {d}", "expirou em {d}"],
        datefmt=["%d/%m/%Y", "%Y-%m-%d", "%d-%m-%Y"],
        greet=["Oi Pedro, ", "Só para avisar: ", "Lembrete: "], tails=[", obrigado", " :)", ", abraços"]),
    "nl": dict(
        labels=["wachtwoord", "het wachtwoord", "mijn wachtwoord", "ons wachtwoord", "jouw wachtwoord", "het paswoord"],
        pins=["pincode", "de pincode", "mijn pincode", "de PIN", "de pincode van de pas"],
        quals=["voor de wifi", "van de wifi", "van de router", "voor het gastennetwerk", "van Sanne", "op kantoor", "(wifi)",
               "[router]", "(nieuw)", "(gast)", "(oud)"],
        pinquals=["(pas)", "(SIM)", "(nieuw)", "van de pas", "van het alarm", "van de kluis", "[deur]"],
        joins=["is", "was", "is nu"], futures=["wordt", "blijft", "wordt vanaf maandag"],
        done=["staat op de doos", "is op de kaart gedrukt", "is gedeeld met het team", "is naar Jan gestuurd",
              "ligt in de kluis", "staat in de handleiding", "is door de beheerder gewijzigd", "zit onder het toetsenbord geplakt",
              "staat op het display", "is per mail verstuurd"],
        future=["wordt per post verstuurd", "wordt per sms gestuurd", "wordt later doorgegeven", "wordt morgen gewijzigd",
                "wordt door de beheerder ingesteld", "blijft hetzelfde", "blijft ongewijzigd", "komt met de post"],
        hints=["zie hieronder", "gedaan", "ongewijzigd", "zoals eerst", "op de doos", "komt per post", "vraag Jan", "geen",
               "verlopen", "hoofdlettergevoelig", "zie ticket"],
        dates=["is geldig tot {d}", "verloopt op {d}", "is verlopen op {d}", "geldt tot {d}"],
        datefmt=["%d-%m-%Y", "%Y-%m-%d", "%d/%m/%Y"],
        greet=["Hoi Sanne, ", "Ter info: ", "Herinnering: "], tails=[", bedankt", " :)", ", groetjes"]),
    "pl": dict(
        labels=["hasło", "moje hasło", "nasze hasło", "twoje hasło", "Hasło"],
        pins=["PIN", "kod PIN", "mój PIN", "PIN do karty"],
        quals=["do wifi", "do routera", "od routera", "do sieci dla gości", "dla babci", "w biurze", "(wifi)", "[router]",
               "(nowe)", "(goście)", "(stare)"],
        pinquals=["(karta)", "(SIM)", "(nowy)", "do karty", "do alarmu", "do sejfu", "[drzwi]"],
        joins=["to", "jest", "brzmi", "było", "to teraz"], futures=["będzie", "pozostanie", "będzie teraz"],
        done=["jest wydrukowane na pudełku", "zostało wysłane do Ani", "jest zapisane na karcie", "zostało udostępnione zespołowi",
              "jest w sejfie", "jest podane w instrukcji", "zostało zmienione przez administratora", "jest przyklejone pod klawiaturą"],
        donepin=["jest wydrukowany na karcie", "został wysłany pocztą", "jest zapisany w notesie", "został zmieniony przez bank",
                 "jest podany w liście"],
        future=["zostanie wysłane pocztą", "zostanie wysłane SMS-em", "zostanie podane później", "będzie zmienione jutro",
                "będzie takie samo", "przyjdzie mailem"],
        futurepin=["zostanie wysłany pocztą", "zostanie wysłany SMS-em", "zostanie podany później", "będzie taki sam",
                   "przyjdzie listem"],
        hints=["patrz niżej", "zrobione", "bez zmian", "jak wcześniej", "na pudełku", "przyjdzie SMS-em", "zapytaj Anię", "brak",
               "wygasło", "zobacz zgłoszenie"],
        dates=["jest ważny do {d}", "wygasa {d}", "traci ważność {d}", "wygasł {d}"],
        datefmt=["%d.%m.%Y", "%Y-%m-%d", "%d/%m/%Y"],
        greet=["Cześć Marek, ", "Dla info: ", "Przypomnienie: "], tails=[", dzięki", " :)", ", pozdrawiam"]),
    "cs": dict(
        labels=["heslo", "moje heslo", "naše heslo", "vaše heslo", "Heslo"],
        pins=["PIN", "PIN kód", "můj PIN", "PIN ke kartě"],
        quals=["k wifi", "na wifi", "k routeru", "od routeru", "pro hosty", "pro babičku", "v kanceláři", "(wifi)", "[router]",
               "(nové)", "(staré)"],
        pinquals=["(karta)", "(SIM)", "(nový)", "ke kartě", "k alarmu", "od trezoru", "[dveře]"],
        joins=["je", "bylo", "je teď", "zní", "zůstává"], futures=["bude", "zůstane", "bude teď"],
        done=["je napsané na krabici", "je vytištěné na kartě", "bylo posláno Janě", "bylo sdíleno s týmem", "je v trezoru",
              "je uvedené v návodu", "bylo změněno správcem", "je nalepené pod klávesnicí"],
        donepin=["je napsaný na kartě", "byl poslán poštou", "je uvedený v dopise", "byl změněn bankou"],
        future=["bude posláno poštou", "bude zasláno SMS", "bude sděleno později", "bude zítra změněno", "bude stejné",
                "přijde e-mailem"],
        futurepin=["bude poslán poštou", "bude zaslán SMS", "bude sdělen později", "bude stejný", "přijde dopisem"],
        hints=["viz níže", "hotovo", "beze změny", "jako předtím", "na krabici", "přijde SMS", "zeptej se Jany", "žádné",
               "vypršelo", "viz tiket"],
        dates=["je platný do {d}", "vyprší {d}", "platí do {d}", "vypršel {d}"],
        datefmt=["%d.%m.%Y", "%Y-%m-%d", "%d. %m. %Y"],
        greet=["Ahoj Jano, ", "Pro info: ", "Připomínka: "], tails=[", díky", " :)", ", zdravím"]),
    "sv": dict(
        labels=["lösenord", "lösenordet", "mitt lösenord", "vårt lösenord", "ditt lösenord"],
        pins=["PIN", "pinkoden", "PIN-koden", "min pinkod", "kortets pinkod"],
        quals=["för wifi", "till wifi", "till routern", "på routern", "till gästnätverket", "för Anna", "på kontoret", "(wifi)",
               "[router]", "(nytt)", "(gäst)", "(gammalt)"],
        pinquals=["(kort)", "(SIM)", "(ny)", "till kortet", "till larmet", "till kassaskåpet", "[dörr]"],
        joins=["är", "var", "är nu"], futures=["blir", "förblir", "blir från måndag"],
        done=["står på kartongen", "är tryckt på kortet", "skickades till Erik", "delades med teamet", "ligger i kassaskåpet",
              "står i manualen", "ändrades av admin", "sitter under tangentbordet", "står på displayen", "skickades med mejl"],
        future=["skickas med posten", "kommer att skickas med posten", "skickas via sms", "meddelas senare", "ändras imorgon",
                "blir detsamma", "blir oförändrat", "kommer med posten"],
        hints=["se nedan", "klart", "oförändrat", "som förut", "på kartongen", "kommer med posten", "fråga Erik", "inget",
               "utgånget", "se ärendet"],
        dates=["är giltig till {d}", "går ut {d}", "gäller till {d}", "gick ut {d}", "går ut den {d}"],
        datefmt=["%Y-%m-%d", "%d/%m/%Y", "%d.%m.%Y"],
        greet=["Hej Erik, ", "För kännedom: ", "Påminnelse: "], tails=[", tack", " :)", ", hälsningar"]),
    "da": dict(
        labels=["adgangskode", "adgangskoden", "kodeordet", "min adgangskode", "vores adgangskode"],
        pins=["PIN", "pinkoden", "PIN-koden", "min pinkode", "kortets pinkode"],
        quals=["til wifi", "til routeren", "på routeren", "til gæstenetværket", "til mormor", "på kontoret", "(wifi)",
               "[router]", "(ny)", "(gæst)", "(gammel)"],
        pinquals=["(kort)", "(SIM)", "(ny)", "til kortet", "til alarmen", "til pengeskabet", "[dør]"],
        joins=["er", "var", "er nu"], futures=["bliver", "forbliver", "bliver fra mandag"],
        done=["står på kassen", "er trykt på kortet", "blev sendt til Lars", "blev delt med teamet", "ligger i pengeskabet",
              "står i manualen", "blev ændret af admin", "sidder under tastaturet", "står på displayet", "blev sendt på mail"],
        future=["bliver sendt med posten", "sendes med posten", "bliver sendt på sms", "oplyses senere", "bliver ændret i morgen",
                "bliver den samme", "forbliver uændret", "kommer med posten"],
        hints=["se nedenfor", "færdig", "uændret", "som før", "på kassen", "kommer med posten", "spørg Lars", "ingen", "udløbet",
               "se sagen"],
        dates=["er gyldig til {d}", "udløber den {d}", "udløber {d}", "gælder til {d}", "udløb den {d}"],
        datefmt=["%d.%m.%Y", "%Y-%m-%d", "%d/%m/%Y"],
        greet=["Hej Lars, ", "Til info: ", "Påmindelse: "], tails=[", tak", " :)", ", hilsen Mette"]),
    "no": dict(
        labels=["passord", "passordet", "mitt passord", "vårt passord", "ditt passord"],
        pins=["PIN", "PIN-koden", "pinkoden", "min PIN-kode", "kortets PIN-kode"],
        quals=["til wifi", "til ruteren", "på ruteren", "til gjestenettet", "til bestemor", "på kontoret", "(wifi)", "[ruter]",
               "(nytt)", "(gjest)", "(gammelt)"],
        pinquals=["(kort)", "(SIM)", "(ny)", "til kortet", "til alarmen", "til safen", "[dør]"],
        joins=["er", "var", "er nå"], futures=["blir", "forblir", "blir fra mandag"],
        done=["står på esken", "er trykket på kortet", "ble sendt til Ola", "ble delt med teamet", "ligger i safen",
              "står i bruksanvisningen", "ble endret av admin", "sitter under tastaturet", "står på skjermen", "ble sendt på e-post"],
        future=["blir sendt i posten", "sendes med posten", "blir sendt på sms", "kommer senere", "blir endret i morgen",
                "blir det samme", "forblir uendret", "kommer i posten"],
        hints=["se nedenfor", "ferdig", "uendret", "som før", "på esken", "kommer i posten", "spør Ola", "ingen", "utløpt",
               "se saken"],
        dates=["er gyldig til {d}", "utløper {d}", "gjelder til {d}", "utløp {d}", "utløper den {d}"],
        datefmt=["%d.%m.%Y", "%Y-%m-%d", "%d/%m/%Y"],
        greet=["Hei Ola, ", "Til info: ", "Påminnelse: "], tails=[", takk", " :)", ", hilsen Kari"]),
}
COMPLETION_SHORTS = ["pw", "Pw", "PW", "pwd", "Pwd", "PWD"]
COMPLETION_SHORT_QUALS = ["(WLAN)", "(wifi)", "[router]", "(alt)", "(new)", "(guest)", "(NAS)", "(2)"]
# Signs after a label, by kind: a colon or an equals sign, an arrow.
COMPLETION_SIGNS = [":", ": ", " : ", "=", " = ", "：", ":  ", "\u00a0: "]
COMPLETION_ARROWS = ["->", " -> ", "=>", " => ", "→", " → ", ":=", " := "]
# Quotes around a value, with blanks inside some of them.
COMPLETION_QUOTES = COPULA_QUOTES + [("dq-sp", '" ', ' "'), ("sq-sp", "' ", " '"), ("low9-sp", "„ ", " “"),
                                     ("guill-rev-sp", "» ", " «"), ("cjk-sp", "「 ", " 」"), ("double-cjk", "『", "』"),
                                     ("curly-single-sp", "‘ ", " ’")]
# Names of settings in code that hold a count or a switch about a password or a PIN, not the secret.
COMPLETION_CODE_NAMES = ["hidePin", "showPin", "hasPassword", "showPassword", "pinCount", "pinLength", "maxPinAttempts",
                         "passwordMinLength", "passwordMaxAge", "requirePin", "usePin", "pinRetries", "passwordExpiryDays",
                         "isPasswordSet", "pinEnabled", "passwordChanged", "savePassword", "rememberPassword",
                         "passwordHistory", "pinTimeout", "hide_pin", "has_password", "pin_length", "password_min_length",
                         "max_pin_attempts", "require_password", "passcodeLength", "askForPin"]
COMPLETION_CODE_VALUES = ["3600", "4", "6", "12", "3", "90", "0", "300", "true", "false", "True", "False", "1", "5", "8"]


def completion_date(rng, fmt):
    import datetime
    d = datetime.date(2026, 1, 1) + datetime.timedelta(days=rng.randrange(4 * 365))
    return d.strftime(fmt)


def gen_completions(ctx):
    """Labels followed by what people write after them: ordinary completions to keep, and made-up values to hide."""
    rng = ctx.rng
    codes = sorted(COMPLETION_LANGS)
    while True:
        if rng.random() < 0.05:
            # A setting's name in code, an arrow and a count or a switch.
            name = rng.choice(COMPLETION_CODE_NAMES)
            arrow = rng.choice(["->", " -> ", "=>", " => ", "→", " → ", " := "])
            style = "snake" if "_" in name else "camel"
            line = rng.choice(["", "", "# ", "// ", "  ", "- ", "* "]) + name + arrow + rng.choice(COMPLETION_CODE_VALUES)
            yield [(line + rng.choice(["", "", ",", ";"]), "")], "completions:code:%s:%s:keep" % (style, arrow.strip()), "keep", []
            continue
        code = rng.choice(codes)
        lang = COMPLETION_LANGS[code]
        keep = rng.random() < 0.4
        kind = rng.choice(["plain", "qual", "short", "shortqual", "pin", "pinqual"])
        pin = kind.startswith("pin")
        if kind.startswith("short"):
            opening = rng.choice(COMPLETION_SHORTS)
        else:
            # The first three PIN labels of each language carry no qualifier of their own.
            opening = rng.choice((lang["pins"][:3] if kind == "pinqual" else lang["pins"]) if pin else lang["labels"])
        if kind.endswith("qual"):
            quals = COMPLETION_SHORT_QUALS + lang["quals"][-5:] if kind == "shortqual" else lang["pinquals" if pin else "quals"]
            q = rng.choice(quals)
            opening += ("" if q[:1] in "([" and rng.random() < 0.15 else " ") + q
        lead = rng.choice(lang["greet"]) if rng.random() < 0.1 else ""
        if not lead.endswith(", ") and rng.random() < 0.6 and opening[:1].islower():
            opening = opening[:1].upper() + opening[1:]
        tail = rng.choice(["", "", "", ".", "!"] + lang["tails"])
        if keep:
            # A date only after a PIN's label, and only where a validity word says it is no PIN.
            what = rng.choice(["done", "future"] + (["hint"] if kind.endswith("qual") else []) + (["date"] if pin else []))
            if what == "hint":
                # A hint after the qualifier and a colon.
                rest = rng.choice([":", ": ", " : ", "：", ":  "]) + rng.choice(lang["hints"])
            elif what == "date":
                rest = rng.choice([" ", " ", ": "]) + rng.choice(lang["dates"]).format(d=completion_date(rng, rng.choice(lang["datefmt"])))
                first, _, after = rest[2:].partition(" ")
                if rest.startswith(": ") and first in ("is", "ist", "est", "es", "è", "é", "jest", "je", "är", "er"):
                    # After a colon the joining word is left out: "PIN (card): valid until …".
                    rest = ": " + after
            else:
                words = lang.get(what + "pin", lang[what]) if pin else lang[what]
                rest = " " + rng.choice(words)
            yield [(lead + opening + rest + tail, "")], "completions:%s:%s:%s:keep" % (code, kind, what), "keep", []
            continue
        r = rng.random()
        if r < 0.3:
            join, jname = rng.choice(COMPLETION_SIGNS), "sign"
        elif r < 0.45:
            join, jname = rng.choice(COMPLETION_ARROWS), "arrow"
        elif r < 0.75:
            join, jname = " " + rng.choice(lang["joins"]) + " ", "word"
        else:
            join, jname = " " + rng.choice(lang["futures"]) + " ", "future"
        if jname in ("word", "future") and rng.random() < 0.12:
            join, jname = join.rstrip() + ": ", jname + "+colon"
        qname, qo, qc = rng.choice(COMPLETION_QUOTES)
        value = rng.choice(PINS) if pin and rng.random() < 0.75 else secret_value(rng)
        if qname == "bare" and not tail and rng.random() < 0.3:
            tail = rng.choice([".", ",", ", ok?"])
        parts = [(lead + opening + join + qo, ""), (value, "v"), (qc + tail, "")]
        yield parts, "completions:%s:%s:%s:%s" % (code, kind, jname, qname), "secret", [value]


# The signs set: the places where a value follows a sign or a word that earlier sets hold only a few of. A PIN's
# or a short label with a qualifier before a future or a "now" (`PIN (neu) bleibt 2468`, `Pw (WLAN) will be …`);
# ":=" and "=>" after label words of many languages, then a made-up value, a PIN's digits, a reference, a hint or a
# count; command lines that carry a password and the same commands where the flag is a port, a prompt or a
# reference; SQL; a key and its value apart by a tab; other languages' words for an API key; SSHPASS and
# PGPASSWORD as keys; HTML cells and tags with a label and a hint or a value; Go's `cmp.Or` with a literal
# fallback; camel keys ending in "Pass" and their look-alikes; hints after a qualifier and a colon. Written for
# this tool, language by language; it does not read the label table.
SIGN_FUTURE_LANGS = {
    "en": dict(pins=["PIN", "PIN code", "The PIN", "the PIN"], shorts=["pw", "Pw", "PW", "pwd", "PWD"],
               quals=["(new)", "(SIM)", "(card)", "[door]", "(alarm)", "for the card", "for the safe", "(SIM 2)", "[garage]"],
               shortquals=["(WLAN)", "(wifi)", "[router]", "(NAS)", "(guest)", "for the NAS", "(new)"],
               futures=["will be", "will stay", "will now be", "is going to be", "is now", "becomes", "will become",
                        "from Monday is", "stays"],
               keeps=["will be sent by mail", "will stay the same", "is now in the vault", "will be 6 digits", "is now 4 digits long",
                      "will be texted to you", "stays unchanged", "will be changed tomorrow", "is now set", "becomes valid on Monday",
                      "will be on the letter", "is now required"]),
    "de": dict(pins=["PIN", "PIN-Code", "Die PIN", "die PIN"], shorts=["pw", "Pw", "PW", "Pwd", "PWD", "Kennw."],
               quals=["(neu)", "(SIM)", "(Karte)", "[Tür]", "(Alarm)", "für die Karte", "vom Tresor", "(Haustür)", "[Garage]"],
               shortquals=["(WLAN)", "(Router)", "[NAS]", "(Gast)", "fürs WLAN", "(neu)"],
               futures=["bleibt", "wird", "ist ab jetzt", "lautet ab morgen", "ist jetzt", "wird ab Montag", "lautet künftig"],
               keeps=["wird per Post geschickt", "bleibt gleich", "bleibt unverändert", "ist jetzt im Tresor", "wird 6 Stellen haben",
                      "wird per SMS zugestellt", "ist ab jetzt Pflicht", "wird morgen geändert", "lautet wie vorher",
                      "ist jetzt gesetzt"]),
    "fr": dict(pins=["PIN", "code PIN", "Le code PIN", "le PIN"], shorts=["mdp", "Mdp", "MDP", "pw", "PW"],
               quals=["(nouveau)", "(SIM)", "(carte)", "[porte]", "(alarme)", "de la carte", "du coffre"],
               shortquals=["(wifi)", "(box)", "[NAS]", "(invité)", "du wifi", "(nouveau)"],
               futures=["sera", "restera", "deviendra", "est désormais", "sera désormais", "est maintenant"],
               keeps=["sera envoyé par courrier", "restera le même", "est désormais dans le coffre", "sera envoyé par SMS",
                      "deviendra obligatoire", "est maintenant changé", "sera communiqué plus tard", "restera inchangé"]),
    "es": dict(pins=["PIN", "código PIN", "El PIN", "el pin"], shorts=["pw", "PW", "pwd", "Pwd"],
               quals=["(nuevo)", "(SIM)", "(tarjeta)", "[puerta]", "(alarma)", "de la tarjeta", "de la caja fuerte"],
               shortquals=["(wifi)", "(router)", "[NAS]", "(invitados)", "del wifi", "(nueva)"],
               futures=["será", "seguirá siendo", "pasará a ser", "ahora es", "va a ser", "desde el lunes es"],
               keeps=["se enviará por correo", "seguirá siendo el mismo", "ahora está en la caja fuerte", "será enviado por SMS",
                      "pasará a ser obligatorio", "ahora es obligatorio", "se comunicará más tarde", "será de 6 dígitos"]),
    "it": dict(pins=["PIN", "codice PIN", "Il PIN", "il codice PIN"], shorts=["pw", "PW", "pwd"],
               quals=["(nuovo)", "(SIM)", "(carta)", "[porta]", "(allarme)", "della carta", "della cassaforte"],
               shortquals=["(wifi)", "(router)", "[NAS]", "(ospiti)", "del wifi", "(nuova)"],
               futures=["sarà", "resterà", "diventa", "ora è", "diventerà", "da lunedì è"],
               keeps=["sarà inviato per posta", "resterà lo stesso", "ora è nella cassaforte", "arriverà per SMS",
                      "diventa obbligatorio", "sarà comunicato più tardi", "sarà di 6 cifre"]),
    "pt": dict(pins=["PIN", "código PIN", "O PIN", "o código PIN"], shorts=["pw", "PW", "pwd"],
               quals=["(novo)", "(SIM)", "(cartão)", "[porta]", "(alarme)", "do cartão", "do cofre"],
               shortquals=["(wifi)", "(roteador)", "[NAS]", "(convidados)", "do wifi", "(nova)"],
               futures=["será", "continuará sendo", "passa a ser", "agora é", "vai ser", "a partir de segunda é"],
               keeps=["será enviado pelo correio", "continuará sendo o mesmo", "agora está no cofre", "chegará por SMS",
                      "passa a ser obrigatório", "será informado mais tarde", "vai ser de 6 dígitos"]),
    "nl": dict(pins=["PIN", "pincode", "De pincode", "de PIN"], shorts=["pw", "PW", "ww"],
               quals=["(nieuw)", "(SIM)", "(pas)", "[deur]", "(alarm)", "van de pas", "van de kluis"],
               shortquals=["(wifi)", "(router)", "[NAS]", "(gast)", "van de wifi", "(nieuw)"],
               futures=["wordt", "blijft", "is nu", "wordt vanaf morgen", "is vanaf maandag", "wordt straks"],
               keeps=["wordt per post verstuurd", "blijft hetzelfde", "is nu in de kluis", "wordt per sms gestuurd",
                      "blijft ongewijzigd", "wordt later doorgegeven", "is nu verplicht"]),
    "pl": dict(pins=["PIN", "kod PIN", "Kod PIN"], shorts=["pw", "PW", "Pw"],
               quals=["(nowy)", "(SIM)", "(karta)", "[drzwi]", "(alarm)", "do karty", "do sejfu"],
               shortquals=["(wifi)", "(router)", "[NAS]", "(goście)", "do wifi", "(nowe)"],
               futures=["będzie", "pozostanie", "to teraz", "jest teraz", "od poniedziałku to", "zostanie"],
               keeps=["zostanie wysłany pocztą", "pozostanie bez zmian", "jest teraz w sejfie", "przyjdzie SMS-em",
                      "będzie taki sam", "zostanie podany później"]),
    "cs": dict(pins=["PIN", "PIN kód", "Kód PIN"], shorts=["pw", "PW"],
               quals=["(nový)", "(SIM)", "(karta)", "[dveře]", "(alarm)", "ke kartě", "od trezoru"],
               shortquals=["(wifi)", "(router)", "[NAS]", "(host)", "k wifi", "(nové)"],
               futures=["bude", "zůstane", "je nyní", "je teď", "od pondělí je", "bude nově"],
               keeps=["bude poslán poštou", "zůstane stejný", "je nyní v trezoru", "přijde SMS", "bude sdělen později",
                      "zůstane beze změny"]),
    "sv": dict(pins=["PIN", "PIN-kod", "Pinkoden", "PIN-koden"], shorts=["pw", "PW", "lösen"],
               quals=["(ny)", "(SIM)", "(kort)", "[dörr]", "(larm)", "till kortet", "till kassaskåpet"],
               shortquals=["(wifi)", "(router)", "[NAS]", "(gäst)", "till wifi", "(nytt)"],
               futures=["blir", "förblir", "är nu", "kommer att vara", "blir från måndag", "är från och med nu"],
               keeps=["skickas med posten", "förblir densamma", "är nu i kassaskåpet", "kommer via sms", "blir oförändrad",
                      "meddelas senare"]),
    "da": dict(pins=["PIN", "PIN-kode", "Pinkoden", "PIN-koden"], shorts=["pw", "PW", "kode"],
               quals=["(ny)", "(SIM)", "(kort)", "[dør]", "(alarm)", "til kortet", "til pengeskabet"],
               shortquals=["(wifi)", "(router)", "[NAS]", "(gæst)", "til wifi", "(ny)"],
               futures=["bliver", "forbliver", "er nu", "vil være", "bliver fra mandag", "er fremover"],
               keeps=["bliver sendt med posten", "forbliver den samme", "er nu i pengeskabet", "kommer på sms",
                      "forbliver uændret", "oplyses senere"]),
    "no": dict(pins=["PIN", "PIN-kode", "Pinkoden", "PIN-koden"], shorts=["pw", "PW", "kode"],
               quals=["(ny)", "(SIM)", "(kort)", "[dør]", "(alarm)", "til kortet", "til safen"],
               shortquals=["(wifi)", "(ruter)", "[NAS]", "(gjest)", "til wifi", "(nytt)"],
               futures=["blir", "forblir", "er nå", "vil være", "blir fra mandag", "er heretter"],
               keeps=["blir sendt i posten", "forblir den samme", "er nå i safen", "kommer på sms", "forblir uendret",
                      "kommer senere"]),
}
# Label words of many languages before ":=" and "=>", each with "no value given" words and a "see below" of its own.
SIGN_ARROW_LANGS = {
    "en": (["password", "Password", "passphrase", "passcode"], ["see below", "TBD", "n/a", "none", "unchanged", "ask IT"]),
    "de": (["Passwort", "Kennwort", "passwort", "Zugangscode"], ["siehe unten", "keins", "unverändert", "k. A.", "folgt"]),
    "fr": (["mot de passe", "Mot de passe", "mdp", "MDP"], ["voir ci-dessous", "aucun", "inchangé", "à venir", "idem"]),
    "es": (["contraseña", "Contraseña", "clave", "contrasena"], ["ver abajo", "ninguna", "sin cambios", "pendiente"]),
    "it": (["parola d'ordine", "Password", "parola chiave"], ["vedi sotto", "nessuna", "invariata", "da definire"]),
    "pt": (["senha", "Senha", "palavra-passe"], ["ver abaixo", "nenhuma", "sem alteração", "a definir"]),
    "nl": (["wachtwoord", "Wachtwoord"], ["zie hieronder", "geen", "ongewijzigd", "volgt"]),
    "pl": (["hasło", "Hasło", "haslo"], ["patrz niżej", "brak", "bez zmian", "do ustalenia"]),
    "cs": (["heslo", "Heslo"], ["viz níže", "žádné", "beze změny", "bude doplněno"]),
    "sv": (["lösenord", "Lösenord", "losenord"], ["se nedan", "inget", "oförändrat", "kommer senare"]),
    "da": (["adgangskode", "Adgangskode", "kodeord"], ["se nedenfor", "ingen", "uændret", "følger"]),
    "no": (["passord", "Passord"], ["se nedenfor", "ingen", "uendret", "kommer"]),
    "fi": (["salasana", "Salasana"], ["katso alta", "ei ole", "ennallaan", "tulossa"]),
    "tr": (["şifre", "Şifre", "parola", "sifre"], ["aşağıya bakın", "yok", "değişmedi", "belirlenecek"]),
    "ru": (["пароль", "Пароль"], ["см. ниже", "нет", "без изменений", "уточняется"]),
    "uk": (["пароль", "Пароль"], ["див. нижче", "немає", "без змін"]),
    "el": (["κωδικός", "Κωδικός"], ["βλ. παρακάτω", "κανένας", "αμετάβλητος"]),
    "hu": (["jelszó", "Jelszó", "jelszo"], ["lásd lent", "nincs", "változatlan"]),
    "ro": (["parolă", "Parola", "parola"], ["vezi mai jos", "niciuna", "neschimbată"]),
    "ja": (["パスワード"], ["下記参照", "なし", "変更なし"]),
    "zh": (["密码"], ["见下文", "无", "未变"]),
    "ko": (["비밀번호"], ["아래 참조", "없음", "변경 없음"]),
}
SIGN_ARROW_PINS = ["PIN", "pin", "PIN-Code", "code PIN", "kod PIN", "pinkode", "pincode", "PIN-kod", "Pin"]
SIGN_ARROWS = [":=", " := ", "=>", " => ", ":= ", " =>  ", "=> "]
SIGN_REFS = ["$DB_PASSWORD", "${DB_PASSWORD}", "env('DB_PASSWORD')", 'os.Getenv("DB_PASSWORD")', "process.env.DB_PASSWORD",
             "%(password)s", "{{ password }}", "ENV['DB_PASSWORD']", "$ENV{DB_PASSWORD}", "getenv('DB_PASSWORD')",
             "config.password", "$cfg->password", "settings.DB_PASSWORD", "${{ secrets.DB_PASSWORD }}"]
SIGN_COUNTS = ["3600", "12", "0", "90", "300", "86400", "8", "64"]
# Command lines with a password, where the value goes, and the same commands holding none.
SIGN_CMDS = [
    ("mysql", "mysql -u root -p{v} shop"), ("mysql", "mysql -uroot -p{v}"), ("mysql", "mysql -h db.internal -u app -p'{v}' app"),
    ("mysql", "mysql --user=app --password={v} app"), ("mysql", "mysqldump -u root -p{v} shop > shop.sql"),
    ("mysql", "mysqladmin -u root -p{v} status"), ("mysql", 'mysql -u root -p"{v}" -e "SHOW DATABASES"'),
    ("sshpass", "sshpass -p {v} ssh anna@nas.local"), ("sshpass", "sshpass -p '{v}' scp notes.txt anna@nas:/srv/"),
    ("sshpass", 'sshpass -p"{v}" rsync -a ./ anna@backup:/data/'), ("sshpass", "SSHPASS={v} sshpass -e ssh anna@nas"),
    ("redis", "redis-cli -a {v} ping"), ("redis", "redis-cli -h cache -p 6380 -a '{v}' info"),
    ("redis", "redis-cli --pass {v} --no-auth-warning keys '*'"),
    ("pg", "PGPASSWORD={v} psql -h db.internal -U app shop"), ("pg", "PGPASSWORD='{v}' pg_dump -U app shop > shop.sql"),
    ("pg", "env PGPASSWORD={v} psql -U postgres"), ("mysqlenv", "MYSQL_PWD={v} mysql -u root shop"),
    ("openssl", "openssl pkcs12 -export -in cert.pem -inkey key.pem -passout pass:{v} -out cert.p12"),
    ("openssl", "openssl rsa -in key.pem -passin pass:{v} -out plain.pem"),
    ("docker", "docker login -u anna -p {v} registry.example.org"), ("docker", "docker login --username anna --password {v}"),
    ("htpasswd", "htpasswd -b -c /etc/nginx/.htpasswd anna {v}"), ("curl", "curl -u anna:{v} https://nas.local/api/status"),
    ("wget", "wget --user=anna --password={v} https://files.example.org/report.pdf"),
    ("smb", "smbclient //nas/share -U anna%{v}"), ("mongo", "mongo -u admin -p {v} --authenticationDatabase admin"),
    ("mongo", "mongosh -u admin -p '{v}' db.internal/shop"), ("netuse", "net use Z: \\\\nas\\share /user:anna {v}"),
]
SIGN_CMD_KEEPS = [
    ("ssh", "ssh -p 2222 anna@nas.local"), ("ssh", "scp -P 2222 notes.txt anna@nas:/srv/"),
    ("mysql", "mysql -u root -p shop"), ("mysql", "mysql -u root -p"), ("mysql", "mysql -uroot -p -h db.internal"),
    ("mysql", 'mysql -u root -p"$MYSQL_PWD" shop'), ("mysql", "mysql -u root -p$MYSQL_ROOT_PASSWORD shop"),
    ("mysql", "mysql --defaults-extra-file=~/.my.cnf shop"), ("mysql", "mysqldump -u root -p shop > shop.sql"),
    ("sshpass", "sshpass -e ssh anna@nas"), ("sshpass", "sshpass -f ~/.sshpass ssh anna@nas"),
    ("sshpass", 'sshpass -p "$SSHPASS" ssh anna@nas'), ("sshpass", "SSHPASS=$(cat ~/.pw) sshpass -e ssh anna@nas"),
    ("redis", 'redis-cli -a "$REDIS_PASSWORD" ping'), ("redis", "redis-cli -p 6380 ping"), ("redis", "redis-cli -h cache info"),
    ("pg", "PGPASSWORD=$PGPASSWORD psql -h db -U app"), ("pg", 'PGPASSWORD="${DB_PASSWORD}" pg_dump -U app shop'),
    ("pg", "psql -h db.internal -U app -W shop"), ("pg", "PGPASSFILE=~/.pgpass psql -U app"),
    ("openssl", "openssl rsa -in key.pem -passin env:KEY_PASS -out plain.pem"),
    ("openssl", "openssl pkcs12 -export -in cert.pem -passout file:pass.txt -out cert.p12"),
    ("openssl", "openssl req -new -key key.pem -passin stdin -out req.csr"),
    ("docker", "docker run -p 8080:80 nginx"), ("docker", "docker login -u anna --password-stdin registry.example.org"),
    ("docker", 'echo "$TOKEN" | docker login -u anna --password-stdin'), ("curl", "curl -u anna https://nas.local/api"),
    ("htpasswd", "htpasswd -c /etc/nginx/.htpasswd anna"), ("wget", "wget --ask-password --user=anna https://files.example.org/a"),
    ("smb", "smbclient -U anna //nas/share"), ("nc", "nc -l -p 4444"), ("iperf", "iperf3 -c nas.local -p 5201"),
    ("shell", "mkdir -p /srv/data/backups"), ("shell", "cp -p notes.txt /srv/"), ("shell", 'git commit -a -m "fix the pass count"'),
    ("shell", "tar -cpzf backup.tgz /srv"), ("help", "  -p, --password PASSWORD   the password to use"),
    ("help", "--password=PASSWORD   Password to use when connecting"), ("help", "usage: sshpass -p password ssh host"),
    ("help", "  -a <password>      Password to use when connecting to the server."),
]
SIGN_SQL = ["CREATE USER app IDENTIFIED BY '{v}';", "ALTER USER 'app'@'%' IDENTIFIED BY '{v}';",
            "CREATE ROLE app WITH LOGIN PASSWORD '{v}';", "ALTER ROLE app WITH PASSWORD '{v}';",
            "SET PASSWORD FOR 'app'@'localhost' = '{v}';", "GRANT ALL ON shop.* TO 'app'@'%' IDENTIFIED BY '{v}';",
            "create user app identified by '{v}';", "CREATE LOGIN app WITH PASSWORD = '{v}';"]
SIGN_SQL_KEEPS = ["CREATE USER app IDENTIFIED BY :password;", "ALTER USER app IDENTIFIED BY ?;", "CREATE ROLE app WITH PASSWORD NULL;",
                  "CREATE USER app IDENTIFIED WITH auth_socket;", "ALTER USER app PASSWORD EXPIRE INTERVAL 90 DAY;",
                  "ALTER USER app PASSWORD EXPIRE;", "ALTER ROLE app WITH PASSWORD %s;", "CREATE LOGIN app WITH PASSWORD = @password;",
                  "SELECT user, password_last_changed FROM mysql.user;", "ALTER ROLE app VALID UNTIL '2027-01-01';"]
SIGN_TAB_KEYS = ["password", "Password", "DB_PASSWORD", "db_password", "passwd", "api_key", "API key", "access key", "secret",
                 "client secret", "Passwort", "mot de passe", "token", "PIN"]
SIGN_TAB_KEEPS = ["see below", "TBD", "n/a", "true", "false", "12", "unchanged", "required", "2027-01-15", "-", "yes"]
SIGN_API_WORDS = {"de": ["API-Schlüssel", "API-Schluessel", "API Schlüssel", "Der API-Schlüssel"], "da": ["API-nøgle", "API-nøglen"],
                  "no": ["API-nøkkel", "API-nøkkelen"], "sv": ["API-nyckel", "API-nyckeln"], "fr": ["Clé API", "clé d'API"],
                  "es": ["clave de API", "Clave API"], "it": ["chiave API", "Chiave API"], "pl": ["klucz API", "Klucz API"],
                  "nl": ["API-sleutel", "API sleutel"], "fi": ["API-avain"], "cs": ["klíč API", "API klíč"], "pt": ["chave de API"]}
SIGN_API_HINTS = {"de": ["siehe unten", "im Tresor", "keiner", "folgt per Mail"], "da": ["se nedenfor", "ingen"],
                  "no": ["se nedenfor", "ingen"], "sv": ["se nedan", "ingen"], "fr": ["voir ci-dessous", "aucune"],
                  "es": ["ver abajo", "ninguna"], "it": ["vedi sotto", "nessuna"], "pl": ["patrz niżej", "brak"],
                  "nl": ["zie hieronder", "geen"], "fi": ["katso alta", "ei ole"], "cs": ["viz níže", "žádný"],
                  "pt": ["ver abaixo", "nenhuma"]}
SIGN_ENV_KEYS = ["SSHPASS", "PGPASSWORD", "MYSQL_PWD", "REDISCLI_AUTH"]
SIGN_ENV_FORMS = [("env", "{K}={v}", "b"), ("export", "export {K}={v}", "b"), ("exportq", "export {K}='{v}'", "q"),
                  ("yaml", "  {K}: {v}", "b"), ("yamlq", '  {K}: "{v}"', "Q"), ("py", 'os.environ["{K}"] = "{v}"', "Q"),
                  ("js", 'process.env.{K} = "{v}";', "Q"), ("docker", "-e {K}={v}", "b"), ("compose", "      - {K}={v}", "b"),
                  ("json", '"{K}": "{v}"', "Q")]
SIGN_ENV_KEEPS = ["export {K}=$DB_PASSWORD", "{K}=", "  {K}: null", "  {K}: ${{{K}:?missing}}", '{K}="${{DB_PASSWORD}}"',
                  "unset {K}", "echo ${K:+set}", "{K}_FILE=/run/secrets/db", "if [ -z \"${K}\" ]; then exit 1; fi",
                  "  - {K}", "env | grep -c {K}"]
SIGN_HTML_LABELS = ["Password", "Password:", "Passwort", "Kennwort:", "Mot de passe", "Contraseña", "Senha", "Wachtwoord",
                    "Hasło", "Heslo", "Lösenord", "PIN", "pw", "Password (wifi)", "WLAN-Passwort", "Passwort (neu)"]
SIGN_HTML_HINTS = ["see below", "—", "-", "n/a", "TBD", "siehe unten", "voir ci-dessous", "(unchanged)", "ask IT", "same as before",
                   "<em>see below</em>", "<i>keins</i>", "in the vault", "&mdash;", "&nbsp;", "*****", "hidden", "on request"]
SIGN_HTML_FORMS = [("td", "<td>{L}</td><td>{x}</td>"), ("th", "<tr><th>{L}</th><td>{x}</td></tr>"), ("td2", "<td>{L}</td> <td>{x}</td>"),
                   ("dl", "<dt>{L}</dt><dd>{x}</dd>"), ("li", "<li><b>{L}</b> {x}</li>"), ("p", "<p><strong>{L}</strong> {x}</p>"),
                   ("span", '<span class="label">{L}</span> <span class="value">{x}</span>'), ("b", "<b>{L}</b> {x}<br>"),
                   ("li2", "<ul><li><b>{L}</b> {x}</li></ul>"), ("lines", "<tr>\n  <td>{L}</td>\n  <td>{x}</td>\n</tr>")]
SIGN_CAMEL = ["dbPass", "adminPass", "rootPass", "smtpPass", "mailPass", "ftpPass", "XApiKey", "xApiKey", "myApiKey", "wifiPass",
              "userPass", "DbPass"]
SIGN_CAMEL_LOOKS = [("dbPassive", "true"), ("compass", '"north"'), ("bypass", "true"), ("surpass", "3"), ("XApiKeyHeader", '"X-Api-Key"'),
                    ("dbPassLength", "12"), ("apiKeyName", '"X-Api-Key"'), ("passCount", "3"), ("overpass", '"A7"'),
                    ("dbPass", '""'), ("dbPass", "nil"), ("dbPass", 'os.Getenv("DB_PASS")'), ("adminPass", "null"),
                    ("XApiKey", "process.env.X_API_KEY")]
SIGN_CAMEL_FORMS = [("go", '{c} := "{v}"'), ("goassign", '{c} = "{v}"'), ("js", "const {c} = '{v}';"), ("yaml", "{c}: {v}"),
                    ("json", '"{c}": "{v}"'), ("php", "'{c}' => '{v}',"), ("ini", "{c}={v}"), ("field", "  {c}: '{v}',")]
SIGN_CAMEL_KEEP_FORMS = [("go", "{c} := {x}"), ("goassign", "{c} = {x}"), ("js", "const {c} = {x};"), ("yaml", "{c}: {x}"),
                         ("ini", "{c}={x}")]
SIGN_APIKEY_PROSE = ["the API_KEY is {v}", "The API_KEY is now {v}", "your API_KEY is {v}", "the API_KEY is: {v}",
                     "Our API key is {v}", "the SECRET_KEY is {v}", "the DB_PASSWORD is {v}"]
SIGN_APIKEY_PROSE_KEEPS = ["the API_KEY is set in .env", "the API_KEY is missing", "The API_KEY is required", "the API_KEY is empty",
                           "the API_KEY is read from the vault", "the DB_PASSWORD is wrong", "the SECRET_KEY is rotated monthly",
                           "Our API key is on the wiki", "the API_KEY is not set"]
SIGN_CMPOR = [('{c} := cmp.Or(os.Getenv("{K}"), "{v}")', "secret"), ('{c} = cmp.Or(os.Getenv("{K}"), "{v}")', "secret"),
              ('return cmp.Or(os.Getenv("{K}"), "{v}")', "secret"), ('{c} := cmp.Or(cfg.{C}, os.Getenv("{K}"), "{v}")', "secret"),
              ('{c} := cmp.Or(os.Getenv("{K}"), "")', "keep"), ('{c} := cmp.Or(cfg.{C}, os.Getenv("{K}"))', "keep"),
              ('{c} := cmp.Or(os.Getenv("{K}"), defaultPassword)', "keep"), ('port := cmp.Or(os.Getenv("PORT"), "8080")', "keep")]
SIGN_CMPOR_KEYS = [("DB_PASSWORD", "dbPassword", "DBPassword"), ("API_KEY", "apiKey", "APIKey"), ("SMTP_PASS", "smtpPass", "SMTPPass"),
                   ("REDIS_PASSWORD", "redisPassword", "RedisPassword")]
SIGN_QUAL_LABELS = ["Password", "Passwort", "Kennwort", "PIN", "Pw", "PW", "pwd", "Mot de passe", "Contraseña", "Senha", "Hasło",
                    "Heslo", "Lösenord", "Wachtwoord", "Passord", "Adgangskode", "Salasana"]
SIGN_QUALS = ["(wifi)", "(WLAN)", "[router]", "(alt)", "(neu)", "(SIM)", "(NAS)", "(2)", "[Büro]", "(guest)", "(box)", "(admin)"]
SIGN_QUAL_HINTS = ["see below", "unchanged", "ask Tom", "—", "-", "siehe unten", "steht auf der Rückseite", "voir ci-dessous",
                   "ver abajo", "TBD", "n/a", "same as before", "in the vault", "printed on the box", "keins", "brak", "inget",
                   "4 digits", "at least 12 characters", "expired", "2027-01-15"]
SIGN_QUAL_SIGNS = [":", ": ", " : ", "：", ":  ", " => ", " := ", " - ", " – "]
SIGN_QUAL_SIGN_NAMES = {":": "colon", "：": "fullwidth", "=>": "arrow", ":=": "assign", "-": "dash", "–": "endash"}
SIGN_QUOTES = [("bare", "", ""), ("bare", "", ""), ("bare", "", ""), ("dq", '"', '"'), ("sq", "'", "'"), ("curly", "“", "”"),
               ("low9", "„", "“"), ("guill", "«", "»"), ("guill-sp", "« ", " »"), ("backtick", "`", "`"), ("cjk", "「", "」")]


def gen_signs(ctx):
    """Values after signs and words that earlier sets hold few of: hidden where they are made up, kept otherwise."""
    rng = ctx.rng
    while True:
        fam = rng.choices(["future", "arrow", "cmd", "sql", "tab", "api", "env", "html", "camel", "prose", "cmpor", "qualhint"],
                          [24, 20, 12, 4, 5, 5, 5, 10, 5, 3, 2, 5])[0]
        if fam == "future":
            # A PIN's or a short label with a qualifier, then a future or a "now", then a value or an ordinary completion.
            code = rng.choice(sorted(SIGN_FUTURE_LANGS))
            L = SIGN_FUTURE_LANGS[code]
            pin = rng.random() < 0.55
            label = rng.choice(L["pins"] if pin else L["shorts"])
            q = rng.choice(L["quals"] if pin else L["shortquals"])
            opening = label + ("" if q[:1] in "([" and rng.random() < 0.2 else " ") + q
            tail = rng.choice(["", "", "", ".", "!", ", ok?", " :)"])
            if rng.random() < 0.35:
                yield [(opening + " " + rng.choice(L["keeps"]) + tail, "")], "signs:future:%s:%s:keep" % (code, "pin" if pin else "short"), "keep", []
                continue
            word = rng.choice(L["futures"])
            colon = rng.random() < 0.15
            qname, qo, qc = rng.choice(SIGN_QUOTES)
            value = rng.choice(PINS) if pin and rng.random() < 0.8 else secret_value(rng)
            parts = [(opening + " " + word + (":" if colon else "") + " " + qo, ""), (value, "v"), (qc + tail, "")]
            yield parts, "signs:future:%s:%s:%s%s" % (code, "pin" if pin else "short", qname, "+colon" if colon else ""), "secret", [value]
        elif fam == "arrow":
            # ":=" or "=>" after a label word of another language, or a PIN's; then what follows.
            arrow = rng.choice(SIGN_ARROWS)
            lead = rng.choice(["", "", "", "  ", "- ", "# ", "* "])
            tail = rng.choice(["", "", "", ",", ";"])
            if rng.random() < 0.15:
                label = rng.choice(SIGN_ARROW_PINS)
                if rng.random() < 0.5:
                    value = rng.choice(PINS)
                    qname, qo, qc = rng.choice(SIGN_QUOTES[:5])
                    yield [(lead + label + arrow + qo, ""), (value, "v"), (qc + tail, "")], "signs:arrow:pin:digits:%s" % qname, "secret", [value]
                else:
                    x = rng.choice(SIGN_REFS + ["see below", "TBD", "n/a", "unchanged"])
                    yield [(lead + label + arrow + x + tail, "")], "signs:arrow:pin:%s:keep" % ("ref" if x in SIGN_REFS else "hint"), "keep", []
                continue
            code = rng.choice(sorted(SIGN_ARROW_LANGS))
            words, hints = SIGN_ARROW_LANGS[code]
            label = rng.choice(words)
            what = rng.choice(["value", "value", "value", "ref", "hint", "count"])
            if what == "value":
                qname, qo, qc = rng.choice(SIGN_QUOTES)
                value = secret_value(rng)
                yield [(lead + label + arrow + qo, ""), (value, "v"), (qc + tail, "")], "signs:arrow:%s:value:%s" % (code, qname), "secret", [value]
            elif what == "ref":
                yield [(lead + label + arrow + rng.choice(SIGN_REFS) + tail, "")], "signs:arrow:%s:ref:keep" % code, "keep", []
            elif what == "hint":
                yield [(lead + label + arrow + rng.choice(hints) + tail, "")], "signs:arrow:%s:hint:keep" % code, "keep", []
            else:
                # A count after a label word: whether it is a value or a setting is not settled here, so no claim.
                yield [(lead + label + arrow + rng.choice(SIGN_COUNTS) + tail, "")], "signs:arrow:%s:count" % code, "any", []
        elif fam == "cmd":
            pre = rng.choice(["", "", "", "$ ", "# ", "sudo ", "  ", "> "])
            post = rng.choice(["", "", "", " && echo ok", " 2>/dev/null", " | tee log.txt"])
            if rng.random() < 0.5:
                tool, form = rng.choice(SIGN_CMDS)
                value = cmd_value(rng, "s")
                a, b = form.split("{v}")
                yield [(pre + a, ""), (value, "v"), (b + post, "")], "signs:cmd:%s" % tool, "secret", [value]
            else:
                tool, form = rng.choice(SIGN_CMD_KEEPS)
                yield [((pre if tool != "help" else "") + form + (post if tool != "help" else ""), "")], "signs:cmd:%s:keep" % tool, "keep", []
        elif fam == "sql":
            if rng.random() < 0.55:
                value = code_value(rng, "q")
                a, b = rng.choice(SIGN_SQL).split("{v}")
                yield [(a, ""), (value, "v"), (b, "")], "signs:sql:literal", "secret", [value]
            else:
                yield [(rng.choice(SIGN_SQL_KEEPS), "")], "signs:sql:keep", "keep", []
        elif fam == "tab":
            key = rng.choice(SIGN_TAB_KEYS)
            before = rng.choice(["", "", "db01\t", "anna\t", "prod\tpostgres\t"])
            after = rng.choice(["", "", "\tchanged 2026-11-02", "\t# rotate"])
            if rng.random() < 0.6:
                value = rng.choice(PINS) if key == "PIN" else (token_value(rng) if "key" in key or key in ("secret", "client secret", "token") else secret_value(rng))
                yield [(before + key + "\t", ""), (value, "v"), (after, "")], "signs:tab:%s" % ("first" if not before else "cell"), "secret", [value]
            else:
                yield [(before + key + "\t" + rng.choice(SIGN_TAB_KEEPS) + after, "")], "signs:tab:%s:keep" % ("first" if not before else "cell"), "keep", []
        elif fam == "api":
            code = rng.choice(sorted(SIGN_API_WORDS))
            word = rng.choice(SIGN_API_WORDS[code])
            sign = rng.choice([": ", ":", " = ", "=", " : ", "\t"])
            if rng.random() < 0.65:
                qname, qo, qc = rng.choice(SIGN_QUOTES[:6])
                value = token_value(rng)
                yield [(word + sign + qo, ""), (value, "v"), (qc, "")], "signs:api:%s:%s" % (code, qname), "secret", [value]
            else:
                yield [(word + sign + rng.choice(SIGN_API_HINTS[code]), "")], "signs:api:%s:keep" % code, "keep", []
        elif fam == "env":
            key = rng.choice(SIGN_ENV_KEYS)
            if rng.random() < 0.6:
                name, form, quote = rng.choice(SIGN_ENV_FORMS)
                value = code_value(rng, quote)
                a, b = form.replace("{K}", key).split("{v}")
                yield [(a, ""), (value, "v"), (b, "")], "signs:env:%s" % name, "secret", [value]
            else:
                form = rng.choice(SIGN_ENV_KEEPS)
                yield [(form.replace("{K}", key).replace("{{", "{").replace("}}", "}"), "")], "signs:env:keep", "keep", []
        elif fam == "html":
            name, form = rng.choice(SIGN_HTML_FORMS)
            label = rng.choice(SIGN_HTML_LABELS)
            if rng.random() < 0.5:
                value = rng.choice(PINS) if label == "PIN" else code_value(rng, "x")
                a, b = form.replace("{L}", label).split("{x}")
                yield [(a, ""), (value, "v"), (b, "")], "signs:html:%s" % name, "secret", [value]
            else:
                yield [(form.replace("{L}", label).replace("{x}", rng.choice(SIGN_HTML_HINTS)), "")], "signs:html:%s:keep" % name, "keep", []
        elif fam == "camel":
            if rng.random() < 0.55:
                name, form = rng.choice(SIGN_CAMEL_FORMS)
                c = rng.choice(SIGN_CAMEL)
                value = token_value(rng) if "Key" in c else code_value(rng, {"go": "Q", "goassign": "Q", "json": "Q", "yaml": "b", "ini": "b"}.get(name, "q"))
                a, b = form.replace("{c}", c).split("{v}")
                yield [(a, ""), (value, "v"), (b, "")], "signs:camel:%s" % name, "secret", [value]
            else:
                name, form = rng.choice(SIGN_CAMEL_KEEP_FORMS)
                c, x = rng.choice(SIGN_CAMEL_LOOKS)
                yield [(form.replace("{c}", c).replace("{x}", x), "")], "signs:camel:%s:keep" % name, "keep", []
        elif fam == "prose":
            if rng.random() < 0.6:
                value = token_value(rng) if rng.random() < 0.7 else secret_value(rng)
                a, b = rng.choice(SIGN_APIKEY_PROSE).split("{v}")
                tail = rng.choice(["", "", ".", ", thanks"])
                yield [(a, ""), (value, "v"), (b + tail, "")], "signs:prose:key-is", "secret", [value]
            else:
                yield [(rng.choice(SIGN_APIKEY_PROSE_KEEPS) + rng.choice(["", ".", "!"]), "")], "signs:prose:key-is:keep", "keep", []
        elif fam == "cmpor":
            form, claim = rng.choice(SIGN_CMPOR)
            K, c, C = rng.choice(SIGN_CMPOR_KEYS)
            text = form.replace("{K}", K).replace("{c}", c).replace("{C}", C)
            if claim == "secret":
                value = code_value(rng, "Q")
                a, b = text.split("{v}")
                yield [("\t" + a, ""), (value, "v"), (b, "")], "signs:cmpor", "secret", [value]
            else:
                yield [("\t" + text, "")], "signs:cmpor:keep", "keep", []
        else:
            # A hint after a qualifier and a sign; beside it, a made-up value in the same place.
            label = rng.choice(SIGN_QUAL_LABELS)
            q = rng.choice(SIGN_QUALS)
            opening = label + ("" if rng.random() < 0.15 else " ") + q
            sign = rng.choice(SIGN_QUAL_SIGNS)
            if rng.random() < 0.6:
                yield [(opening + sign + rng.choice(SIGN_QUAL_HINTS) + rng.choice(["", "", ".", "!"]), "")], "signs:qualhint:%s:keep" % SIGN_QUAL_SIGN_NAMES[sign.strip()], "keep", []
            else:
                value = rng.choice(PINS) if label == "PIN" else secret_value(rng)
                yield [(opening + sign, ""), (value, "v"), ("", "")], "signs:qualhint:%s:value" % SIGN_QUAL_SIGN_NAMES[sign.strip()], "secret", [value]

# Labels and values in the forms people paste from pages, tables, code and shells, with the ordinary texts written in
# the same places (the "forms" set).
FORM_HTML_LABELS = ["Password:", "Password", "Passwort:", "Kennwort:", "Kennwort", "Mot de passe :", "Mot de passe", "Contraseña:",
                    "Senha:", "Wachtwoord:", "Hasło:", "Heslo:", "Lösenord:", "Adgangskode:", "Passord:", "PIN:", "PIN",
                    "WLAN-Passwort:", "Password (wifi):", "Kennwort (neu):", "Token:", "API key:", "API-Schlüssel:", "Pw:"]
FORM_HTML_LABEL_WRAPS = [("b", "<b>", "</b>"), ("strong", "<strong>", "</strong>"), ("label", "<label>", "</label>"),
                         ("span", '<span class="k">', "</span>"), ("th", "<th>", "</th>"), ("dt", "<dt>", "</dt>"),
                         ("td", "<td>", "</td>"), ("plain", "", ""), ("em", "<em>", "</em>")]
FORM_HTML_VALUE_WRAPS = [("bare", "", ""), ("bare", "", ""), ("i", "<i>", "</i>"), ("code", "<code>", "</code>"),
                         ("em", "<em>", "</em>"), ("span", "<span>", "</span>"), ("kbd", "<kbd>", "</kbd>"),
                         ("tt", "<tt>", "</tt>"), ("td", "<td>", "</td>"), ("dd", "<dd>", "</dd>"), ("b", "<b>", "</b>"),
                         ("mark", '<span class="value">', "</span>")]
FORM_HTML_OUTER = [("p", "<p>", "</p>"), ("li", "<li>", "</li>"), ("br", "", "<br>"), ("brs", "", "<br/>"), ("div", "<div>", "</div>"),
                   ("tr", "<tr>", "</tr>"), ("ul", "<ul><li>", "</li></ul>"), ("none", "", ""), ("pnext", "<p>", "</p>\n<p>Bis morgen!</p>"),
                   ("brnext", "", "<br>\n<b>Benutzer:</b> anna<br>"), ("table", "<table><tr>", "</tr></table>")]
FORM_HTML_SEPS = [" ", " ", "", "&nbsp;", "\n", "  "]
# Hints of the label's own language, and marks any language writes.
FORM_HTML_LABEL_LANGS = {"Password": "en", "Pw": "en", "Token": "en", "API key": "en", "PIN": "en", "Passwort": "de", "Kennwort": "de",
                         "WLAN-Passwort": "de", "API-Schlüssel": "de", "Mot de passe": "fr", "Contraseña": "es", "Senha": "pt",
                         "Wachtwoord": "nl", "Hasło": "pl", "Heslo": "cs", "Lösenord": "sv", "Adgangskode": "da", "Passord": "no"}
FORM_HTML_HINTS = {"any": ["—", "-", "&mdash;", "&ndash;", "n/a", "TBD", "*****", "(hidden)", "?"],
                   "en": ["see below", "unchanged", "same as before", "ask Anna", "on the back of the router", "at least 12 characters",
                          "expired", "on request", "sent separately", "not set", "in the vault", "4 digits", "none"],
                   "de": ["keins", "keine", "siehe unten", "unverändert", "wie immer", "bei Tom erfragen", "steht auf dem Router",
                          "mindestens 8 Zeichen", "auf Anfrage", "wird nachgereicht", "noch nicht vergeben", "im Tresor", "6 Stellen"],
                   "fr": ["voir ci-dessous", "aucun", "inchangé", "dans le coffre", "sur demande"],
                   "es": ["ver abajo", "ninguna", "sin cambios", "a petición"], "pt": ["ver abaixo", "nenhuma", "sem alteração"],
                   "nl": ["zie hieronder", "geen", "ongewijzigd"], "pl": ["patrz niżej", "brak", "bez zmian"],
                   "cs": ["viz níže", "žádné", "beze změny"], "sv": ["se nedan", "inget", "oförändrat"],
                   "da": ["se nedenfor", "ingen", "uændret"], "no": ["se nedenfor", "ingen", "uendret"]}
FORM_CAMELS = ["dbPass", "DbPass", "adminPass", "rootPass", "smtpPass", "mailPass", "ftpPass", "wifiPass", "userPass", "sshPass",
               "vpnPass", "XApiKey", "xApiKey", "myApiKey", "googleApiKey", "mapsApiKey", "stripeApiKey", "weatherApiKey", "ApiKey",
               "apiKey", "dbPassword", "smtpPassword", "routerPass", "nasPass"]
FORM_CAMEL_FORMS = [("go", '{c} := "{v}"', "Q"), ("gofield", '\t{C}: "{v}",', "Q"), ("js", "const {c} = '{v}';", "q"),
                    ("let", 'let {c} = "{v}";', "Q"), ("this", "this.{c} = '{v}';", "q"), ("ts", 'private {c} = "{v}";', "Q"),
                    ("json", '"{c}": "{v}"', "Q"), ("yaml", "{c}: {v}", "b"), ("kotlin", 'val {c} = "{v}"', "Q"),
                    ("java", 'String {c} = "{v}";', "Q"), ("cs", 'public string {C} {{ get; set; }} = "{v}";', "Q"),
                    ("ini", "{c}={v}", "b"), ("php", "'{c}' => '{v}',", "q"), ("obj", '{{ {c}: "{v}" }}', "Q"),
                    ("py", 'client = Client(host="db", {c}="{v}")', "Q"), ("rust", 'let {c} = "{v}";', "Q")]
FORM_CAMEL_KEEP_FORMS = [("go", "{c} := {x}"), ("gofield", "\t{C}: {x},"), ("js", "const {c} = {x};"), ("this", "this.{c} = {x};"),
                         ("json", '"{c}": {x}'), ("yaml", "{c}: {x}"), ("kotlin", "val {c} = {x}"), ("java", "String {c} = {x};"),
                         ("php", "'{c}' => {x},"), ("ini", "{c}={x}"), ("obj", "{{ {c}: {x} }}")]
FORM_CAMEL_KEEPS = ['""', "''", "null", "nil", "None", "undefined", "true", "false", "0", "12", 'os.Getenv("DB_PASS")',
                    "process.env.DB_PASS", "config.get('db.pass')", 'cfg.Get("db.pass")', 'System.getenv("DB_PASS")',
                    "env('DB_PASS')", "getenv('DB_PASS')", "ENV['DB_PASS']", "settings.DB_PASS", "${DB_PASS}",
                    'readSecret("db")', "args.{c}", 'props.getProperty("db.pass")', "*{c}Flag", "{{ .Values.{c} }}",
                    "secrets.{C}", "opts.{C}", "os.environ['X_API_KEY']", "process.env.X_API_KEY"]
FORM_CAMEL_LOOKS = [("compass", '"north"'), ("bypassCache", "true"), ("dbPassive", "true"), ("isPassing", "len(results) > 0"),
                    ("passThrough", '"yes"'), ("XApiKeyHeader", '"X-Api-Key"'), ("apiKeyName", '"X-Api-Key"'),
                    ("apiKeyHeader", '"Authorization"'), ("dbPassLength", "12"), ("overpass", '"A7"'), ("impassable", "true"),
                    ("passengerCount", "2"), ("passenger", '"Anna"'), ("passage", '"north wing"'), ("encompass", "false"),
                    ("passMark", "60"), ("passRate", "0.95"), ("bypassProxy", '"localhost"'), ("apiKeyPrefix", '"dk_"'),
                    ("apiKeyLength", "32"), ("dbPassFile", '"/run/secrets/db"'), ("XApiKeyEnabled", "false")]
FORM_KEYIS_NAMES = ["API_KEY", "SECRET_KEY", "DB_PASSWORD", "STRIPE_API_KEY", "GITHUB_TOKEN", "ACCESS_TOKEN", "MAPS_API_KEY",
                    "SMTP_PASSWORD", "AUTH_TOKEN", "CLIENT_SECRET", "api_key", "apiKey", "WEATHER_API_KEY", "JWT_SECRET"]
FORM_KEYIS_OPENINGS = {
    "en": ["the {K} is ", "The {K} is ", "the new {K} is ", "my {K} is ", "our {K} is ", "{K} is ", "the {K} is now ",
           "the {K} for staging is ", "FYI the {K} is ", "the {K} was changed to ", "the {K} is set to ", "btw {K} is "],
    "de": ["der {K} ist ", "Der {K} ist ", "der neue {K} ist ", "unser {K} lautet ", "der {K} ist jetzt "],
    "fr": ["le {K} est ", "la {K} est ", "le nouveau {K} est ", "notre {K} est "],
    "es": ["la {K} es ", "el {K} es ", "el nuevo {K} es ", "nuestra {K} es "],
}
FORM_KEYIS_KEEP_OPENINGS = {
    "en": ["the {K} is ", "The {K} is ", "my {K} is ", "our {K} is ", "{K} is ", "the {K} for staging is ", "FYI the {K} is ",
           "btw {K} is "],
    "de": ["der {K} ist ", "Der {K} ist ", "unser {K} ist "], "fr": ["le {K} est ", "la {K} est "], "es": ["la {K} es ", "el {K} es "],
}
FORM_KEYIS_KEEPS = {
    "en": ["set in .env", "missing", "required", "empty", "not set", "wrong", "invalid", "expired", "in the vault",
           "rotated monthly", "read from the environment", "optional", "only used in CI", "the same as on staging",
           "stored in 1Password", "now revoked", "now in the vault", "set to the staging one", "40 characters long",
           "case sensitive", "per user", "a secret", "too short", "null", "undefined", "`${K}`", "$K", "not needed anymore",
           "still the old one", "passed as a header", "never logged"],
    "de": ["abgelaufen", "im Tresor", "nicht gesetzt", "falsch", "leer", "jetzt ungültig", "in der .env", "noch der alte"],
    "fr": ["dans le coffre", "expiré", "vide", "manquant", "incorrect", "dans le fichier .env"],
    "es": ["incorrecta", "obligatoria", "vacía", "la misma que antes", "en el archivo .env", "caducada"],
}
FORM_TAB_HEADERS = ["Dienst\tFeld\tWert", "service\tfield\tvalue", "host\tkey\tvalue", "name\titem\tentry", "System\tEintrag\tInhalt",
                    "site\tkind\tdata", "Konto\tArt\tAngabe", "device\tsetting\tvalue"]
FORM_TAB_ROWS = ["router\tuser\tadmin", "router\tSSID\tHomeNet-5G", "nas\tIP\t192.168.1.20", "nas\tport\t5001", "db01\thost\tdb.internal",
                 "db01\tuser\tapp", "mail\tserver\tmail.example.org", "printer\tmodel\tLaserJet 4", "wifi\tband\t5 GHz",
                 "vpn\tprotocol\tWireGuard"]
FORM_TAB_KEYS = ["password", "Password", "Passwort", "Kennwort", "PIN", "API key", "api_key", "token", "secret", "passwd", "pw"]
FORM_TAB_HINTS = ["see below", "required", "TBD", "n/a", "-", "unchanged", "in the vault", "siehe unten", "same as wifi",
                  "optional", "not set", "ask IT", "12 characters", "expired", "yes", "none"]
FORM_TAB_COLUMNS = ["user\tpassword\tnotes", "host\tuser\tpassword\tport", "Name\tPasswort\tBemerkung", "site\tlogin\tpassword\tlast changed",
                    "Dienst\tBenutzer\tKennwort\tGeändert", "account\tPIN\tcard"]
FORM_TAB_COLUMN_HINTS = ["—", "-", "see vault", "siehe Tresor", "n/a", "(unchanged)", "TBD", "in 1Password"]
FORM_CMDS = [
    ("openssl", "openssl pkcs12 -export -in cert.pem -inkey key.pem -out cert.p12 -passout pass:{v}"),
    ("openssl", "openssl rsa -in key.pem -passin pass:{v} -out plain.pem"), ("openssl", "openssl enc -aes-256-cbc -k {v} -in notes.txt -out notes.enc"),
    ("openssl", "openssl enc -d -aes-256-cbc -pbkdf2 -pass pass:{v} -in notes.enc"), ("openssl", "openssl genrsa -aes256 -passout pass:{v} -out key.pem 4096"),
    ("openssl", "openssl req -new -key key.pem -passin pass:'{v}' -out req.csr"),
    ("mongo", "mongo -u admin -p {v} --authenticationDatabase admin"), ("mongo", "mongosh --username admin --password {v} db.internal/shop"),
    ("mongo", "mongodump -u admin -p '{v}' --db shop --out /backup"), ("mongo", "mongorestore -u admin -p {v} --drop dump/"),
    ("mongo", "mongosh -u app -p{v} --host db.internal"), ("mongo", "mongoexport --username=app --password={v} --db shop -c orders"),
    ("htpasswd", "htpasswd -b /etc/nginx/.htpasswd anna {v}"), ("htpasswd", "htpasswd -bc .htpasswd anna {v}"), ("htpasswd", "htpasswd -nb anna {v}"),
    ("htpasswd", "htpasswd -Bbn anna {v} > users.txt"), ("htpasswd", "sudo htpasswd -b -B /etc/apache2/.htpasswd tom {v}"),
    ("smbclient", "smbclient //nas/share -U anna%{v}"), ("smbclient", "smbclient -L nas -U 'anna%{v}'"),
    ("smbclient", "smbclient //nas/backup {v} -U anna -c 'ls'"), ("smbclient", "mount -t cifs //nas/share /mnt/share -o username=anna,password={v}"),
    ("smbclient", "smbclient -U WORKGROUP/anna%{v} //nas/photos"),
    ("netuse", "net use Z: \\\\nas\\share /user:anna {v}"), ("netuse", "net use \\\\srv01\\ipc$ {v} /user:OFFICE\\anna"),
    ("netuse", "net use Z: \\\\nas\\share {v} /user:anna /persistent:yes"), ("netuse", "net user anna {v} /add"),
    ("netuse", "NET USE Y: \\\\fileserver\\docs /USER:tom {v}"),
]
FORM_CMD_KEEPS = [
    ("openssl", "openssl rsa -in key.pem -passin env:KEY_PASS -out plain.pem"), ("openssl", "openssl pkcs12 -export -in cert.pem -passout file:/run/secrets/p12 -out cert.p12"),
    ("openssl", "openssl req -new -key key.pem -passin stdin -out req.csr"), ("openssl", "openssl rsa -in key.pem -passin fd:3 -out plain.pem"),
    ("openssl", "openssl enc -aes-256-cbc -pass env:ENC_PASS -in notes.txt"), ("openssl", "openssl s_client -connect mail.example.org:443"),
    ("openssl", "openssl rand -hex 32"), ("openssl", "openssl passwd -6"), ("openssl", "openssl req -new -nodes -key key.pem -out req.csr"),
    ("openssl", "openssl x509 -in cert.pem -noout -dates"), ("openssl", "openssl genrsa -aes256 -out key.pem 4096"),
    ("mongo", "mongosh -u admin -p"), ("mongo", "mongosh --port 27017"), ("mongo", "mongo --host db -u admin -p --authenticationDatabase admin"),
    ("mongo", 'mongosh --password "$MONGO_PASSWORD" -u admin'), ("mongo", "mongorestore --drop dump/"), ("mongo", "mongodump --db shop --out /backup"),
    ("mongo", "mongosh -u admin -p $MONGO_PASS"), ("mongo", "mongosh mongodb://db.internal:27017/shop"),
    ("htpasswd", "htpasswd -c /etc/nginx/.htpasswd anna"), ("htpasswd", "htpasswd -D .htpasswd anna"), ("htpasswd", "htpasswd -v .htpasswd anna"),
    ("htpasswd", "htpasswd -B /etc/apache2/.htpasswd tom"), ("htpasswd", 'htpasswd -b .htpasswd anna "$WEB_PASS"'), ("htpasswd", "htpasswd -i .htpasswd anna < pw.txt"),
    ("smbclient", "smbclient -L nas -U anna"), ("smbclient", "smbclient //nas/share -N"), ("smbclient", "smbclient //nas/share -A ~/.smbcred"),
    ("smbclient", "mount -t cifs //nas/share /mnt/share -o credentials=/root/.smbcred"), ("smbclient", "smbclient -U anna //nas/share -c 'ls'"),
    ("smbclient", "smbclient //nas/share -U anna%$SMB_PASS"),
    ("netuse", "net use Z: \\\\nas\\share /user:anna *"), ("netuse", "net use Z: /delete"), ("netuse", "net use"),
    ("netuse", "net user anna /active:no"), ("netuse", "net use Z: \\\\nas\\share /persistent:yes"), ("netuse", "net user anna * /domain"),
    ("netuse", "net use \\\\srv01\\ipc$ /user:OFFICE\\anna"), ("netuse", "net use Z: \\\\nas\\share /savecred"),
]
FORM_PIN_LANGS = {
    "en": (["PIN", "PIN code", "Pin"], ["for the card", "of the safe", "for the alarm", "for the door"],
           ["will be", "is now", "stays"], ["will be sent by mail", "is now blocked", "stays the same"],
           ["4 digits", "see the letter", "unchanged", "3 tries left", "expires 2027-01-15", "n/a", "same as the card", "locked", "changed"]),
    "de": (["PIN", "PIN-Code", "Pin"], ["der Karte", "für die Haustür", "vom Tresor", "der Alarmanlage"],
           ["wird", "bleibt", "ist jetzt"], ["wird per Post geschickt", "bleibt gleich", "ist jetzt gesperrt"],
           ["4 Stellen", "siehe Brief", "unverändert", "noch 3 Versuche", "gültig bis 31.12.2026", "gesperrt", "wie EC-Karte", "kommt per Post"]),
    "fr": (["code PIN", "PIN", "code"], ["de la carte", "du coffre", "de l'alarme"], ["sera", "est désormais", "reste"],
           ["sera envoyé par courrier", "est désormais bloqué", "reste inchangé"],
           ["4 chiffres", "voir le courrier", "inchangé", "bloqué", "3 essais restants"]),
    "es": (["PIN", "código PIN", "clave"], ["de la tarjeta", "de la caja fuerte", "de la alarma"], ["será", "ahora es", "sigue siendo"],
           ["se enviará por correo", "ahora está bloqueado", "sigue siendo el mismo"],
           ["4 dígitos", "ver la carta", "sin cambios", "bloqueado", "quedan 3 intentos"]),
    "it": (["PIN", "codice PIN"], ["della carta", "della cassaforte"], ["sarà", "ora è"], ["sarà inviato per posta", "ora è bloccato"],
           ["4 cifre", "vedi la lettera", "invariato", "bloccato"]),
    "nl": (["pincode", "PIN"], ["van de pas", "van de kluis"], ["wordt", "is nu", "blijft"], ["wordt per post verstuurd", "blijft hetzelfde"],
           ["4 cijfers", "zie de brief", "ongewijzigd", "geblokkeerd"]),
    "pl": (["kod PIN", "PIN"], ["do karty", "do sejfu"], ["będzie", "jest teraz"], ["zostanie wysłany pocztą", "jest teraz zablokowany"],
           ["4 cyfry", "patrz list", "bez zmian", "zablokowany"]),
    "sv": (["PIN-kod", "PIN"], ["till kortet", "till larmet"], ["blir", "är nu"], ["skickas med posten", "är nu spärrad"],
           ["4 siffror", "se brevet", "oförändrad", "spärrad"]),
    "da": (["PIN-kode", "PIN"], ["til kortet", "til alarmen"], ["bliver", "er nu"], ["bliver sendt med posten", "er nu spærret"],
           ["4 cifre", "se brevet", "uændret", "spærret"]),
    "cs": (["PIN kód", "PIN"], ["ke kartě", "od trezoru"], ["bude", "je nyní"], ["bude poslán poštou", "je nyní zablokován"],
           ["4 číslice", "viz dopis", "beze změny", "zablokován"]),
}
FORM_PIN_QUALS = ["(SIM)", "(SIM 2)", "(Visa)", "(2)", "(Mastercard)", "[1]", "（SIM）", "(iPhone)"]
FORM_PIN_LANG_QUALS = {"en": ["(card)", "(door)", "(new)", "(alarm)", "[garage]", "(safe)"],
                       "de": ["(Karte)", "[Tür]", "(neu)", "(alt)", "(Girokonto)", "(Alarm)"], "fr": ["(carte)", "(nouveau)", "[porte]"],
                       "es": ["(tarjeta)", "(nuevo)", "[puerta]"], "it": ["(carta)", "(nuovo)"], "nl": ["(pas)", "(nieuw)"],
                       "pl": ["(karta)", "(nowy)"], "sv": ["(kort)", "(ny)"], "da": ["(kort)", "(ny)"], "cs": ["(karta)", "(nový)"]}
FORM_PIN_SIGNS = [":", ": ", " : ", "=", " = ", " => ", "=>", " := ", " - ", " – ", "：", " -> "]
FORM_PIN_SIGN_NAMES = {":": "colon", "=": "eq", "=>": "arrow", ":=": "assign", "-": "dash", "–": "endash", "：": "fullwidth", "->": "thin"}
FORM_ARROWQ_LABELS = ["password", "Password", "My password", "Passwort", "Kennwort", "mot de passe", "contraseña", "senha", "wachtwoord",
                      "hasło", "암호", "비밀번호", "пароль", "лозинка", "My лозинки", "パスワード", "密码", "parola", "şifre", "salasana", "pw", "PW"]
FORM_ARROWQ_QUALS = ["du wifi", "(wifi)", "[NAS]", "[ＮＡＳ]", "für WLAN", "for the nas", "de la box", "(WLAN)", "(neu)", "[router]",
                     "del router", "(guest)", "（wifi）", "for wifi", "van de router", "do wifi"]
FORM_ARROWQ_SIGNS = ["=>", " => ", ":=", " := ", "->", " -> ", "→", " → "]
FORM_ARROWQ_QUOTES = [("bare", "", ""), ("bare", "", ""), ("dq", '"', '"'), ("sq", "'", "'"), ("fwparen", "（", "）"),
                      ("paren", "(", ")"), ("curly", "“", "”"), ("backtick", "`", "`")]
FORM_ARROWQ_TAILS = ["", "", " bis morgen", ");", " until Monday", ", ok?", " :)", ";", " (neu)", " jusqu'à lundi"]
FORM_ARROWQ_HINTS = ["n/a", "TBD", "—", "-", "$WIFI_PASS", "${WIFI_PASS}", "???"]
FORM_ARROWQ_LANG_HINTS = {"password": ["see below", "unchanged", "none"], "passwort": ["siehe unten", "keins", "unverändert"],
                          "kennwort": ["siehe unten", "keins"], "mot de passe": ["voir ci-dessous", "aucun"], "hasło": ["brak", "patrz niżej"],
                          "contraseña": ["ver abajo", "ninguna"], "пароль": ["нет", "см. ниже"]}
FORM_HINT2_LANGS = {
    "en": (["password", "Password", "pwd", "PIN", "pass", "secret"],
           ["see below", "see above", "ask the admin", "not set yet", "in the vault", "same as before", "ask IT first", "sent by mail",
            "on the sticker"]),
    "de": (["passwort", "Passwort", "Kennwort"], ["siehe unten", "bei Anna erfragen", "noch nicht gesetzt", "kommt noch",
                                                  "im Passwort-Tresor", "wie vorher", "per Post", "auf dem Aufkleber"]),
    "fr": (["mot de passe", "mdp"], ["voir ci-dessous", "pas encore défini", "comme avant", "dans le coffre"]),
    "es": (["contraseña", "clave"], ["ver abajo", "todavía no", "igual que antes", "por correo"]),
    "it": (["parola", "parola d'ordine"], ["vedi sotto", "non ancora", "come prima"]),
    "nl": (["wachtwoord"], ["zie hieronder", "nog niet", "zoals eerder"]), "pl": (["hasło"], ["patrz niżej", "jeszcze nie", "jak wcześniej"]),
    "cs": (["heslo"], ["viz níže", "zatím není", "jako dřív"]), "sv": (["lösenord"], ["se nedan", "inte än", "som förut"]),
    "da": (["adgangskode"], ["se nedenfor", "ikke endnu", "som før"]), "fi": (["salasana"], ["katso alta", "ei vielä"]),
    "ru": (["пароль"], ["см. ниже", "пока нет", "как раньше"]), "pt": (["senha"], ["ver abaixo", "ainda não", "como antes"]),
}
FORM_HINT2_FORMS = [("plain", "{L}{A}{x}"), ("list", "- {L}{A}{x}"), ("comma", "{L}{A}{x}, user{A}anna"), ("paren", "({L}{A}{x});"),
                    ("call", "connect(host{A}db, {L}{A}{x})"), ("hash", "{{ {L}{A}{x} }}")]
FORM_HINT2_COUNTS = ["12", "3600", "0", "8", "90"]
FORM_FW_LABELS = {"ΣΥΝΘΗΜΑΤΙΚΌ": ["κανένα", "—"], "Συνθηματικό": ["βλέπε παρακάτω", "κανένα"], "Passwort": ["siehe unten", "keins"],
                  "password": ["see below", "none"], "パスワード": ["下記参照", "なし"], "密码": ["见下文", "无"], "비밀번호": ["없음", "아래 참조"],
                  "пароль": ["нет", "см. ниже"], "Kennwort": ["siehe unten", "—"], "contraseña": ["ver abajo", "ninguna"]}
FORM_FW_SIGNS = ["：=", "：＝", "：= ", " ：= ", ":＝", "： ="]
FORM_FW_QUOTES = [("bare", "", ""), ("bare", "", ""), ("single", "‘", "’"), ("dq", '"', '"'), ("sq", "'", "'"), ("cjk", "「", "」")]
FORM_APIW_HINTS = {"de": ["keiner", "noch keiner", "nicht nötig", "kommt per Mail", "im Tresor", "siehe Wiki", "siehe unten"],
                   "da": ["ingen", "se nedenfor", "kommer senere", "ikke nødvendig", "i boksen"],
                   "no": ["ingen", "se nedenfor", "kommer senere", "ikke nødvendig"], "sv": ["ingen", "se nedan", "kommer senare", "behövs inte"],
                   "fr": ["aucune", "voir ci-dessous", "à venir", "pas nécessaire"], "es": ["ninguna", "ver abajo", "pendiente", "no hace falta"],
                   "it": ["nessuna", "vedi sotto", "in arrivo", "non serve"], "pl": ["brak", "patrz niżej", "nie trzeba"],
                   "nl": ["geen", "zie hieronder", "volgt nog", "niet nodig"], "fi": ["ei ole", "katso alta", "tulossa"],
                   "cs": ["žádný", "viz níže", "není potřeba"], "pt": ["nenhuma", "ver abaixo", "não precisa"]}
FORM_APIW_SIGNS = [":", ": ", "\t", " = ", "=", " - ", " : "]
FORM_SECRETKEY = ["secret key = {v}", "Secret key: {v}", "secret key is {v}", "AWS secret key: {v}", "the secret key = {v}",
                  "secret key\t{v}", "Secret Key = '{v}'"]
FORM_SECRETKEY_KEEPS = ["secret key = see vault", "secret key: required", "secret key = null", "secret key length = 32",
                        "Secret key: (unchanged)", "secret key is missing", "secret key = ${SECRET_KEY}", "secret key rotation: monthly"]
FORM_APIKEY_TAB = ["required", "optional", "yes", "no", "none", "n/a", "see docs", "header", "X-Api-Key", "query string", "TBD", "true"]
FORM_ENVX_KEEPS = ["# SSHPASS=$(cat ~/.pw) sshpass -e ssh anna@nas", "SSHPASS=$(pass show nas) sshpass -e ssh nas",
                   "export SSHPASS=$(cat /run/secrets/ssh)", "PGPASSWORD=$(cat ~/.pgpw) psql -U app", 'MYSQL_PWD="$(vault read -field=pw db)" mysql',
                   "const pw = process.env.SSHPASS;", "if (!process.env.SSHPASS) throw new Error('no SSHPASS');",
                   "const pg = process.env.PGPASSWORD ?? '';", "pw = os.environ.get('SSHPASS')", 'pw := os.Getenv("SSHPASS")',
                   "echo $SSHPASS | wc -c", "# export SSHPASS=", "process.env.SSHPASS = undefined;", "delete process.env.PGPASSWORD;",
                   "# REDISCLI_AUTH=$(cat /etc/redis/pw) redis-cli ping", "SSHPASS=\"$(< ~/.sshpw)\" sshpass -e scp a b:"]
FORM_ENVX = ["process.env.SSHPASS = '{v}';", 'process.env.SSHPASS ||= "{v}";', "process.env.PGPASSWORD = process.env.PGPASSWORD || '{v}';",
             "# SSHPASS={v} sshpass -e ssh nas", 'SSHPASS="{v}" sshpass -e rsync -a ./ nas:/srv/', "process.env['MYSQL_PWD'] = '{v}';",
             "# export PGPASSWORD={v}", "REDISCLI_AUTH={v} redis-cli ping"]
FORM_SQLX = ["SET PASSWORD FOR 'anna'@'localhost' = PASSWORD('{v}');", "SET PASSWORD FOR anna = '{v}';", "set password for 'app'@'%' = '{v}';",
             "SET PASSWORD = '{v}';", "SET PASSWORD FOR 'app'@'%' = PASSWORD('{v}')", "mysql> SET PASSWORD FOR 'root'@'localhost' = '{v}';",
             "SET PASSWORD FOR `app`@`%` = '{v}';"]
FORM_SQLX_KEEPS = ["SET PASSWORD FOR 'app'@'%' = ?;", "SET PASSWORD FOR app = :pw;", "SET PASSWORD FOR 'app'@'%' = @new_password;",
                   "SHOW GRANTS FOR 'app'@'%';", "-- SET PASSWORD FOR needs the UPDATE privilege on mysql", "SET PASSWORD FOR 'app'@'%' = PASSWORD(@pw);",
                   "ALTER USER 'app'@'%' PASSWORD EXPIRE NEVER;", "SET PASSWORD FOR 'app'@'%' = '';", "SET PASSWORD FOR 'app'@'%' = %s;"]


def gen_forms(ctx):
    """Labels and their values in pages, tables, code and shells: hidden where made up, kept where ordinary."""
    rng = ctx.rng
    while True:
        fam = rng.choices(["html", "camel", "keyis", "tab", "cmd", "pinq", "arrowq", "hint2", "fwsign", "apiw", "envx", "sqlx"],
                          [16, 12, 8, 8, 14, 12, 8, 8, 4, 6, 5, 3])[0]
        if fam == "html":
            # A label in a tag, then a value or a hint in its own tag or none, then the closing tags of the line.
            label = rng.choice(FORM_HTML_LABELS)
            lw, lo, lc = rng.choice(FORM_HTML_LABEL_WRAPS)
            vw, vo, vc = rng.choice(FORM_HTML_VALUE_WRAPS)
            ow, oo, oc = rng.choice(FORM_HTML_OUTER)
            if lw in ("th", "td"):
                # Cells stand in a row.
                ow, oo, oc = rng.choice([("tr", "<tr>", "</tr>"), ("table", "<table><tr>", "</tr></table>"), ("none", "", ""),
                                         ("trlines", "<tr>\n  ", "\n</tr>")])
            elif lw == "dt":
                ow, oo, oc = rng.choice([("dl", "<dl>", "</dl>"), ("none", "", ""), ("dlnext", "<dl>", "<dt>Benutzer</dt><dd>anna</dd></dl>")])
            if lw in ("th", "td") and vw != "td":
                vo, vc = "<td>" + vo, vc + "</td>"
            elif lw == "dt" and vw != "dd":
                vo, vc = "<dd>" + vo, vc + "</dd>"
            sep = rng.choice(FORM_HTML_SEPS)
            if lw == "plain" and vw == "bare" and not label.endswith(":"):
                sep = rng.choice([" ", "  ", "&nbsp;"])
            head = oo + lo + label + lc + sep + vo
            if rng.random() < 0.45:
                lang = FORM_HTML_LABEL_LANGS[label.split(" (")[0].rstrip(": ")]
                hint = rng.choice(FORM_HTML_HINTS["any"] if rng.random() < 0.3 else FORM_HTML_HINTS[lang])
                yield [(head + hint + vc + oc, "")], "forms:html:%s:%s:%s:keep" % (lw, vw, ow), "keep", []
            else:
                value = rng.choice(PINS) if label.startswith("PIN") else (token_value(rng) if label[:1] in "TA" else cmd_value(rng, "h"))
                yield [(head, ""), (value, "v"), (vc + oc, "")], "forms:html:%s:%s:%s" % (lw, vw, ow), "secret", [value]
        elif fam == "camel":
            c = rng.choice(FORM_CAMELS)
            C = c[:1].upper() + c[1:]
            r = rng.random()
            if r < 0.45:
                name, form, quote = rng.choice(FORM_CAMEL_FORMS)
                value = token_value(rng) if "Key" in c else code_value(rng, quote)
                a, b = form.replace("{{", "{").replace("}}", "}").replace("{c}", c).replace("{C}", C).split("{v}")
                yield [(a, ""), (value, "v"), (b, "")], "forms:camel:%s" % name, "secret", [value]
            else:
                name, form = rng.choice(FORM_CAMEL_KEEP_FORMS)
                if r < 0.75:
                    x = rng.choice(FORM_CAMEL_KEEPS).replace("{c}", c).replace("{C}", C)
                    kind = "empty"
                else:
                    c, x = rng.choice(FORM_CAMEL_LOOKS)
                    C = c[:1].upper() + c[1:]
                    kind = "look"
                text = form.replace("{{", "{").replace("}}", "}").replace("{c}", c).replace("{C}", C).replace("{x}", x)
                yield [(text, "")], "forms:camel:%s:%s:keep" % (name, kind), "keep", []
        elif fam == "keyis":
            code = rng.choices(["en", "de", "fr", "es"], [6, 2, 1, 1])[0]
            K = rng.choice(FORM_KEYIS_NAMES)
            opening = rng.choice(FORM_KEYIS_OPENINGS[code]).replace("{K}", K)
            tail = rng.choice(["", "", ".", ", thanks", " – don't share it", " (rotated today)"])
            if rng.random() < 0.5:
                keep = rng.choice(FORM_KEYIS_KEEPS[code]).replace("{K}", K)
                opening = rng.choice(FORM_KEYIS_KEEP_OPENINGS[code]).replace("{K}", K)
                yield [(opening + keep + rng.choice(["", "", ".", "!"]), "")], "forms:keyis:%s:keep" % code, "keep", []
            else:
                qname, qo, qc = rng.choice(SIGN_QUOTES[:6] + [("backtick", "`", "`")])
                value = token_value(rng) if rng.random() < 0.75 else secret_value(rng)
                yield [(opening + qo, ""), (value, "v"), (qc + tail, "")], "forms:keyis:%s:%s" % (code, qname), "secret", [value]
        elif fam == "tab":
            if rng.random() < 0.7:
                # A header row, other rows, and the key as a later cell of its own row.
                rows = rng.sample(FORM_TAB_ROWS, rng.randrange(0, 3))
                key = rng.choice(FORM_TAB_KEYS)
                lead = rng.choice(["router", "wifi", "nas", "db01", "mail", "vpn", "Bank", "anna"])
                after = rows[:rng.randrange(0, len(rows) + 1)]
                before = [r for r in rows if r not in after]
                top = "\n".join([rng.choice(FORM_TAB_HEADERS)] + before) + "\n" + lead + "\t" + key + "\t"
                bottom = "".join("\n" + r for r in after)
                if rng.random() < 0.55:
                    value = rng.choice(PINS) if key == "PIN" else (token_value(rng) if key in ("API key", "api_key", "token", "secret") else secret_value(rng))
                    yield [(top, ""), (value, "v"), (bottom, "")], "forms:tab:cell", "secret", [value]
                else:
                    yield [(top + rng.choice(FORM_TAB_HINTS) + bottom, "")], "forms:tab:cell:keep", "keep", []
            else:
                # The key word as a column's name in a header row, its values below it.
                head = rng.choice(FORM_TAB_COLUMNS)
                cols = head.split("\t")
                k = next(i for i, c in enumerate(cols) if c.lower() in ("password", "passwort", "kennwort", "pin"))
                n = rng.randrange(1, 3)
                secret = rng.random() < 0.4
                rows, values = [], []
                for j in range(n):
                    cells = [rng.choice(["anna", "tom", "db01", "nas", "app", "Bank", "2026-11-02", "5432", "mail"]) for _ in cols]
                    if secret:
                        v = rng.choice(PINS) if cols[k] == "PIN" else secret_value(rng)
                        values.append(v); cells[k] = v
                    else:
                        cells[k] = rng.choice(FORM_TAB_COLUMN_HINTS)
                    rows.append("\t".join(cells))
                text = head + "".join("\n" + r for r in rows)
                if secret:
                    # Values under a header: the parts are split at each value so that the hostile changes leave them.
                    parts, rest = [], text
                    for v in values:
                        i = rest.index(v, len(head) if not parts else 0)
                        parts += [(rest[:i], ""), (v, "v")]; rest = rest[i + len(v):]
                    yield parts + [(rest, "")], "forms:tab:column", "secret", values
                else:
                    yield [(text, "")], "forms:tab:column:keep", "keep", []
        elif fam == "cmd":
            secret = rng.random() < 0.5
            tool, form = rng.choice(FORM_CMDS if secret else FORM_CMD_KEEPS)
            if tool == "netuse":
                pre, post = rng.choice(["", "", "C:\\> ", "PS C:\\> "]), rng.choice(["", "", " >nul", " && dir Z:"])
            else:
                pre = rng.choice(["", "", "", "$ ", "# ", "sudo ", "  "])
                post = rng.choice(["", "", "", " && echo ok", " 2>/dev/null", " | tee log.txt"])
            if secret:
                value = cmd_value(rng, "s")
                a, b = form.split("{v}")
                yield [(pre + a, ""), (value, "v"), (b + post, "")], "forms:cmd:%s" % tool, "secret", [value]
            else:
                yield [(pre + form + post, "")], "forms:cmd:%s:keep" % tool, "keep", []
        elif fam == "pinq":
            # A PIN with a qualifier in parentheses or a phrase, then a sign or a future, then its digits or an ordinary word.
            code = rng.choice(sorted(FORM_PIN_LANGS))
            labels, phrases, futures, future_keeps, hints = FORM_PIN_LANGS[code]
            label = rng.choice(labels)
            if rng.random() < 0.6:
                q, qk = rng.choice(FORM_PIN_QUALS + FORM_PIN_LANG_QUALS[code]), "paren"
                opening = label + ("" if rng.random() < 0.2 else " ") + q
            else:
                q, qk = rng.choice(phrases), "phrase"
                opening = label + " " + q
            tail = rng.choice(["", "", "", ".", "!", " – danke", ", ok?"])
            if rng.random() < 0.25:
                if rng.random() < 0.5:
                    yield [(opening + " " + rng.choice(future_keeps) + tail, "")], "forms:pinq:%s:%s:future:keep" % (code, qk), "keep", []
                    continue
                word = rng.choice(futures)
                qname, qo, qc = rng.choice(SIGN_QUOTES[:6])
                value = rng.choice(PINS)
                yield [(opening + " " + word + " " + qo, ""), (value, "v"), (qc + tail, "")], "forms:pinq:%s:%s:future" % (code, qk), "secret", [value]
                continue
            sign = rng.choice(FORM_PIN_SIGNS)
            sname = FORM_PIN_SIGN_NAMES[sign.strip()]
            if rng.random() < 0.4:
                yield [(opening + sign + rng.choice(hints) + tail, "")], "forms:pinq:%s:%s:%s:keep" % (code, qk, sname), "keep", []
            else:
                qname, qo, qc = rng.choice(SIGN_QUOTES[:6])
                value = rng.choice(PINS)
                yield [(opening + sign + qo, ""), (value, "v"), (qc + tail, "")], "forms:pinq:%s:%s:%s" % (code, qk, sname), "secret", [value]
        elif fam == "arrowq":
            # An arrow or ":=" after a qualifier (or a colon after a glued one), then a value with what follows it.
            label = rng.choice(FORM_ARROWQ_LABELS)
            q = rng.choice(FORM_ARROWQ_QUALS)
            glued = q[:1] in "([（" and rng.random() < 0.35
            opening = label + ("" if glued else " ") + q
            if glued and rng.random() < 0.5:
                sign, sname = rng.choice([":", ": ", " : "]), "colon"
            else:
                sign = rng.choice(FORM_ARROWQ_SIGNS)
                sname = {"=>": "arrow", ":=": "assign", "->": "thin", "→": "unicode"}[sign.strip()]
            kind = "glued" if glued else "spaced"
            if rng.random() < 0.3:
                hints = FORM_ARROWQ_HINTS + FORM_ARROWQ_LANG_HINTS.get(label.lower().replace("my ", ""), [])
                yield [(opening + sign + rng.choice(hints) + rng.choice(FORM_ARROWQ_TAILS[:2] + [";", ","]), "")], \
                    "forms:arrowq:%s:%s:keep" % (kind, sname), "keep", []
            else:
                qname, qo, qc = rng.choice(FORM_ARROWQ_QUOTES)
                value = secret_value(rng)
                yield [(opening + sign + qo, ""), (value, "v"), (qc + rng.choice(FORM_ARROWQ_TAILS), "")], \
                    "forms:arrowq:%s:%s:%s" % (kind, sname, qname), "secret", [value]
        elif fam == "hint2":
            # A hint of two words or more after ":=" or "=>", in the places code and lists put it; a value beside it.
            labels, hints = FORM_HINT2_LANGS[rng.choice(sorted(FORM_HINT2_LANGS))]
            label = rng.choice(labels)
            arrow = rng.choice([":=", " := ", "=>", " => "])
            fname, form = rng.choice(FORM_HINT2_FORMS)
            form = form.replace("{{", "{").replace("}}", "}")
            r = rng.random()
            if r < 0.5:
                yield [(form.replace("{L}", label).replace("{A}", arrow).replace("{x}", rng.choice(hints)), "")], \
                    "forms:hint2:%s:keep" % fname, "keep", []
            elif r < 0.62:
                # A count: whether it is a value or a setting is not settled, so no claim.
                yield [(form.replace("{L}", label).replace("{A}", arrow).replace("{x}", rng.choice(FORM_HINT2_COUNTS)), "")], \
                    "forms:hint2:%s:count" % fname, "any", []
            else:
                value = rng.choice(PINS) if label == "PIN" else code_value(rng, "b")
                a, b = form.replace("{L}", label).replace("{A}", arrow).split("{x}")
                yield [(a, ""), (value, "v"), (b, "")], "forms:hint2:%s" % fname, "secret", [value]
        elif fam == "fwsign":
            label = rng.choice(sorted(FORM_FW_LABELS))
            sign = rng.choice(FORM_FW_SIGNS)
            if rng.random() < 0.3:
                yield [(label + sign + rng.choice(FORM_FW_LABELS[label]), "")], "forms:fwsign:keep", "keep", []
            else:
                qname, qo, qc = rng.choice(FORM_FW_QUOTES)
                value = secret_value(rng)
                yield [(label + sign + qo, ""), (value, "v"), (qc + rng.choice(["", "", ";", "。"]), "")], "forms:fwsign:%s" % qname, "secret", [value]
        elif fam == "apiw":
            r = rng.random()
            if r < 0.55:
                code = rng.choice(sorted(FORM_APIW_HINTS))
                word = rng.choice(SIGN_API_WORDS[code])
                sign = rng.choice(FORM_APIW_SIGNS)
                if rng.random() < 0.55:
                    yield [(word + sign + rng.choice(FORM_APIW_HINTS[code]), "")], "forms:apiw:%s:keep" % code, "keep", []
                else:
                    value = token_value(rng)
                    yield [(word + sign, ""), (value, "v"), ("", "")], "forms:apiw:%s" % code, "secret", [value]
            elif r < 0.8:
                if rng.random() < 0.45:
                    yield [(rng.choice(FORM_SECRETKEY_KEEPS), "")], "forms:apiw:secretkey:keep", "keep", []
                else:
                    value = token_value(rng)
                    a, b = rng.choice(FORM_SECRETKEY).split("{v}")
                    yield [(a, ""), (value, "v"), (b, "")], "forms:apiw:secretkey", "secret", [value]
            else:
                key = rng.choice(["API key", "api key", "API Key", "API-Key", "api_key"])
                lead = rng.choice(["", "", "weather\t", "maps\t"])
                if rng.random() < 0.5:
                    yield [(lead + key + "\t" + rng.choice(FORM_APIKEY_TAB), "")], "forms:apiw:tab:keep", "keep", []
                else:
                    value = token_value(rng)
                    yield [(lead + key + "\t", ""), (value, "v"), ("", "")], "forms:apiw:tab", "secret", [value]
        elif fam == "envx":
            if rng.random() < 0.5:
                yield [(rng.choice(FORM_ENVX_KEEPS), "")], "forms:envx:keep", "keep", []
            else:
                value = cmd_value(rng, "s")
                a, b = rng.choice(FORM_ENVX).split("{v}")
                yield [(a, ""), (value, "v"), (b, "")], "forms:envx", "secret", [value]
        else:
            if rng.random() < 0.4:
                yield [(rng.choice(FORM_SQLX_KEEPS), "")], "forms:sqlx:keep", "keep", []
            else:
                value = code_value(rng, "q")
                a, b = rng.choice(FORM_SQLX).split("{v}")
                yield [(a, ""), (value, "v"), (b, "")], "forms:sqlx", "secret", [value]

# Words and ordinary values that end like a key but are none, in the cases people and code write them.
F2_LOOKS = ["underpass", "bypass", "overpass", "compass", "surpass", "trespass", "encompass", "skipass", "daypass", "buspass",
            "passport", "passenger", "passage", "impasse", "passThrough", "bypassCache", "passMark", "passRate", "firstPass"]
F2_LOOK_VALUES = ["on", "off", "true", "false", "yes", "no", "closed", "open", "north", "NNE", "270", "12", "0.95", "Gate 12",
                  "A7", "2", "enabled", "disabled", "none", "valid", "expired", "monthly", "Zone 2", "\"north\"", "1"]
F2_LOOK_SIGNS = [":", ": ", "=", " = ", " : ", ":\t"]
F2_LOOK_LEADS = ["", "", "Your ", "- ", "  ", "set ", "# ", "config: ", "The ", "my "]
F2_LOOK_ENDS = ["", "", ".", ";", ",", " (default)", " ok", "!"]
# Keys that hold a secret, in the odd cases people type them.
F2_CASE_KEYS = ["dbPass", "adminPass", "wifiPass", "rootPass", "apiKey", "smtpPass", "DBPass", "DbPASS", "dbPASS", "ADMINPass",
                "AdminPASS", "WifiPASS", "ApiKEY", "APIKey", "apiKEY", "RootPass", "NasPass", "mailPASS"]
F2_JOINS = ["; ", ", ", " ", "\n", " | ", "&", "\t", " and "]

F2_KEYIS_NAMES = ["API_KEY", "SECRET_KEY", "STRIPE_SECRET_KEY", "OPENAI_API_KEY", "GITHUB_TOKEN", "ACCESS_TOKEN", "DB_PASSWORD",
                  "SMTP_PASS", "api key", "API key", "access token", "client secret", "token", "secret", "apiKey", "auth token"]
F2_KEYIS = {
    "en": (["the {K} is ", "The {K} is ", "Note: the {K} is ", "and the {K} is ", "so the {K} is ", "the staging {K} is ",
            "the {K} is still ", "the {K} is now ", "the {K} we use is ", "the {K} is: "],
           ["the {K} is in the vault", "the {K} is the one from staging", "the {K} is the same as on prod", "the {K} is stored in Vault",
            "the {K} is not committed", "the {K} is loaded at startup", "the {K} is rotated every 90 days", "the {K} is read from the environment",
            "the {K} is passed in a header", "the {K} is still missing", "the {K} is now revoked", "the {K} is wrong", "the {K} is `${K}`",
            "the {K} is empty in CI", "The {K} is required for uploads", "the {K} is 40 characters long", "the {K} is not set on staging",
            "the {K} is per environment", "the {K} is in .env.local", "the {K} is optional here"]),
    "de": (["der {K} ist ", "Der {K} ist ", "und der {K} ist ", "der {K} ist jetzt ", "der {K} lautet "],
           ["der {K} ist im Tresor", "der {K} ist abgelaufen", "der {K} ist derselbe wie auf Staging", "der {K} ist noch nicht gesetzt",
            "Der {K} ist in der .env", "der {K} ist jetzt ungültig", "der {K} ist pro Umgebung verschieden"]),
    "fr": (["le {K} est ", "la {K} est ", "et le {K} est ", "le {K} est maintenant "],
           ["le {K} est dans le coffre", "la {K} est expirée", "le {K} est le même qu'avant", "le {K} est dans le fichier .env",
            "le {K} est manquant en CI"]),
    "es": (["la {K} es ", "el {K} es ", "y la {K} es ", "el {K} ahora es "],
           ["la {K} está en el .env", "el {K} es el mismo que en staging", "la {K} está caducada", "el {K} es obligatorio",
            "la {K} está en el gestor de contraseñas"]),
}
F2_KEYIS_TAILS = ["", "", ".", ", thanks", " – keep it safe", " (rotated today)", "; the region is eu-west-1", " until Friday"]

# A PIN with what it is for, in the languages of the card and phone letters.
F2_PIN = {
    "de": (["PIN", "Pin", "PIN-Code"], ["(neu)", "(alt)", "(SIM)", "(SIM 2)", "(Karte)", "(Haustür)", "[Tresor]", "(Girokonto, neu)",
                                       "（SIM）", "(ab Montag)"],
           ["wird", "ist", "lautet", "ist jetzt", "wird jetzt", "bleibt"],
           ["siehe Brief", "gesperrt", "unverändert", "kommt per Post", "4-stellig", "wie die EC-Karte", "noch nicht gesetzt"],
           ["wird per SMS geschickt", "wird morgen geändert", "ist jetzt gesperrt", "bleibt wie bisher", "lautet wie die alte"]),
    "en": (["PIN", "Pin", "PIN code"], ["(new)", "(old)", "(SIM)", "(card)", "(door)", "[garage]", "(Visa, new)", "（SIM）", "(from Monday)"],
           ["will be", "is", "is now", "stays", "will now be"],
           ["see the letter", "blocked", "unchanged", "sent by mail", "4 digits", "same as the card", "not set yet"],
           ["will be sent by text", "will be changed tomorrow", "is now blocked", "stays as before", "is on the back of the letter"]),
    "fr": (["code PIN", "PIN"], ["(nouveau)", "(SIM)", "(carte)", "[porte]"], ["sera", "est", "est désormais", "sera désormais"],
           ["voir le courrier", "bloqué", "inchangé", "4 chiffres"], ["sera envoyé par SMS", "est désormais bloqué", "sera changé demain"]),
    "es": (["PIN", "código PIN"], ["(nuevo)", "(SIM)", "(tarjeta)", "[puerta]"], ["será", "es", "ahora es", "será ahora"],
           ["ver la carta", "bloqueado", "sin cambios", "4 dígitos"], ["se enviará por SMS", "ahora está bloqueado", "será cambiado mañana"]),
    "nl": (["pincode", "PIN"], ["(nieuw)", "(SIM)", "(pas)"], ["wordt", "is", "is nu", "wordt nu"],
           ["zie de brief", "geblokkeerd", "ongewijzigd"], ["wordt per sms verstuurd", "is nu geblokkeerd"]),
    "sv": (["PIN-kod", "PIN"], ["(ny)", "(SIM)", "(kort)"], ["blir", "är", "är nu", "blir nu"], ["se brevet", "spärrad", "oförändrad"],
           ["skickas med sms", "är nu spärrad"]),
    "no": (["PIN-kode", "PIN"], ["(ny)", "(SIM)", "(kort)"], ["blir", "er", "er nå", "blir nå"], ["se brevet", "sperret", "uendret"],
           ["blir sendt på SMS", "er nå sperret"]),
    "pl": (["kod PIN", "PIN"], ["(nowy)", "(SIM)", "(karta)"], ["będzie", "to", "jest teraz", "będzie teraz"],
           ["patrz list", "zablokowany", "bez zmian"], ["zostanie wysłany SMS-em", "jest teraz zablokowany"]),
}
F2_PIN_SIGNS = [":", ": ", ":  ", " : ", "=", " = ", "：", "： ", " -> ", " => ", " – ", "\t"]

# A password, then a two-word "future" or "now", then a value or what people write after it.
F2_FUTURE = {
    "en": (["the password", "The password", "the wifi password", "the new password", "my password", "the PIN", "the pw"],
           ["will be", "is now", "will become", "is still", "will now be", "is now set to"],
           ["will be sent by mail", "will be reset tomorrow", "is now expired", "is now in the vault", "is still the old one",
            "will be changed on Monday", "is now required", "will become mandatory", "is still on the sticker", "is now longer"]),
    "de": (["das Passwort", "Das Passwort", "das WLAN-Passwort", "das neue Kennwort", "mein Passwort", "die PIN", "das Kennwort"],
           ["ist jetzt", "ist nun", "wird jetzt", "lautet jetzt", "lautet nun", "ist ab sofort", "bleibt weiterhin"],
           ["ist jetzt geändert", "ist jetzt abgelaufen", "ist jetzt im Tresor", "wird jetzt per SMS geschickt", "ist nun gesperrt",
            "lautet jetzt anders", "ist ab sofort Pflicht", "bleibt weiterhin gültig", "ist jetzt länger", "ist nun auf dem Zettel"]),
    "fr": (["le mot de passe", "Le mot de passe", "le mot de passe wifi", "le code"],
           ["sera désormais", "est maintenant", "est désormais", "va être"],
           ["sera désormais envoyé par SMS", "est maintenant expiré", "est maintenant dans le coffre", "va être changé demain",
            "est désormais obligatoire"]),
    "es": (["la contraseña", "La contraseña", "la clave del wifi"], ["será ahora", "es ahora", "ahora es", "va a ser"],
           ["será ahora enviada por correo", "es ahora obligatoria", "ahora es más larga", "va a ser cambiada mañana"]),
    "it": (["la password", "La password"], ["sarà ora", "è ora", "è adesso"], ["sarà ora inviata per posta", "è ora scaduta", "è adesso obbligatoria"]),
    "nl": (["het wachtwoord", "Het wachtwoord"], ["is nu", "wordt nu", "wordt voortaan"], ["is nu verlopen", "wordt nu per post verstuurd", "is nu verplicht"]),
    "pl": (["hasło", "Hasło", "hasło do wifi"], ["jest teraz", "będzie teraz", "to teraz"], ["jest teraz zablokowane", "będzie teraz wysłane pocztą"]),
    "sv": (["lösenordet", "Lösenordet"], ["är nu", "blir nu"], ["är nu ändrat", "blir nu längre", "är nu spärrat"]),
    "da": (["adgangskoden", "Adgangskoden"], ["er nu", "bliver nu"], ["er nu ændret", "bliver nu sendt med posten"]),
    "no": (["passordet", "Passordet"], ["er nå", "blir nå"], ["er nå endret", "blir nå sendt på SMS"]),
    "cs": (["heslo", "Heslo"], ["je teď", "je nyní", "bude nyní"], ["je teď změněné", "je nyní zablokované", "bude nyní delší"]),
    "pt": (["a senha", "A senha"], ["agora é", "será agora", "passa a ser"], ["agora é obrigatória", "será agora enviada por e-mail"]),
}
F2_FUTURE_LEADS = ["", "", "", "FYI ", "Info: ", "- ", "PS: ", "Anna: "]
F2_FUTURE_TAILS = ["", "", ".", "!", ", ok?", " :)", ".\n-- Tom", " ;)"]

# A label and its value inside brackets opened before the label.
F2_BRACKET_LABELS = {"Passwort": "de", "Kennwort": "de", "pw": "short", "PW": "short", "Pw": "short", "pwd": "short", "password": "en",
                     "Password": "en", "PIN": "pin", "Token": "en", "API key": "en", "mot de passe": "fr", "contraseña": "es", "senha": "pt",
                     "hasło": "pl", "пароль": "ru", "wachtwoord": "nl", "lösenord": "sv"}
F2_BRACKETS = [("(", ")"), ("[", "]"), ("{", "}"), ("<", ">"), ("（", "）"), ("【", "】"), ("((", "))"), ("(", ").")]
F2_BRACKET_SIGNS = [": ", ":", " = ", "=", " ", " - ", "："]
F2_BRACKET_FRAMES = {"any": [("", ""), ("", ""), ("", ""), ("VPN ", ""), ("- nas01 ", ""), ("anna@nas ", ""), ("WLAN HomeNet ", " :)")],
                     "de": [("Zugang zum NAS ", " bis Freitag."), ("Neuer Zugang ", "\nGruß, Tom"), ("Gast-WLAN ", " gilt bis Sonntag"),
                            ("Kundenportal ", " (Stand März)"), ("VPN ", " – bitte ändern")],
                     "en": [("the router ", " is in the hall"), ("Login anna ", ", ok?"), ("New account ", "\nCheers, Tom"),
                            ("Guest wifi ", " until Sunday")],
                     "fr": [("Accès au NAS ", " jusqu'à vendredi."), ("Wifi invité ", " valable jusqu'à dimanche")],
                     "es": [("Acceso al NAS ", " hasta el viernes."), ("Wifi de invitados ", "")]}
F2_BRACKET_INNER = [("", ""), ("", ""), ("user: anna, ", ""), ("anna / ", ""), ("Benutzer anna, ", ""), ("", ", neu"),
                    ("", ", case sensitive"), ("login anna; ", "")]
F2_BRACKET_HINTS = {"any": ["n/a", "TBD", "—", "-", "?"], "en": ["see below", "none", "see vault", "ask IT", "same as wifi", "in 1Password"],
                    "de": ["siehe unten", "unverändert", "wie immer", "keins", "im Tresor"], "fr": ["voir ci-dessous", "aucun", "inchangé"],
                    "es": ["ver abajo", "ninguna", "sin cambios"], "pt": ["ver abaixo", "nenhuma"], "pl": ["brak", "patrz niżej"],
                    "ru": ["см. ниже", "нет"], "nl": ["zie hieronder", "geen"], "sv": ["se nedan", "inget"],
                    "pin": ["4 digits", "4 Stellen", "see the letter", "siehe Brief"]}
F2_NO_BRACKETS = set("()[]{}<>（）【】")

# Breaks inside a labelled line and between labelled lines.
F2_BREAKS = [("crlf", "\r\n"), ("crlf", "\r\n"), ("cr", "\r"), ("cr", "\r"), ("ls", "\u2028"), ("ls", "\u2028"), ("ps", "\u2029"),
             ("nel", "\u0085"), ("lf", "\n")]
F2_BREAK_LABELS = {"Password:": "en", "Passwort:": "de", "Kennwort:": "de", "password:": "en", "pw:": "short", "PIN:": "pin",
                   "Mot de passe :": "fr", "Contraseña:": "es", "Hasło:": "pl", "Passwort (WLAN):": "de", "Password (wifi):": "en",
                   "WLAN-Passwort:": "de", "pass:": "en", "Пароль:": "ru"}
F2_BREAK_OTHERS = ["user: anna", "Benutzer: anna", "host: nas.local", "SSID: HomeNet", "Login: tom", "Port: 5432", "E-Mail: anna@example.org"]
F2_BREAK_HINTS = {"any": ["n/a", "TBD", "—"], "en": ["see below", "unchanged", "ask IT", "by text"], "de": ["siehe unten", "unverändert",
                  "wie vorher", "per SMS"], "fr": ["voir ci-dessous", "inchangé"], "es": ["ver abajo", "sin cambios"], "pl": ["brak", "patrz niżej"],
                  "ru": ["см. ниже", "нет"], "pin": ["4 digits", "siehe Brief", "see the letter"]}
F2_BREAK_AFTER = ["", "", "-- ", "Tom", ":)", "ok?"]

# A value glued to the next key of a run.
F2_RUN_FIRST = ["mdp", "pw", "pwd", "Passwort", "senha", "clave", "hasło", "пароль", "kennwort", "password", "PASS", "wachtwoord", "token"]
F2_RUN_KEYS = ["dbPass", "apiKey", "adminPassword", "SENHA", "PASSWORD", "PASSWD", "Kennwort", "ApiKey", "clientSecret", "authToken",
               "SECRET", "TOKEN", "Passwort", "MDP", "PWD", "rootPass", "smtpPassword", "XApiKey"]
F2_RUN_LOOKS = [("bypassCache", "true"), ("compass", "north"), ("passengerCount", "2"), ("dbPassive", "true"), ("apiKeyLength", "32")]
F2_RUN_SIGNS = ["=", ":", ": ", "=", " = "]
F2_RUN_LEADS = ["", "", "user=anna;", "host=nas ", "- ", "# ", "login anna "]


def f2_value(rng, bad=""):
    while True:
        v = secret_value(rng)
        if not any(c in bad for c in v):
            return v


def f2_mixcase(rng, word):
    while True:
        w = "".join(c.upper() if rng.random() < 0.5 else c.lower() for c in word)
        if w != word and w != word.lower() and w != word.upper():
            return w


def gen_forms2(ctx):
    """More of the forms people paste: look-alikes in odd cases beside keys, a key "is" a value, a PIN with what it is for,
    two-word futures, values inside brackets, breaks of other kinds in labelled lines, values glued to the next key."""
    rng = ctx.rng
    while True:
        fam = rng.choices(["lookcase", "keyis", "pinq", "future", "bracket", "breaks", "gluedkey"], [10, 9, 10, 10, 9, 7, 5])[0]
        if fam == "lookcase":
            look = F2_LOOKS[rng.randrange(len(F2_LOOKS))]
            word = f2_mixcase(rng, look) if rng.random() < 0.8 else look[:1].upper() + look[1:]
            part = word + rng.choice(F2_LOOK_SIGNS) + rng.choice(F2_LOOK_VALUES)
            r = rng.random()
            if r < 0.45:
                yield [(rng.choice(F2_LOOK_LEADS) + part + rng.choice(F2_LOOK_ENDS), "")], "forms2:lookcase:alone:keep", "keep", []
            elif r < 0.6:
                other = f2_mixcase(rng, rng.choice(F2_LOOKS)) + rng.choice(F2_LOOK_SIGNS) + rng.choice(F2_LOOK_VALUES)
                yield [(part + rng.choice(F2_JOINS) + other, "")], "forms2:lookcase:two:keep", "keep", []
            else:
                key = rng.choice(F2_CASE_KEYS)
                value = token_value(rng) if "key" in key.lower() else cmd_value(rng, "s")
                head = key + rng.choice(F2_LOOK_SIGNS)
                join = rng.choice(F2_JOINS)
                if rng.random() < 0.5:
                    yield [(head, ""), (value, "v"), (join + part, "")], "forms2:lookcase:key-then-look", "secret", [value]
                else:
                    yield [(part + join + head, ""), (value, "v"), ("", "")], "forms2:lookcase:look-then-key", "secret", [value]
        elif fam == "keyis":
            code = rng.choices(["en", "de", "fr", "es"], [6, 2, 1, 1])[0]
            openings, keeps = F2_KEYIS[code]
            K = rng.choice(F2_KEYIS_NAMES)
            r = rng.random()
            if r < 0.4:
                yield [(rng.choice(keeps).replace("{K}", K) + rng.choice(["", "", ".", "!", " (see the wiki)"]), "")], \
                    "forms2:keyis:%s:keep" % code, "keep", []
            elif r < 0.5:
                K2 = rng.choice(F2_KEYIS_NAMES)
                text = rng.choice(keeps).replace("{K}", K) + rng.choice([" and ", ", ", "; "]) + rng.choice(F2_KEYIS["en"][1]).replace("{K}", K2)
                yield [(text, "")], "forms2:keyis:twokeeps:keep", "keep", []
            else:
                qname, qo, qc = rng.choice(SIGN_QUOTES[:6] + [("backtick", "`", "`")])
                value = token_value(rng) if rng.random() < 0.75 else secret_value(rng)
                opening = rng.choice(openings).replace("{K}", K)
                if rng.random() < 0.3:
                    # a keep before the value in the same text
                    pre = rng.choice(keeps).replace("{K}", rng.choice(F2_KEYIS_NAMES)) + rng.choice([", and ", "; ", ". Also ", " but "])
                    yield [(pre + opening[:1].lower() + opening[1:] + qo, ""), (value, "v"), (qc + rng.choice(F2_KEYIS_TAILS), "")], \
                        "forms2:keyis:%s:keep-then-value:%s" % (code, qname), "secret", [value]
                else:
                    yield [(opening + qo, ""), (value, "v"), (qc + rng.choice(F2_KEYIS_TAILS), "")], \
                        "forms2:keyis:%s:%s" % (code, qname), "secret", [value]
        elif fam == "pinq":
            code = rng.choice(sorted(F2_PIN))
            labels, quals, futures, hints, future_keeps = F2_PIN[code]
            label = rng.choice(labels)
            q = rng.choice(quals)
            opening = label + ("" if rng.random() < 0.25 else " ") + q
            lead, end = rng.choice([("", ""), ("", ""), ("Visa\n", "\n12/27"), ("- ", ""), ("Anna: ", " :)"), ("SIM 1: Telekom\n", ""),
                                    ("", " ;)"), ("", "."), ("* ", "")])
            r = rng.random()
            if r < 0.2:
                yield [(lead + opening + " " + rng.choice(future_keeps) + end, "")], "forms2:pinq:%s:future:keep" % code, "keep", []
            elif r < 0.4:
                sign = rng.choice(F2_PIN_SIGNS)
                yield [(lead + opening + sign + rng.choice(hints) + end, "")], "forms2:pinq:%s:sign:keep" % code, "keep", []
            else:
                value = rng.choice(PINS)
                qname, qo, qc = rng.choice(SIGN_QUOTES[:6])
                if rng.random() < 0.4:
                    word = rng.choice(futures)
                    yield [(lead + opening + " " + word + " " + qo, ""), (value, "v"), (qc + end, "")], \
                        "forms2:pinq:%s:%s" % (code, "future2" if " " in word else "future"), "secret", [value]
                else:
                    sign = rng.choice(F2_PIN_SIGNS)
                    sname = {":": "colon", "=": "eq", "：": "fullwidth", "->": "thin", "=>": "arrow", "–": "endash", "": "tab"}[sign.strip()]
                    yield [(lead + opening + sign + qo, ""), (value, "v"), (qc + end, "")], "forms2:pinq:%s:%s" % (code, sname), "secret", [value]
        elif fam == "future":
            code = rng.choice(sorted(F2_FUTURE))
            labels, words, keeps = F2_FUTURE[code]
            lead = rng.choice(F2_FUTURE_LEADS)
            label = rng.choice(labels)
            if lead and label[:1].isupper():
                label = label[:1].lower() + label[1:]
            if rng.random() < 0.4:
                keep = rng.choice(keeps)
                # the same opening: the label, then its own words
                yield [(lead + label + " " + keep + rng.choice(["", "", ".", "!"]), "")], "forms2:future:%s:keep" % code, "keep", []
            else:
                word = rng.choice(words)
                qname, qo, qc = rng.choice(SIGN_QUOTES[:8])
                value = rng.choice(PINS) if "PIN" in label else f2_value(rng, "\n")
                yield [(lead + label + " " + word + " " + qo, ""), (value, "v"), (qc + rng.choice(F2_FUTURE_TAILS), "")], \
                    "forms2:future:%s:%s" % (code, qname), "secret", [value]
        elif fam == "bracket":
            label = rng.choice(sorted(F2_BRACKET_LABELS))
            lang = F2_BRACKET_LABELS[label]
            bo, bc = rng.choice(F2_BRACKETS)
            sign = rng.choice(F2_BRACKET_SIGNS)
            before, after = rng.choice(F2_BRACKET_FRAMES["any"] + F2_BRACKET_FRAMES.get(lang, []))
            inner_a, inner_b = rng.choice(F2_BRACKET_INNER)
            if sign == " " and inner_b:
                sign = ": "
            if rng.random() < 0.35:
                yield [(before + bo + inner_a + label + sign + rng.choice(F2_BRACKET_HINTS["any"] + (F2_BRACKET_HINTS["en"] + F2_BRACKET_HINTS["de"] if lang == "short" else F2_BRACKET_HINTS[lang])) + inner_b + bc + after, "")], \
                    "forms2:bracket:%s:keep" % (bo + bc), "keep", []
            else:
                if label == "PIN":
                    value = rng.choice(PINS)
                elif label in ("Token", "API key"):
                    value = token_value(rng)
                else:
                    value = f2_value(rng, F2_NO_BRACKETS | set(",;"))
                yield [(before + bo + inner_a + label + sign, ""), (value, "v"), (inner_b + bc + after, "")], \
                    "forms2:bracket:%s%s" % (bo + bc, ":inner" if inner_a or inner_b else ""), "secret", [value]
        elif fam == "breaks":
            bname, br = rng.choice(F2_BREAKS)
            label = rng.choice(sorted(F2_BREAK_LABELS))
            lang = F2_BREAK_LABELS[label]
            hints = F2_BREAK_HINTS["any"] + (F2_BREAK_HINTS["en"] + F2_BREAK_HINTS["de"] if lang == "short" else F2_BREAK_HINTS[lang])
            r = rng.random()
            others = rng.sample(F2_BREAK_OTHERS, rng.randrange(0, 3))
            top = "".join(o + br for o in others[:1])
            bottom = "".join(br + o for o in others[1:])
            tail = rng.choice(F2_BREAK_AFTER)
            tail = (br + tail) if tail else ""
            if r < 0.35:
                # the value on the next line
                if rng.random() < 0.35:
                    yield [(top + label + br + rng.choice(hints) + bottom + tail, "")], "forms2:breaks:next:%s:keep" % bname, "keep", []
                else:
                    value = rng.choice(PINS) if label.startswith("PIN") else f2_value(rng, "\r\n\u2028\u2029\u0085")
                    yield [(top + label + br, ""), (value, "v"), (bottom + tail, "")], "forms2:breaks:next:%s" % bname, "secret", [value]
            else:
                # the value on the label's line, the break after it
                sp = rng.choice([" ", " ", "", "  "])
                if rng.random() < 0.35:
                    yield [(top + label + sp + rng.choice(hints) + bottom + tail, "")], "forms2:breaks:same:%s:keep" % bname, "keep", []
                else:
                    value = rng.choice(PINS) if label.startswith("PIN") else f2_value(rng, "\r\n\u2028\u2029\u0085")
                    if not bottom and not tail:
                        bottom = br + rng.choice(F2_BREAK_OTHERS)
                    yield [(top + label + sp, ""), (value, "v"), (bottom + tail, "")], "forms2:breaks:same:%s" % bname, "secret", [value]
        else:
            first = rng.choice(F2_RUN_FIRST)
            s1 = rng.choice(F2_RUN_SIGNS)
            v1 = token_value(rng) if first == "token" else f2_value(rng, " \t\n")
            lead = rng.choice(F2_RUN_LEADS)
            if rng.random() < 0.25:
                look, lv = rng.choice(F2_RUN_LOOKS)
                yield [(lead + first + s1, ""), (v1, "v"), (look + rng.choice(["=", ":"]) + lv, "")], "forms2:gluedkey:look", "secret", [v1]
                continue
            key = rng.choice(F2_RUN_KEYS)
            s2 = rng.choice(F2_RUN_SIGNS)
            v2 = token_value(rng) if "key" in key.lower() or "token" in key.lower() or "secret" in key.lower() else f2_value(rng, " \t\n")
            parts = [(lead + first + s1, ""), (v1, "v"), (key + s2, ""), (v2, "v")]
            secrets = [v1, v2]
            if rng.random() < 0.3:
                key3 = rng.choice(F2_RUN_KEYS)
                v3 = f2_value(rng, " \t\n")
                parts += [(key3 + rng.choice(F2_RUN_SIGNS), ""), (v3, "v")]
                secrets.append(v3)
            parts.append((rng.choice(["", "", " ", ";", "\n"]), ""))
            yield parts, "forms2:gluedkey:%d" % len(secrets), "secret", secrets


# ---------------------------------------------------------------------------------------------
# forms3: label lines without a sign broken by other line ends, passwords on command lines beside
# options that hold none, "pw" as a later cell's key, `net use`, letters-only cells under a header,
# more futures, and key words in a sentence.

# A label alone on its line, the value on the next, the line ended by each kind of break.
F3_BREAKS = [("cr", "\r"), ("cr", "\r"), ("crlf", "\r\n"), ("crlf", "\r\n"), ("ls", "\u2028"), ("ls", "\u2028"), ("nel", "\u0085"),
             ("ps", "\u2029"), ("lf", "\n"), ("sp-cr", " \r"), ("crlf-indent", "\r\n  ")]
F3_NOSIGN = {
    "en": (["Password", "password", "PASSWORD", "Wifi password", "Password (wifi)", "New password", "Admin password", "Your password"],
           ["see below", "unchanged", "ask IT", "same as before", "none", "by text message"],
           [("Reset your password", "Click the link below to choose a new one."), ("Forgot your password?", "We can send you a link."),
            ("Change password", "Your password was changed on 12 March."), ("Password", "must be at least 12 characters long."),
            ("Password expired", "Please sign in again.")]),
    "de": (["Passwort", "Kennwort", "WLAN-Passwort", "Passwort (WLAN)", "Neues Passwort", "Ihr Kennwort"],
           ["siehe unten", "unverändert", "wie vorher", "keins", "per SMS"],
           [("Passwort vergessen?", "Wir schicken Ihnen einen Link."), ("Passwort ändern", "Ihr Passwort wurde am 12. März geändert."),
            ("Kennwort abgelaufen", "Bitte melden Sie sich neu an.")]),
    "fr": (["Mot de passe", "mot de passe", "Mot de passe wifi", "Nouveau mot de passe"], ["voir ci-dessous", "inchangé", "aucun"],
           [("Mot de passe oublié ?", "Nous vous envoyons un lien."), ("Changer le mot de passe", "Votre mot de passe a été modifié le 12 mars.")]),
    "es": (["Contraseña", "contraseña", "Clave", "Nueva contraseña"], ["ver abajo", "sin cambios", "ninguna"],
           [("¿Olvidaste tu contraseña?", "Te enviaremos un enlace."), ("Cambiar contraseña", "Tu contraseña se cambió el 12 de marzo.")]),
    "pt": (["Senha", "senha", "Nova senha"], ["ver abaixo", "sem alteração", "nenhuma"],
           [("Esqueceu a senha?", "Enviaremos um link para o seu e-mail.")]),
    "pl": (["Hasło", "hasło", "Nowe hasło"], ["brak", "patrz niżej", "bez zmian"], [("Nie pamiętasz hasła?", "Wyślemy Ci link.")]),
    "ru": (["Пароль", "пароль", "Новый пароль"], ["см. ниже", "нет", "без изменений"], [("Забыли пароль?", "Мы отправим вам ссылку.")]),
    "nl": (["Wachtwoord", "wachtwoord", "Nieuw wachtwoord"], ["zie hieronder", "geen", "ongewijzigd"],
           [("Wachtwoord vergeten?", "We sturen je een link.")]),
    "sv": (["Lösenord", "lösenord", "Nytt lösenord"], ["se nedan", "inget", "oförändrat"], [("Glömt lösenordet?", "Vi skickar en länk.")]),
    "pin": (["PIN", "PIN-Code", "Pin", "PIN (SIM)"], ["siehe Brief", "see the letter", "4 digits"], [("PIN", "wird per Post geschickt.")]),
    "short": (["pw", "PW", "pwd", "Pwd"], ["see below", "unchanged", "siehe unten", "n/a", "TBD"], []),
}
F3_NOSIGN_TOPS = [("User", "anna"), ("Benutzer", "anna"), ("Host", "nas.local"), ("SSID", "HomeNet-5G"), ("Login", "tom"), ("user: anna", None),
                  ("Server: db01", None)]

# Command lines with a password option, and the same tools where the option holds none.
F3_CMDS = ["docker login -u anna -p {v} registry.example.org", "docker login -p {v} -u anna registry.gitlab.com",
           "docker login --username anna --password {v} ghcr.io", "docker login -u ci -p {v}", "docker login --password={v} --username=ci harbor.local",
           "sudo docker login -u anna -p {v} nexus.internal:8443", "podman login -u anna -p {v} quay.io", "buildah login -u anna -p {v} quay.io",
           "mysql -u root -p{v}", "mysql -uroot -p{v} shop", "mysql -h db.internal -u app -p{v} -e 'SHOW TABLES'", "mysqldump -u root -p{v} shop > shop.sql",
           "mysqladmin -u root -p{v} status", "mysql --user=app --password={v} shop", "app --password={v} serve", "./server --password={v} --port 8080",
           "myapp --password={v} start", "backup-tool --password {v} sync /data", "java -jar app.jar --password={v} --port=8080",
           "npm run seed -- --password={v} --user anna", "./run.sh --user admin --password {v} deploy", "tool --password={v} && echo done"]
F3_CMD_KEEPS = ["docker run -p 8080:80 nginx", "docker run -d -p 5432:5432 --name db postgres:16", "docker compose -p shop up -d",
                "docker login -u anna --password-stdin registry.example.org", "docker login registry.example.org", "docker login -p",
                "docker ps -a", "docker run -p 127.0.0.1:9000:9000 minio/minio server /data", "mysql -u root -p", "mysql -u root -p shop",
                "mysql -h db -P 3306 -u app -p", "mysqldump -u root -p shop > shop.sql", "ssh -p 2222 anna@nas", "scp -P 2222 notes.txt nas:",
                "app --password-file=/run/secrets/db serve", "app --password=$DB_PASS serve", 'app --password="${PW}" serve',
                "app --password=${DB_PASSWORD} serve", "app --password= serve", "app --password-stdin serve", "redis-cli -p 6379 ping",
                "psql -h db -p 5432 -U app shop", "pg_dump -p 5432 -U app shop > shop.sql", "nc -l -p 4444", "iperf3 -c nas -p 5201",
                "echo $PW | docker login -u anna --password-stdin", "./server --port 8080 --password-env DB_PASS", "app --help | grep password"]
F3_CMD_LEADS = ["", "", "", "$ ", "# ", "  ", "run: ", "RUN "]
F3_CMD_TAILS = ["", "", "", " # then type it", " && echo ok", "\n", " 2>&1 | tee log.txt", " || exit 1"]

# "pw" as a later cell's key, and the rows beside it.
F3_PWCELL = ["router\tpw\t{v}", "nas01\tpw\t{v}\tchanged 2026-12-01", "wifi\tpw\t{v}", "anna\tpw\t{v}", "db01\tadmin\tpw\t{v}",
             "Fritzbox\tpw\t{v}\t(neu)", "printer\tPW\t{v}", "camera\tPw\t{v}"]
F3_PWCELL_NEAR = ["pw\tpour\tle\twifi={v}", "My  pw\t:\t{v}。", "\tgeslo/pw\t=>\t„{v}“", "pw\t:\t{v}", "router pw\t=\t{v}",
                  "pw\tfor\tthe\tnas: {v}", "pw\tdu\twifi : {v}", "Mein pw\t:\t{v}", "pw\t=\t{v}\t# new"]
F3_PWCELL_KEEPS = ["user\tpw\tcomment", "name\tuser\tpw\tnotes", "pw\tTBD", "router\tpw\tsee below", "router\tpw\t-", "router\tpw\tn/a",
                   "nas\tpw\tsiehe unten", "pw\tpour\tle\twifi", "pw\t:\tsee below", "router\tpw\tunchanged", "pw\tfor\tthe\twifi",
                   "wifi\tpw\tTBD\t(ask Tom)", "id\tpw\tuser\trole", "host\tuser\tpw", "router\tpw\t?", "nas\tpw\tsame as wifi"]
F3_PWCELL_HEADERS = ["device\tfield\tvalue", "Gerät\tFeld\tWert", "host\tkey\tvalue", "what\twhich\tentry"]

# `net use` and `net user` with a password and without one.
F3_NETUSE = ["net use Z: \\\\nas\\share {v} /user:anna", "net use \\\\srv01\\ipc$ {v} /user:CORP\\anna",
             "net use Z: \\\\nas\\backup {v} /user:anna /persistent:no", "net use Y: \\\\10.0.0.5\\data {v} /USER:anna",
             "net use Z: \\\\nas.local\\media {v} /user:nas\\admin /persistent:yes", "NET USE Z: \\\\NAS\\SHARE {v} /USER:ANNA",
             "net user anna {v} /add", "net user administrator {v}", "net use Z: \\\\nas\\share \"{v}\" /user:anna"]
F3_NETUSE_KEEPS = ["net use Z: \\\\nas\\share * /user:anna", "net use Z: \\\\nas\\share /user:anna", "net use Z: /delete",
                   "net use * /delete /y", "net use Z: \\\\nas\\share /persistent:yes", "net use", "net user anna * /add",
                   "net use Z: \\\\nas\\share /savecred /user:anna", "net use Z: \\\\nas\\share /user:anna /persistent:no",
                   "net use lpt1: \\\\print01\\hp", "net use Z: \\\\nas\\backup /user:anna@corp.example", "net user anna /active:no",
                   "net use Z: \\\\nas\\share /user:CORP\\anna *"]
F3_NETUSE_LEADS = ["", "", "", "C:\\> ", "REM ", "@", "  ", "cmd /c "]

# A header that names the column, then rows whose cell under it holds letters only.
F3_LETTERS = ["lighthouse", "marigoldsky", "sonnenblumen", "girasol", "dsky", "correcthorse", "bluebell", "Kastanienbaum", "Zitronenfalter",
              "papillon", "mariposa", "Sommerregen", "tulipan", "lindenblatt", "Seestern", "wintergarden"]
F3_HEADERS = {
    "en": (["service\tuser\tpassword", "host\tpassword", "site\tlogin\tpassword\tnotes", "name\tpassword"], ["none", "unchanged", "see below", "ask Tom"]),
    "de": (["Dienst\tBenutzer\tPasswort", "Gerät\tKennwort", "Name\tPasswort\tBemerkung"], ["keins", "unverändert", "siehe unten", "wie WLAN"]),
    "fr": (["service\tidentifiant\tmot de passe", "appareil\tmot de passe"], ["aucun", "inchangé", "voir ci-dessous"]),
    "es": (["servicio\tusuario\tcontraseña", "equipo\tclave"], ["ninguna", "sin cambios", "ver abajo"]),
    "pl": (["usługa\tużytkownik\thasło"], ["brak", "bez zmian"]),
    "nl": (["dienst\tgebruiker\twachtwoord"], ["geen", "ongewijzigd"]),
}
F3_HEADER_NAMES = ["wifi", "nas", "router", "db01", "mail", "printer", "vpn", "Fritzbox", "Drucker", "anna", "tom", "admin"]
F3_HEADER_NOTES = ["new", "neu", "old", "2026", "-", "changed", "main"]
F3_HEADER_BREAKS = ["\n", "\n", "\r\n"]

# A password, then a future or a "now" of more words and languages.
F3_FUTURE = {
    "en": (["the password", "The password", "the wifi password", "my password", "the new password", "The admin password"],
           ["will become", "becomes", "is going to be", "will then be", "is from now on", "will be changed to", "has been changed to", "was changed to"],
           ["will become active tomorrow", "becomes invalid at midnight", "is going to be reset", "will then be sent by mail",
            "has been changed to a longer one", "was changed to meet the rules", "will become mandatory in March", "is from now on required"]),
    "de": (["das Passwort", "Das Passwort", "das WLAN-Passwort", "das neue Kennwort", "Das Kennwort"],
           ["lautet jetzt", "lautet ab sofort", "ist ab heute", "wird ab Montag", "lautet neu", "wurde geändert auf", "lautet seit gestern"],
           ["lautet jetzt anders", "lautet ab sofort wie das alte", "ist ab heute gesperrt", "wird ab Montag geändert", "lautet seit gestern anders",
            "ist ab heute Pflicht"]),
    "it": (["la password", "La password", "la password del wifi", "la nuova password"], ["sarà", "è ora", "diventa", "sarà ora", "è adesso", "è diventata"],
           ["sarà inviata per email", "è ora scaduta", "diventa obbligatoria", "sarà cambiata domani", "è adesso bloccata", "è diventata più lunga"]),
    "pt": (["a senha", "A senha", "a senha do wifi", "a nova senha"], ["será", "agora é", "passa a ser", "vai ser", "agora será"],
           ["será enviada por e-mail", "agora é obrigatória", "passa a ser exigida", "vai ser trocada amanhã", "agora será mais longa"]),
    "cs": (["heslo", "Heslo", "heslo k wifi", "nové heslo"], ["bude", "je teď", "je nyní", "bude nyní", "bude od zítra", "se mění na"],
           ["bude zasláno e-mailem", "je teď zablokované", "je nyní neplatné", "bude od zítra povinné", "se mění každý měsíc"]),
    "sv": (["lösenordet", "Lösenordet", "det nya lösenordet", "wifi-lösenordet"], ["blir", "är nu", "blir nu", "är numera", "ändras till"],
           ["blir spärrat efter tre försök", "är nu ändrat", "är numera obligatoriskt", "ändras varje månad"]),
    "no": (["passordet", "Passordet", "wifi-passordet", "det nye passordet"], ["blir", "er nå", "blir nå", "er nå endret til"],
           ["blir sendt på SMS", "er nå endret", "blir nå sperret", "er nå utløpt"]),
    "da": (["adgangskoden", "Adgangskoden", "den nye adgangskode", "wifi-koden"], ["bliver", "er nu", "bliver nu", "er nu ændret til"],
           ["bliver sendt med posten", "er nu ændret", "er nu udløbet", "bliver nu spærret"]),
    "nl": (["het wachtwoord", "Het wachtwoord", "het wifi-wachtwoord", "het nieuwe wachtwoord"], ["wordt", "is nu", "wordt nu", "is voortaan", "wordt vanaf maandag"],
           ["wordt per post verstuurd", "is nu verlopen", "is voortaan verplicht", "wordt vanaf maandag gewijzigd"]),
    "fi": (["salasana", "Salasana", "uusi salasana", "wifin salasana"], ["on nyt", "on", "on jatkossa", "muuttuu"],
           ["on nyt vaihdettu", "on vanhentunut", "on jatkossa pakollinen", "muuttuu huomenna"]),
    "es": (["la contraseña", "La contraseña", "la clave del wifi", "la nueva contraseña"], ["será", "ahora es", "pasa a ser", "va a ser"],
           ["será enviada por correo", "ahora es obligatoria", "pasa a ser necesaria", "va a ser cambiada mañana"]),
    "fr": (["le mot de passe", "Le mot de passe", "le mot de passe wifi", "le nouveau mot de passe"], ["sera", "devient", "deviendra", "a été changé en"],
           ["sera envoyé par SMS", "devient obligatoire", "deviendra plus long", "a été changé hier"]),
    "pl": (["hasło", "Hasło", "nowe hasło", "hasło do wifi"], ["będzie", "to teraz", "jest od dziś", "zostało zmienione na"],
           ["będzie wysłane SMS-em", "jest od dziś nieważne", "zostało zmienione wczoraj"]),
}

# Key words of code in a sentence, a joining word, then the value or what people write after them.
F3_KEYIS_KEYS = ["SMTP_PASS", "API_KEY", "api key", "secret", "token", "pwd", "REDIS_PASSWORD", "db password", "root password", "client secret"]
F3_KEYIS = {
    "en": (["the {K} is ", "The {K} is ", "the {K} is still ", "the {K} for staging is ", "and the {K} is "],
           ["the {K} is wrong", "the {K} is out", "the {K} is still missing", "the {K} is in the vault", "the {K} is set in CI",
            "the {K} is expired", "the {K} is valid for an hour", "the {K} is safe with me", "the {K} is to keep it short",
            "the {K} is the same everywhere"]),
    "de": (["der {K} ist ", "Der {K} ist ", "das {K} ist "], ["der {K} ist falsch", "der {K} ist abgelaufen", "der {K} ist im Tresor",
                                                            "das {K} ist noch nicht da"]),
}


def gen_forms3(ctx):
    """Label lines without a sign broken by other line ends, command-line passwords beside options that hold none, "pw" as a
    later cell's key, `net use`, letters-only cells under a header, more futures, key words in a sentence."""
    rng = ctx.rng
    while True:
        fam = rng.choices(["nosign", "cmdp", "pwcell", "netuse", "hdrcell", "future", "keyis"], [12, 11, 9, 7, 8, 12, 5])[0]
        if fam == "nosign":
            bname, br = rng.choice(F3_BREAKS)
            code = rng.choice(sorted(F3_NOSIGN))
            labels, hints, sentences = F3_NOSIGN[code]
            r = rng.random()
            if r < 0.15 and sentences:
                a, b = rng.choice(sentences)
                yield [(a + br + b, "")], "forms3:nosign:%s:sentence:keep" % bname, "keep", []
                continue
            top = ""
            if rng.random() < 0.4:
                t, tv = rng.choice(F3_NOSIGN_TOPS)
                top = t + (br + tv if tv else "") + br
            label = rng.choice(labels)
            tail = rng.choice(["", "", "", br + "Tom", br + "ok?", br, br + "-- "])
            if r < 0.4:
                yield [(top + label + br + rng.choice(hints) + tail, "")], "forms3:nosign:%s:hint:keep" % bname, "keep", []
            else:
                value = rng.choice(PINS) if code == "pin" else f2_value(rng, " \r\n\u2028\u2029\u0085")
                qname, qo, qc = rng.choice(SIGN_QUOTES[:5])
                yield [(top + label + br + qo, ""), (value, "v"), (qc + tail, "")], "forms3:nosign:%s:%s" % (bname, code), "secret", [value]
        elif fam == "cmdp":
            lead = rng.choice(F3_CMD_LEADS)
            if rng.random() < 0.4:
                yield [(lead + rng.choice(F3_CMD_KEEPS) + rng.choice(F3_CMD_TAILS), "")], "forms3:cmdp:keep", "keep", []
                continue
            form = rng.choice(F3_CMDS)
            words = form.split()
            tool = (words[1] if words[0] == "sudo" else words[0]).lstrip("./").replace(".sh", "")
            value = rng.choice(F3_LETTERS) if rng.random() < 0.3 else cmd_value(rng, "s")
            a, b = form.split("{v}")
            parts = [(lead + a, ""), (value, "v"), (b, "")]
            if rng.random() < 0.2:
                # a keep of the same tools on the line before
                parts.insert(0, (rng.choice(F3_CMD_KEEPS) + rng.choice(["\n", " && ", "; "]), ""))
                yield parts, "forms3:cmdp:keep-then:%s" % tool, "secret", [value]
            else:
                yield parts, "forms3:cmdp:%s" % tool, "secret", [value]
        elif fam == "pwcell":
            r = rng.random()
            if r < 0.4:
                text = rng.choice(F3_PWCELL_KEEPS)
                if rng.random() < 0.3:
                    text = rng.choice(F3_PWCELL_HEADERS) + "\n" + text
                if rng.random() < 0.4:
                    text += "\n" + rng.choice(F3_PWCELL_KEEPS)
                yield [(text, "")], "forms3:pwcell:keep", "keep", []
                continue
            near = r >= 0.7
            form = rng.choice(F3_PWCELL_NEAR if near else F3_PWCELL)
            value = f2_value(rng, " \t\n“")
            a, b = form.split("{v}")
            pre = ""
            if not near and rng.random() < 0.4:
                pre = rng.choice(F3_PWCELL_HEADERS) + "\n"
            if rng.random() < 0.25:
                pre += rng.choice(F3_PWCELL_KEEPS) + "\n"
            yield [(pre + a, ""), (value, "v"), (b, "")], "forms3:pwcell:%s" % ("near" if near else "cell"), "secret", [value]
        elif fam == "netuse":
            lead = rng.choice(F3_NETUSE_LEADS)
            if rng.random() < 0.4:
                yield [(lead + rng.choice(F3_NETUSE_KEEPS) + rng.choice(["", "", "\r\n", " & dir Z:", " >nul", " 2>&1"]), "")], \
                    "forms3:netuse:keep", "keep", []
                continue
            form = rng.choice(F3_NETUSE)
            value = cmd_value(rng, "s") if rng.random() < 0.75 else rng.choice(F3_LETTERS)
            a, b = form.split("{v}")
            kind = "user" if "net user" in form else "use"
            yield [(lead + a, ""), (value, "v"), (b + rng.choice(["", "", "\r\n", " & dir Z:"]), "")], "forms3:netuse:%s" % kind, "secret", [value]
        elif fam == "hdrcell":
            code = rng.choice(sorted(F3_HEADERS))
            headers, hints = F3_HEADERS[code]
            header = rng.choice(headers)
            cols = header.split("\t")
            at = next(i for i, c in enumerate(cols) if c.lower() in ("password", "passwort", "kennwort", "mot de passe", "contraseña",
                                                                        "clave", "hasło", "wachtwoord"))
            br = rng.choice(F3_HEADER_BREAKS)
            parts = [(header, "")]
            secrets = []
            for _ in range(rng.randrange(1, 4)):
                cells = []
                for i in range(len(cols)):
                    if i == at:
                        cells.append(None)
                    elif i == 0:
                        cells.append(rng.choice(F3_HEADER_NAMES))
                    elif i == len(cols) - 1:
                        cells.append(rng.choice(F3_HEADER_NOTES))
                    else:
                        cells.append(rng.choice(["anna", "tom", "admin", "root", "anna@example.org"]))
                hint = rng.random() < 0.45
                value = rng.choice(hints) if hint else rng.choice(F3_LETTERS)
                parts.append((br + "\t".join(cells[:at]) + ("\t" if at else ""), ""))
                parts.append((value, "" if hint else "v"))
                parts.append((("\t" if at < len(cols) - 1 else "") + "\t".join(cells[at + 1:]), ""))
                if not hint:
                    secrets.append(value)
            if secrets:
                yield parts, "forms3:hdrcell:%s" % code, "secret", secrets
            else:
                yield parts, "forms3:hdrcell:%s:keep" % code, "keep", []
        elif fam == "future":
            code = rng.choice(sorted(F3_FUTURE))
            labels, words, keeps = F3_FUTURE[code]
            lead = rng.choice(F2_FUTURE_LEADS)
            label = rng.choice(labels)
            if lead and label[:1].isupper() and code != "de":
                label = label[:1].lower() + label[1:]
            if rng.random() < 0.4:
                yield [(lead + label + " " + rng.choice(keeps) + rng.choice(["", "", ".", "!"]), "")], "forms3:future:%s:keep" % code, "keep", []
            else:
                word = rng.choice(words)
                qname, qo, qc = rng.choice(SIGN_QUOTES[:8])
                value = rng.choice(F3_LETTERS) if rng.random() < 0.2 else f2_value(rng, "\n")
                yield [(lead + label + " " + word + " " + qo, ""), (value, "v"), (qc + rng.choice(F2_FUTURE_TAILS), "")], \
                    "forms3:future:%s:%s" % (code, qname), "secret", [value]
        else:
            code = rng.choices(["en", "de"], [3, 1])[0]
            openings, keeps = F3_KEYIS[code]
            K = rng.choice(F3_KEYIS_KEYS)
            if rng.random() < 0.45:
                yield [(rng.choice(keeps).replace("{K}", K) + rng.choice(["", "", ".", "!", " :)"]), "")], "forms3:keyis:%s:keep" % code, "keep", []
            else:
                qname, qo, qc = rng.choice(SIGN_QUOTES[:5])
                value = token_value(rng) if "key" in K or "token" in K or "secret" in K else f2_value(rng, " \n")
                pre = ""
                if rng.random() < 0.3:
                    pre = rng.choice(F3_KEYIS["en"][1]).replace("{K}", rng.choice(F3_KEYIS_KEYS)) + rng.choice(["; ", ", and ", ". But "])
                opening = rng.choice([o for o in openings if not (pre and o.startswith("and "))]).replace("{K}", K)
                if pre:
                    opening = opening[:1].lower() + opening[1:]
                yield [(pre + opening + qo, ""), (value, "v"), (qc + rng.choice(["", ".", "!", " (rotated today)"]), "")], \
                    "forms3:keyis:%s%s:%s" % (code, ":keep-then" if pre else "", qname), "secret", [value]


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
    ("code", gen_code, 200000),
    ("hints", gen_hints, 150000),
    ("commands", gen_commands, 150000),
    ("copulas", gen_copulas, 150000),
    ("completions", gen_completions, 150000),
    ("signs", gen_signs, 100000),
    ("forms", gen_forms, 100000),
    ("forms2", gen_forms2, 60000),
    ("forms3", gen_forms3, 50000),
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
