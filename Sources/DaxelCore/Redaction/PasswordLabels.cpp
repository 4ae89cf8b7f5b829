// Password and PIN labels by language. Written by hand for this project from the developers'
// knowledge of the languages; no other source. Licence: the project's own.
//
// Labels and words are in lower case (the rules match them case-insensitively), words apart by
// one space; the Turkish dotted capital İ is written as it is, since it has no simple lower case.
// A label that is a phrase matches with any white space between its words, and an apostrophe in
// it matches the typographic one too.
// German is often written without its umlauts in mail and chat ("gueltig", "geaendert"): a German
// word with an umlaut stands here in both spellings.

#include "DaxelCore/Redaction/PasswordLabels.hpp"

#include <algorithm>
#include <deque>
#include <string>

namespace daxel::PasswordLabels {

namespace {

/// Turkish writes the capital of i as İ and that of ı as I, while case folding, which knows no
/// language, takes I to i and İ to i with a combining dot: a Turkish word written in capitals
/// ("PAROLANIZ", "ŞİFRENİZ") folds to neither. Each word with an i or a ı is held once more as
/// its capitals fold, written as the table writes İ: ı as i, i as İ ("parolaniz", "şİfrenİz").
/// A label or joining word is held in every mix of the two as well, each i as i or İ and each ı
/// as ı or i: capitals typed partly on another keyboard give the dotless I where the dotted one
/// belongs ("ŞİFRENIZ" as "şİfreniz"). A describing word keeps the one form of its capitals.
/// The words are kept here for the life of the process (the table holds views of them).
void addTurkishCapitalForms(Language& language) {
    static std::deque<std::string> forms;
    // The places of the word's i and ı.
    const auto places = [](std::string_view word) {
        std::vector<std::size_t> out;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (word[k] == 'i' || word.substr(k, 2) == "\u0131") out.push_back(k);
        return out;
    };
    // The word with the places whose bit is set in `mix` written as their capitals fold.
    const auto mixedForm = [](std::string_view word, const std::vector<std::size_t>& at, unsigned mix) {
        std::string out;
        std::size_t next = 0;
        for (std::size_t k = 0; k < word.size(); ++k) {
            const bool place = next < at.size() && at[next] == k;
            const bool capital = place && ((mix >> next) & 1U) != 0;
            next += place ? 1 : 0;
            if (word[k] == 'i') {
                out += capital ? "\u0130" : "i";
            } else if (word.substr(k, 2) == "\u0131") {
                out += capital ? "i" : "\u0131";
                ++k;
            } else {
                out += word[k];
            }
        }
        return out;
    };
    // Up to this many places a word is held in every mix of them (a label has few).
    constexpr std::size_t mostMixedPlaces = 4;
    for (std::vector<std::string_view>* words : {&language.passwordLabels, &language.pinLabels, &language.copulas, &language.ordinary}) {
        const bool mixes = words != &language.ordinary;
        const std::size_t written = words->size();
        for (std::size_t k = 0; k < written; ++k) {
            const std::string_view word = (*words)[k];
            const std::vector<std::size_t> at = places(word);
            if (at.empty()) continue;
            const unsigned all = (1U << at.size()) - 1;
            const bool every = mixes && at.size() <= mostMixedPlaces;
            for (unsigned mix = every ? 1 : all; mix <= all; ++mix) {
                std::string form = mixedForm(word, at, mix);
                if (form == word || std::find(words->begin(), words->end(), form) != words->end()) continue;
                words->push_back(forms.emplace_back(std::move(form)));
            }
        }
    }
}

}  // namespace

const std::vector<Language>& languages() {
    static const std::vector<Language> table = {
        {"en",
         {"password", "passcode", "passphrase", "pw"},
         {"pin", "pin code", "pin-code", "pincode", "pin number"},
         {"is", "was"},
         {},
         {"required", "incorrect", "wrong", "invalid", "too", "not", "missing", "expired", "correct", "the", "a", "an", "empty",
          "weak", "strong", "case", "being", "now", "still", "set", "changed", "reset", "updated", "saved", "stored", "protected",
          "different", "same", "longer", "shorter", "forgotten", "very", "valid", "secure", "secret", "hidden", "encrypted",
          "unknown", "known", "optional", "mandatory", "needed", "necessary", "locked", "blocked", "only", "also", "already", "your",
          "my", "this", "that", "long", "short", "new", "old", "sent", "shown", "visible", "generated", "easy", "hard", "simple",
          "ok", "okay", "fine", "good", "bad", "unchanged", "disabled", "enabled", "personal", "private", "mine", "yours",
          // Where the password is instead of what it is.
          "attached", "enclosed", "included", "below", "above", "inside", "elsewhere",
          // Where none is given, none has changed, it is done or still to come.
          "done", "nothing", "pending", "follows"}},
        {"de",
         {"passwort", "kennwort", "passwörter", "passwoerter", "zugangspasswort"},
         {"pin", "pin-code", "pincode", "pin-nummer", "geheimzahl", "pin-nr"},
         {"ist", "lautet", "war", "lautete", "heißt", "heisst", "bleibt"},
         {},
         {"falsch", "richtig", "korrekt", "ungültig", "ungueltig", "gültig", "gueltig", "erforderlich", "notwendig", "nötig", "noetig",
          "abgelaufen", "leer", "schwach", "stark", "sicher", "unsicher", "geändert", "geaendert", "zurückgesetzt", "zurueckgesetzt",
          "gespeichert", "geschützt", "geschuetzt", "gesperrt", "noch", "jetzt", "nicht", "kein", "keine", "eine", "einen", "identisch",
          "anders", "gleich", "länger", "laenger", "kürzer", "kuerzer", "veraltet", "vergessen", "zu", "sehr", "mindestens", "neu",
          "neues", "alt", "altes", "geheim", "privat", "verschlüsselt", "verschluesselt", "bekannt", "unbekannt", "dein", "deins", "ihr",
          "mein", "meins", "das", "der", "die", "ein", "nun", "bereits", "schon", "immer", "nur", "auch", "lang", "kurz", "pflicht",
          "optional", "abgelehnt", "fehlerhaft", "verkehrt", "einfach", "schwer", "wichtig", "gut", "schlecht", "unverändert",
          "unveraendert", "ok",
          "anbei", "beigefügt", "beigefuegt", "angehängt", "angehaengt", "unten", "oben",
          // Where none is given, none has changed, it is done or still to come.
          "erledigt", "fertig", "keiner", "keins", "keines", "nichts", "folgt", "ausstehend"}},
        {"fr",
         {"mot de passe", "mdp", "phrase de passe", "code d'accès"},
         {"pin", "code pin", "code confidentiel", "code secret"},
         {"est", "était", "etait", "c'est", "sera", "reste"},
         {},
         {"incorrect", "incorrecte", "correct", "correcte", "invalide", "valide", "requis", "obligatoire", "nécessaire", "trop",
          "vide", "faible", "fort", "forte", "expiré", "expirée", "modifié", "changé", "réinitialisé", "enregistré", "différent",
          "identique", "erroné", "sécurisé", "toujours", "maintenant", "bloqué", "encore", "oublié", "très", "déjà", "votre", "notre",
          "mon", "ton", "le", "la", "un", "une", "pas", "secret", "personnel", "inconnu", "nouveau", "ancien", "long", "court",
          "chiffré", "masqué", "sensible", "faux", "mauvais", "bon", "simple", "facile", "important", "le même", "périmé", "perdu",
          "ci-joint", "ci-jointe", "joint", "jointe", "ci-dessous", "ci-dessus",
          // Where none is given, none has changed, it is done or still to come.
          "fait", "aucun", "aucune", "rien", "inchangé", "inchangée", "idem", "suit"}},
        {"es",
         {"contraseña", "contrasena", "clave", "clave de acceso", "contraseña de acceso"},
         {"pin", "código pin", "codigo pin", "nip"},
         {"es", "era", "fue", "será"},
         {},
         {"incorrecta", "incorrecto", "correcta", "correcto", "inválida", "invalida", "válida", "valida", "obligatoria",
          "requerida", "necesaria", "demasiado", "vacía", "vacia", "débil", "debil", "fuerte", "segura", "caducada", "expirada",
          "cambiada", "distinta", "diferente", "igual", "nueva", "errónea", "erronea", "todavía", "todavia", "ahora", "muy",
          "olvidada", "secreta", "tuya", "suya", "mía", "nuestra", "la", "una", "el", "un", "no", "bloqueada", "personal", "privada",
          "larga", "corta", "conocida", "desconocida", "importante", "mala", "buena", "fácil", "facil", "difícil", "dificil",
          "simple", "sencilla", "misma", "antigua", "vieja",
          "adjunta", "adjunto", "abajo", "arriba",
          // Where none is given, none has changed, it is done or still to come.
          "hecho", "ninguna", "ninguno", "nada", "pendiente", "idem", "ídem"}},
        {"it",
         {"password", "parola d'ordine", "parola chiave", "chiave di accesso"},
         {"pin", "codice pin", "codice segreto"},
         {"è", "e'", "é", "era", "sarà", "resta"},
         {},
         {"errata", "sbagliata", "corretta", "scorretta", "obbligatoria", "richiesta", "necessaria", "troppo", "vuota", "debole",
          "sicura", "scaduta", "cambiata", "modificata", "diversa", "uguale", "nuova", "ancora", "bloccata", "molto", "dimenticata",
          "segreta", "tua", "sua", "mia", "la", "una", "non", "lunga", "corta", "valida", "invalida", "sbagliato", "errato",
          "personale", "stata", "già", "sensibile", "facile", "difficile", "semplice", "importante", "vecchia", "stessa",
          "allegata", "allegato", "sotto", "sopra",
          // Where none is given, none has changed, it is done or still to come.
          "fatto", "fatta", "nessuna", "nessuno", "niente", "invariata", "invariato", "idem", "segue"}},
        {"pt",
         {"senha", "palavra-passe", "palavra passe", "palavra-chave"},
         {"pin", "código pin", "codigo pin"},
         {"é", "era", "foi", "será"},
         {},
         {"incorreta", "errada", "correta", "obrigatória", "obrigatoria", "necessária", "necessaria", "muito", "vazia", "fraca",
          "forte", "segura", "alterada", "nova", "ainda", "agora", "bloqueada", "inválida", "invalida", "válida", "valida",
          "expirada", "diferente", "igual", "secreta", "sua", "tua", "minha", "a", "uma", "não", "nao", "longa", "curta",
          "esquecida", "pessoal", "sensível", "fácil", "facil", "difícil", "dificil", "simples", "importante", "antiga", "mesma",
          "anexa", "anexo", "anexada", "abaixo", "acima",
          // Where none is given, none has changed, it is done or still to come.
          "feito", "feita", "nenhuma", "nenhum", "nada", "inalterada", "pendente", "idem", "segue"}},
        {"nl",
         {"wachtwoord", "paswoord", "wachtzin", "toegangscode"},
         {"pin", "pincode", "pin-code"},
         {"is", "was", "luidt", "wordt", "blijft"},
         {},
         {"onjuist", "fout", "juist", "ongeldig", "geldig", "verplicht", "vereist", "nodig", "leeg", "zwak", "sterk", "veilig",
          "verlopen", "gewijzigd", "veranderd", "opgeslagen", "hetzelfde", "nieuw", "niet", "geblokkeerd", "te", "heel", "erg",
          "vergeten", "geheim", "jouw", "uw", "mijn", "het", "een", "lang", "kort", "hoofdlettergevoelig", "incorrect", "correct",
          "makkelijk", "moeilijk", "eenvoudig", "belangrijk", "oud", "anders", "al", "nog",
          "bijgevoegd", "hieronder", "hierboven",
          // Where none is given, none has changed, it is done or still to come.
          "gedaan", "klaar", "geen", "niets", "ongewijzigd", "volgt", "idem"}},
        {"pl",
         {"hasło", "haslo", "hasła", "hasla", "fraza hasła"},
         {"pin", "kod pin", "numer pin"},
         {"to", "jest", "brzmi", "było", "bylo", "będzie", "bedzie"},
         {},
         {"nieprawidłowe", "nieprawidlowe", "błędne", "bledne", "poprawne", "prawidłowe", "prawidlowe", "wymagane", "puste",
          "słabe", "slabe", "silne", "bezpieczne", "wygasło", "wygaslo", "zmienione", "nowe", "stare", "zbyt", "za", "bardzo",
          "niepoprawne", "nieważne", "niewazne", "ważne", "wazne", "tajne", "twoje", "moje", "nasze", "nie", "zapomniane",
          "krótkie", "krotkie", "długie", "dlugie", "zablokowane", "proste", "łatwe", "latwe", "trudne", "takie", "niezbędne",
          "konieczne", "obowiązkowe", "już", "jeszcze", "teraz",
          // Where none is given, none has changed, it is done or still to come.
          "zrobione", "gotowe", "brak", "żadne", "zadne", "nic", "niezmienione"}},
        {"cs",
         {"heslo", "hesla", "přístupové heslo"},
         {"pin", "pin kód", "pin-kód", "pin kod"},
         {"je", "bylo", "zní", "bude"},
         {},
         {"nesprávné", "nespravne", "špatné", "spatne", "správné", "spravne", "neplatné", "platné", "povinné", "vyžadováno",
          "prázdné", "slabé", "silné", "bezpečné", "vypršelo", "změněno", "nové", "staré", "příliš", "moc", "velmi", "tajné",
          "vaše", "moje", "tvoje", "zapomenuté", "krátké", "dlouhé", "zablokováno", "chybné", "jednoduché", "snadné", "těžké",
          "důležité", "nutné", "potřeba", "stejné", "jiné", "už", "ještě", "nyní", "teď",
          // Where none is given, none has changed, it is done or still to come.
          "hotovo", "žádné", "zadne", "nic", "nezměněno"}},
        {"sk",
         {"heslo", "hesla", "prístupové heslo"},
         {"pin", "pin kód", "pin-kód"},
         {"je", "bolo", "bude"},
         {},
         {"nesprávne", "nespravne", "zlé", "správne", "spravne", "neplatné", "platné", "povinné", "prázdne", "slabé", "silné",
          "bezpečné", "zmenené", "nové", "staré", "príliš", "veľmi", "tajné", "vaše", "moje", "tvoje", "zabudnuté", "krátke",
          "dlhé", "zablokované", "chybné", "expirovalo", "jednoduché", "ľahké", "ťažké", "dôležité", "potrebné", "rovnaké", "iné",
          "už", "ešte", "teraz",
          // Where none is given, none has changed, it is done or still to come.
          "hotovo", "žiadne", "nič", "nezmenené"}},
        {"sl",
         {"geslo", "gesla"},
         {"pin", "pin koda", "koda pin"},
         {"je", "bilo"},
         {},
         {"napačno", "napacno", "pravilno", "neveljavno", "veljavno", "obvezno", "prazno", "šibko", "sibko", "močno", "mocno",
          "varno", "spremenjeno", "novo", "staro", "preveč", "prevec", "zelo", "skrivno", "vaše", "vase", "moje", "tvoje",
          "pozabljeno", "kratko", "dolgo", "zaklenjeno", "poteklo", "preprosto", "enostavno", "težko", "pomembno", "potrebno",
          "enako", "drugačno", "že", "še", "zdaj",
          // Where none is given, none has changed, it is done or still to come.
          "narejeno", "nobeno", "nič", "nespremenjeno"}},
        {"hr",
         {"lozinka", "zaporka", "lozinku"},
         {"pin", "pin kod"},
         {"je", "glasi", "bila"},
         {},
         {"pogrešna", "pogresna", "netočna", "netocna", "ispravna", "točna", "tocna", "nevažeća", "nevazeca", "važeća", "obavezna",
          "potrebna", "prazna", "slaba", "jaka", "sigurna", "promijenjena", "nova", "stara", "previše", "previse", "prekratka",
          "predugačka", "vrlo", "tajna", "vaša", "vasa", "moja", "tvoja", "zaboravljena", "kratka", "duga", "zaključana",
          "istekla", "jednostavna", "laka", "teška", "važna", "ista", "druga", "još", "sada", "već",
          // Where none is given, none has changed, it is done or still to come.
          "gotovo", "nijedna", "ništa", "nepromijenjena", "slijedi"}},
        {"hu",
         {"jelszó", "jelszo", "jelszavam", "jelszavad", "jelszava", "jelszót", "jelmondat"},
         {"pin", "pin-kód", "pin kód", "pin-kódja"},
         {"pedig"},
         {},
         {"helytelen", "hibás", "hibas", "helyes", "érvénytelen", "érvényes", "kötelező", "üres", "gyenge", "erős", "eros",
          "biztonságos", "lejárt", "lejart", "megváltozott", "új", "régi", "túl", "tul", "nagyon", "titkos", "elfelejtett",
          "rövid", "hosszú", "zárolva", "szükséges", "egyszerű", "könnyű", "nehéz", "fontos", "ugyanaz", "más", "még", "már",
          "most", "nem",
          // Where none is given, none has changed, it is done or still to come.
          "kész", "nincs", "semmi", "változatlan", "következik"}},
        {"ro",
         {"parola", "parolă", "parolei", "fraza de acces"},
         {"pin", "cod pin", "codul pin"},
         {"este", "e", "era"},
         {},
         {"greșită", "gresita", "greşită", "incorectă", "incorecta", "corectă", "corecta", "invalidă", "invalida", "validă",
          "valida", "obligatorie", "necesară", "necesara", "goală", "goala", "slabă", "slaba", "puternică", "puternica", "sigură",
          "sigura", "expirată", "expirata", "schimbată", "schimbata", "nouă", "noua", "veche", "prea", "foarte", "secretă",
          "secreta", "ta", "mea", "dumneavoastră", "uitată", "uitata", "scurtă", "scurta", "lungă", "lunga", "blocată", "blocata",
          "simplă", "simpla", "ușoară", "usoara", "grea", "importantă", "aceeași", "alta", "încă", "inca", "acum", "deja", "nu",
          // Where none is given, none has changed, it is done or still to come.
          "gata", "niciuna", "nicio", "nimic", "neschimbată", "neschimbata", "urmează"}},
        {"bg",
         {"парола", "паролата", "паролата ми"},
         {"пин", "пин код", "пин-код", "pin код"},
         {"е", "беше"},
         {},
         {"грешна", "неправилна", "правилна", "невалидна", "валидна", "задължителна", "празна", "слаба", "силна", "сигурна",
          "изтекла", "променена", "нова", "стара", "твърде", "много", "тайна", "твоята", "моята", "вашата", "забравена", "кратка",
          "дълга", "блокирана", "проста", "лесна", "трудна", "важна", "същата", "друга", "вече", "още", "сега", "не",
          // Where none is given, none has changed, it is done or still to come.
          "готово", "няма", "нищо", "непроменена", "следва"}},
        {"el",
         {"κωδικός πρόσβασης", "κωδικος προσβασης", "συνθηματικό", "συνθηματικο", "κωδικός", "κωδικος"},
         {"pin", "κωδικός pin", "κωδικος pin"},
         {"είναι", "ειναι", "ήταν", "ηταν"},
         {},
         {"λάθος", "λαθος", "λανθασμένος", "λανθασμενος", "σωστός", "σωστος", "άκυρος", "ακυρος", "έγκυρος", "υποχρεωτικός",
          "απαραίτητος", "κενός", "αδύναμος", "ισχυρός", "ασφαλής", "έληξε", "άλλαξε", "νέος", "νεος", "παλιός", "πολύ", "πολυ",
          "μυστικός", "σας", "μου", "σου", "ξεχασμένος", "σύντομος", "μεγάλος", "κλειδωμένος", "ένας", "δεν", "απλός", "εύκολος",
          "δύσκολος", "σημαντικός", "ίδιος", "άλλος", "ακόμα", "τώρα", "ήδη", "προσβασης", "πρόσβασης",
          // Where none is given, none has changed, it is done or still to come.
          "έτοιμο", "κανένας", "κανένα", "τίποτα", "αμετάβλητος", "αμετάβλητο", "ακολουθεί"}},
        {"da",
         {"adgangskode", "adgangskoden", "kodeord", "kodeordet", "passwordet", "løsen"},
         {"pin", "pinkode", "pin-kode", "pinkoden", "pin-koden"},
         {"er", "var", "lyder", "bliver"},
         {},
         {"forkert", "forkerte", "korrekt", "rigtig", "ugyldig", "gyldig", "påkrævet", "nødvendig", "tom", "svag", "stærk",
          "sikker", "udløbet", "ændret", "ny", "gammel", "for", "meget", "hemmelig", "din", "min", "jeres", "glemt", "kort", "lang",
          "låst", "ikke", "den", "en", "skiftet", "nulstillet", "simpel", "nem", "svær", "vigtig", "samme", "anderledes", "stadig",
          "allerede", "nu",
          // Where none is given, none has changed, it is done or still to come.
          "færdig", "klar", "ingen", "intet", "uændret", "følger", "kommer"}},
        {"sv",
         {"lösenord", "lösenordet", "losenord", "lösenfras", "lösen"},
         {"pin", "pin-kod", "pinkod", "pinkoden", "pin-koden"},
         {"är", "var", "lyder", "blir"},
         {},
         {"fel", "felaktigt", "felaktig", "korrekt", "rätt", "ogiltigt", "giltigt", "obligatoriskt", "nödvändigt", "tomt", "svagt",
          "starkt", "säkert", "utgånget", "ändrat", "nytt", "gammalt", "för", "mycket", "hemligt", "ditt", "mitt", "ert", "glömt",
          "kort", "långt", "låst", "inte", "det", "ett", "bytt", "återställt", "skiftlägeskänsligt", "enkelt", "lätt", "svårt",
          "viktigt", "samma", "annorlunda", "fortfarande", "redan", "nu",
          // Where none is given, none has changed, it is done or still to come.
          "klart", "klar", "färdigt", "inget", "ingen", "oförändrat", "oförändrad", "följer", "kommer"}},
        {"fi",
         {"salasana", "salasanasi", "salasanani", "salasanan", "tunnussana", "salalause"},
         {"pin", "pin-koodi", "pin-koodisi", "pin-koodini", "tunnusluku", "tunnuslukusi"},
         {"on", "oli"},
         {},
         {"väärä", "vaara", "virheellinen", "oikea", "voimassa", "pakollinen", "tarpeen", "tyhjä", "heikko", "vahva",
          "turvallinen", "vanhentunut", "vaihdettu", "muutettu", "uusi", "vanha", "liian", "hyvin", "erittäin", "salainen",
          "sinun", "minun", "unohtunut", "lyhyt", "pitkä", "lukittu", "ei", "kirjainkokoriippuvainen", "yksinkertainen",
          "helppo", "vaikea", "tärkeä", "sama", "eri", "vielä", "jo", "nyt", "vanhentumassa",
          // Where none is given, none has changed, it is done or still to come.
          "valmis", "ennallaan", "muuttumaton", "tulossa", "tulee"}},
        {"et",
         {"parool", "salasõna", "salasona", "parooli"},
         {"pin", "pin-kood", "pin kood", "pin-koodi"},
         {"on", "oli"},
         {},
         {"vale", "vigane", "õige", "oige", "kehtetu", "kehtiv", "kohustuslik", "vajalik", "tühi", "nõrk", "tugev", "turvaline",
          "aegunud", "muudetud", "uus", "vana", "liiga", "väga", "salajane", "sinu", "minu", "teie", "unustatud", "lühike", "pikk",
          "lukus", "ei", "lihtne", "kerge", "raske", "tähtis", "sama", "teine", "veel", "juba", "nüüd"}},
        {"lv",
         {"parole", "paroli", "paroles"},
         {"pin", "pin kods", "pin-kods"},
         {"ir", "bija"},
         {},
         {"nepareiza", "pareiza", "nederīga", "derīga", "obligāta", "nepieciešama", "tukša", "vāja", "stipra", "droša",
          "beigusies", "mainīta", "jauna", "veca", "pārāk", "ļoti", "slepena", "tava", "mana", "jūsu", "aizmirsta", "īsa", "gara",
          "bloķēta", "nav", "vienkārša", "viegla", "grūta", "svarīga", "tā pati", "cita", "vēl", "jau", "tagad", "derīguma"}},
        {"lt",
         {"slaptažodis", "slaptazodis", "slaptažodį", "slaptažodžio", "slaptafrazė"},
         {"pin", "pin kodas", "pin-kodas"},
         {"yra", "buvo"},
         {},
         {"neteisingas", "teisingas", "negaliojantis", "galiojantis", "privalomas", "būtinas", "tuščias", "silpnas", "stiprus",
          "saugus", "pasibaigęs", "pakeistas", "naujas", "senas", "per", "labai", "slaptas", "tavo", "mano", "jūsų", "pamirštas",
          "trumpas", "ilgas", "užblokuotas", "ne", "nėra", "paprastas", "lengvas", "sunkus", "svarbus", "tas pats", "kitas", "dar",
          "jau", "dabar"}},
        {"ga",
         {"pasfhocal", "focal faire", "pasfhocail"},
         {"pin", "uimhir pin", "uimhir phin"},
         {"ná"},
         {},
         {"mícheart", "micheart", "ceart", "neamhbhailí", "bailí", "riachtanach", "folamh", "lag", "láidir", "slán", "athraithe",
          "nua", "sean", "ró", "rúnda", "do", "mo", "dearmadta", "gearr", "fada", "glasáilte", "níl", "simplí", "éasca", "deacair",
          "tábhachtach", "mar an gcéanna", "fós", "anois"}},
        {"mt",
         {"il-password", "kelma sigrieta", "password"},
         {"pin", "numru pin", "il-pin"},
         {"hija", "hi", "huwa", "hu", "kienet"},
         {},
         {"ħażina", "hazina", "żbaljata", "zbaljata", "korretta", "invalida", "valida", "meħtieġa", "vojta", "dgħajfa",
          "b'saħħitha", "sigura", "skaduta", "mibdula", "ġdida", "gdida", "antika", "wisq", "ħafna", "hafna", "sigrieta",
          "tiegħek", "tiegħi", "minsija", "qasira", "twila", "imsakkra", "mhux", "mhix", "sempliċi", "faċli", "diffiċli",
          "importanti", "l-istess", "oħra", "għadha", "issa"}},
        {"ru",
         {"пароль", "пароля", "парольная фраза", "код доступа"},
         {"пин", "пин-код", "пин код", "pin-код", "pin код"},
         {"—", "–", "-", "это", "был"},
         {},
         {"неверный", "неправильный", "правильный", "верный", "недействительный", "действительный", "обязателен",
          "обязательный", "пустой", "слабый", "надёжный", "надежный", "сильный", "устарел", "истёк", "истек", "изменён",
          "изменен", "новый", "старый", "слишком", "очень", "секретный", "ваш", "мой", "твой", "забыт", "короткий", "длинный",
          "заблокирован", "не", "неверен", "неправилен", "сброшен", "чувствителен", "простой", "лёгкий", "легкий", "сложный",
          "важный", "тот же", "другой", "ещё", "еще", "уже", "теперь", "сейчас", "нужен", "требуется", "должен",
          // Where none is given, none has changed, it is done or still to come.
          "готово", "отсутствует", "уточняется"}},
        {"uk",
         {"пароль", "пароля", "парольна фраза", "код доступу"},
         {"пін", "пін-код", "пін код", "pin-код", "pin код"},
         {"—", "–", "-", "це", "був"},
         {},
         {"неправильний", "невірний", "правильний", "вірний", "недійсний", "дійсний", "обов'язковий", "порожній", "слабкий",
          "надійний", "сильний", "застарів", "змінено", "новий", "старий", "занадто", "надто", "дуже", "секретний", "ваш", "мій",
          "твій", "забутий", "короткий", "довгий", "заблоковано", "не", "скинуто", "простий", "легкий", "складний", "важливий",
          "той самий", "інший", "ще", "вже", "тепер", "зараз", "потрібен", "повинен",
          // Where none is given, none has changed, it is done or still to come.
          "готово", "немає", "відсутній", "уточнюється"}},
        {"tr",
         {"şifre", "şifreniz", "şifrem", "şifresi", "şifreyi", "sifre", "şİfre", "parola", "parolanız", "parolam", "parolası"},
         {"pin", "pin kodu", "pin kodunuz", "pin numarası", "pin numarasi"},
         {"ise"},
         {},
         {"yanlış", "yanlis", "hatalı", "hatali", "doğru", "dogru", "geçersiz", "gecersiz", "geçerli", "gecerli", "zorunlu",
          "gerekli", "boş", "bos", "zayıf", "zayif", "güçlü", "guclu", "güvenli", "guvenli", "süresi", "değiştirildi", "yeni",
          "eski", "çok", "cok", "fazla", "gizli", "unutuldu", "kısa", "kisa", "uzun", "kilitli", "değil", "degil", "basit", "kolay",
          "zor", "önemli", "aynı", "farklı", "hâlâ", "hala", "artık", "şimdi", "en az",
          // Where none is given, none has changed, it is done or still to come.
          "tamam", "yok", "değişmedi", "degismedi", "belirlenecek", "belirtilmemiş", "belirtilmemis"}},
        {"nb",
         {"passord", "passordet", "passordfrase", "tilgangskode"},
         {"pin", "pinkode", "pin-kode", "pinkoden", "pin-koden"},
         {"er", "var", "lyder", "blir"},
         {},
         {"feil", "riktig", "korrekt", "ugyldig", "gyldig", "påkrevd", "nødvendig", "tomt", "svakt", "sterkt", "sikkert",
          "utløpt", "endret", "nytt", "gammelt", "for", "veldig", "hemmelig", "ditt", "mitt", "deres", "glemt", "kort", "langt",
          "låst", "ikke", "det", "et", "tilbakestilt", "enkelt", "lett", "vanskelig", "viktig", "samme", "annerledes",
          "fortsatt", "allerede", "nå", "feil.",
          // Where none is given, none has changed, it is done or still to come.
          "ferdig", "klart", "ingen", "ingenting", "uendret", "følger", "kommer"}},
        {"is",
         {"lykilorð", "lykilorðið", "lykilorðinu", "aðgangsorð", "leyniorð"},
         {"pin", "pin-númer", "pin númer", "pin-númerið", "pin-nr"},
         {"er", "var"},
         {},
         {"rangt", "rétt", "ógilt", "gilt", "nauðsynlegt", "áskilið", "tómt", "veikt", "sterkt", "öruggt", "útrunnið", "breytt",
          "nýtt", "gamalt", "of", "mjög", "leynilegt", "þitt", "mitt", "ykkar", "gleymt", "stutt", "langt", "læst", "ekki",
          "einfalt", "auðvelt", "erfitt", "mikilvægt", "sama", "annað", "enn", "þegar", "núna", "rangur", "réttur"}},
        {"sr",
         {"лозинка", "лозинку", "лозинке", "шифра", "шифру", "lozinka", "lozinku", "šifra", "šifru", "sifra"},
         {"pin", "пин", "пин код", "пин-код", "pin kod"},
         {"је", "гласи", "била", "je", "glasi", "bila"},
         {},
         {"погрешна", "погрешан", "нетачна", "исправна", "тачна", "неважећа", "важећа", "обавезна", "потребна", "празна",
          "слаба", "јака", "сигурна", "промењена", "нова", "стара", "превише", "прекратка", "предугачка", "веома", "тајна",
          "ваша", "моја", "твоја", "заборављена", "кратка", "дуга", "закључана", "истекла", "једноставна", "лака", "тешка",
          "важна", "иста", "друга", "још", "сада", "већ", "не", "pogrešna", "pogrešan", "netačna", "tačna", "nevažeća",
          "obavezna", "promenjena", "prekratka", "veoma", "zaboravljena", "zaključana", "jednostavna", "teška", "važna", "ne"}},
        {"bs",
         {"lozinka", "lozinku", "lozinke", "šifra", "šifru", "sifra"},
         {"pin", "pin kod", "pin-kod"},
         {"je", "glasi", "bila"},
         {},
         {"pogrešna", "pogrešan", "pogresna", "netačna", "ispravna", "tačna", "nevažeća", "važeća", "obavezna", "potrebna",
          "prazna", "slaba", "jaka", "sigurna", "promijenjena", "nova", "stara", "previše", "prekratka", "preduga", "vrlo",
          "veoma", "tajna", "vaša", "moja", "tvoja", "zaboravljena", "kratka", "duga", "zaključana", "istekla", "jednostavna",
          "laka", "teška", "važna", "ista", "druga", "još", "sada", "već", "ne"}},
        {"sq",
         {"fjalëkalimi", "fjalëkalim", "fjalëkalimin", "fjalëkalimit", "fjalekalimi", "fjalekalim"},
         {"pin", "kodi pin", "kodi pin-it", "pin-i"},
         {"është", "eshte", "ishte"},
         {},
         {"gabuar", "gabim", "pasaktë", "saktë", "pavlefshëm", "vlefshëm", "detyrueshëm", "nevojshëm", "bosh",
          "dobët", "fortë", "sigurt", "skaduar", "ndryshuar", "ri", "vjetër", "shumë", "tepër", "sekret", "juaj", "im", "yt",
          "harruar", "shkurtër", "gjatë", "bllokuar", "nuk", "thjeshtë", "lehtë", "vështirë", "rëndësishëm", "njëjtë", "tjetër",
          "ende", "tashmë", "tani"}},
        {"mk",
         {"лозинка", "лозинката", "лозинки"},
         {"pin", "пин", "пин код", "пин-код"},
         {"е", "беше"},
         {},
         {"погрешна", "погрешен", "неточна", "точна", "исправна", "невалидна", "валидна", "задолжителна", "потребна", "празна",
          "слаба", "силна", "сигурна", "истечена", "променета", "нова", "стара", "премногу", "многу", "тајна", "вашата",
          "мојата", "твојата", "заборавена", "кратка", "долга", "заклучена", "не", "едноставна", "лесна", "тешка", "важна",
          "иста", "друга", "уште", "веќе", "сега"}},
        {"ca",
         {"contrasenya", "paraula de pas", "clau d'accés", "contrasenyes"},
         {"pin", "codi pin", "número pin"},
         {"és", "era", "fou"},
         {},
         {"incorrecta", "incorrecte", "correcta", "correcte", "invàlida", "vàlida", "obligatòria", "necessària", "massa", "buida",
          "feble", "forta", "segura", "caducada", "canviada", "nova", "antiga", "molt", "secreta", "teva", "meva", "seva",
          "vostra", "oblidada", "curta", "llarga", "bloquejada", "no", "la", "una", "el", "un", "senzilla", "fàcil", "difícil",
          "important", "mateixa", "diferent", "encara", "ja", "ara"}},
        {"eu",
         {"pasahitza", "pasahitz", "pasahitzak", "pasahitzaren", "sarbide-gakoa"},
         {"pin", "pin kodea", "pin-kodea", "pin zenbakia"},
         {},
         {},
         {"okerra", "zuzena", "baliogabea", "baliozkoa", "beharrezkoa", "derrigorrezkoa", "hutsik", "ahula", "sendoa",
          "segurua", "iraungita", "aldatuta", "berria", "zaharra", "laburregia", "luzeegia", "oso", "sekretua", "zure", "nire",
          "ahaztuta", "laburra", "luzea", "blokeatuta", "ez", "erraza", "zaila", "garrantzitsua", "bera", "beste", "oraindik",
          "jada", "orain", "da"}},
        {"gl",
         {"contrasinal", "contrasinais", "chave de acceso", "clave de acceso"},
         {"pin", "código pin", "codigo pin"},
         {"é", "era", "foi", "será"},
         {},
         {"incorrecto", "incorrecta", "correcto", "correcta", "válido", "valido", "inválido", "invalido", "obrigatorio",
          "necesario", "demasiado", "baleiro", "débil", "forte", "seguro", "caducado", "cambiado", "novo", "vello", "moi",
          "secreto", "teu", "meu", "seu", "voso", "esquecido", "curto", "longo", "bloqueado", "non", "un", "sinxelo",
          "fácil", "difícil", "importante", "mesmo", "diferente", "aínda", "xa", "agora"}},
        {"cy",
         {"cyfrinair", "gyfrinair", "nghyfrinair", "chyfrinair", "cyfrineiriau"},
         {"pin", "rhif pin", "cod pin"},
         {"yw", "ydy", "oedd"},
         {},
         {"anghywir", "cywir", "annilys", "dilys", "gofynnol", "angenrheidiol", "gwag", "gwan", "cryf", "diogel", "wedi",
          "newydd", "hen", "rhy", "byr", "hir", "iawn", "cyfrinachol", "eich", "fy", "dy", "ddim", "syml", "hawdd", "anodd",
          "pwysig", "yr", "un", "arall", "eto", "nawr", "bellach", "yn"}},
        {"hi",
         {"पासवर्ड", "कूटशब्द", "पासकोड", "गुप्त शब्द"},
         {"पिन", "पिन कोड"},
         {},
         {},
         {"गलत", "ग़लत", "सही", "अमान्य", "मान्य", "आवश्यक", "ज़रूरी", "जरूरी", "खाली", "कमज़ोर", "कमजोर", "मज़बूत", "मजबूत",
          "सुरक्षित", "बदल", "नया", "पुराना", "बहुत", "गुप्त", "आपका", "मेरा", "भूल", "छोटा", "लंबा"},
         false},
        {"ja",
         {"パスワード", "パスコード", "パスフレーズ", "暗証番号", "合言葉"},
         {"暗証番号", "pinコード", "pin番号", "ピン番号"},
         {},
         {"は", "が", "も"},
         {"下記参照", "下記を参照", "別紙参照", "後述"},
         false},
        {"zh",
         {"密码", "密碼", "口令", "登录密码", "登入密碼"},
         {"pin码", "pin碼", "密码", "密碼"},
         {},
         {"是", "为", "為", "就是"},
         {"见下文", "详见下文", "見下文", "詳見下文", "见附件", "見附件", "见邮件"},
         false},
        {"ko",
         {"비밀번호", "암호", "패스워드", "비번"},
         {"pin 번호", "핀번호", "pin번호"},
         {},
         {"는", "은", "가"},
         {"아래참조", "하단참조"},
         false},
    };
    static const std::vector<Language> withCapitals = [] {
        std::vector<Language> out = table;
        for (Language& language : out)
            if (language.code == "tr") addTurkishCapitalForms(language);
        return out;
    }();
    return withCapitals;
}

}  // namespace daxel::PasswordLabels
