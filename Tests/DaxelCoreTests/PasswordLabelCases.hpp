#pragma once
// Passwords and PINs as people label them in each language of the label table: after a colon
// (ASCII and full-width), in a sentence with the language's joining word or particle, and PINs.
// Each value is distinct, so a test can look for it in whatever the text went into. Written by
// hand for this project from the developers' knowledge of the languages.

#include <string>
#include <vector>

namespace daxel::testing {

struct LabelledSecret {
    std::string language;
    std::string text;
    /// The secret in the text, which must not survive redaction.
    std::string value;
};

inline const std::vector<LabelledSecret>& labelledSecrets() {
    static const std::vector<LabelledSecret> cases = {
        {"en", "Password: Summer2024!", "Summer2024!"},
        {"en", "my password is Summer2025", "Summer2025"},
        {"en", "PIN: 4821", "4821"},
        {"de", "Passwort: Sommer2024!", "Sommer2024!"},
        {"de", "Das Passwort ist Sommer2025", "Sommer2025"},
        {"de", "Die PIN lautet 4822", "4822"},
        {"fr", "mdp : Soleil2024", "Soleil2024"},
        {"fr", "Le mot de passe est Soleil2025", "Soleil2025"},
        {"fr", "Le code PIN est 4823", "4823"},
        {"es", "Contraseña: Verano2024", "Verano2024"},
        {"es", "La contraseña es Verano2025", "Verano2025"},
        {"es", "El PIN es 4824", "4824"},
        {"it", "Parola d'ordine: Estate2024", "Estate2024"},
        {"it", "La password è Estate2025", "Estate2025"},
        {"it", "Il PIN è 4825", "4825"},
        {"pt", "Senha: Verao2024!", "Verao2024!"},
        {"pt", "A senha é Verao2025", "Verao2025"},
        {"pt", "O PIN é 4826", "4826"},
        {"nl", "Wachtwoord: Zomer2024", "Zomer2024"},
        {"nl", "Het wachtwoord is Zomer2025", "Zomer2025"},
        {"nl", "De pincode is 4827", "4827"},
        {"pl", "Hasło: Lato2024!", "Lato2024!"},
        {"pl", "Moje hasło to Lato2025", "Lato2025"},
        {"pl", "Mój PIN to 4828", "4828"},
        {"cs", "Heslo: Leto2024", "Leto2024"},
        {"cs", "Heslo je Leto2025", "Leto2025"},
        {"cs", "PIN kód: 4829", "4829"},
        {"sk", "Heslo: Leto2026", "Leto2026"},
        {"sk", "Moje heslo je Leto2027", "Leto2027"},
        {"sk", "PIN je 4830", "4830"},
        {"sl", "Geslo: Poletje2024", "Poletje2024"},
        {"sl", "Geslo je Poletje2025", "Poletje2025"},
        {"sl", "Koda PIN je 4831", "4831"},
        {"hr", "Lozinka: Ljeto2024", "Ljeto2024"},
        {"hr", "Lozinka je Ljeto2025", "Ljeto2025"},
        {"hr", "PIN kod je 4832", "4832"},
        {"hu", "Jelszó: Nyar2024!", "Nyar2024!"},
        {"hu", "A jelszó pedig Nyar2025", "Nyar2025"},
        {"hu", "PIN-kód: 4833", "4833"},
        {"ro", "Parola: Vara2024!", "Vara2024!"},
        {"ro", "Parola este Vara2025", "Vara2025"},
        {"ro", "Codul PIN este 4834", "4834"},
        {"bg", "Парола: Lyato2024", "Lyato2024"},
        {"bg", "Паролата е Lyato2025", "Lyato2025"},
        {"bg", "ПИН код: 4835", "4835"},
        {"el", "Κωδικός πρόσβασης: Kalokairi2024", "Kalokairi2024"},
        {"el", "Ο κωδικός πρόσβασης είναι Kalokairi2025", "Kalokairi2025"},
        {"el", "Κωδικός PIN: 4836", "4836"},
        {"da", "Adgangskode: Sommer2026", "Sommer2026"},
        {"da", "Adgangskoden er Sommer2027", "Sommer2027"},
        {"da", "Pinkoden er 4837", "4837"},
        {"sv", "Lösenord: Sommar2024", "Sommar2024"},
        {"sv", "Lösenordet är Sommar2025", "Sommar2025"},
        {"sv", "PIN-koden är 4838", "4838"},
        {"fi", "Salasana: Kesa2024!", "Kesa2024!"},
        {"fi", "Salasana on Kesa2025", "Kesa2025"},
        {"fi", "PIN-koodi on 4839", "4839"},
        {"et", "Parool: Suvi2024!", "Suvi2024!"},
        {"et", "Parool on Suvi2025", "Suvi2025"},
        {"et", "PIN-kood on 4840", "4840"},
        {"lv", "Parole: Vasara2024", "Vasara2024"},
        {"lv", "Parole ir Vasara2025", "Vasara2025"},
        {"lv", "PIN kods ir 4841", "4841"},
        {"lt", "Slaptažodis: Vasara2026", "Vasara2026"},
        {"lt", "Slaptažodis yra Vasara2027", "Vasara2027"},
        {"lt", "PIN kodas yra 4842", "4842"},
        {"ga", "Pasfhocal: Samhradh2024", "Samhradh2024"},
        {"ga", "Is é an pasfhocal ná Samhradh2025", "Samhradh2025"},
        {"ga", "Uimhir PIN: 4843", "4843"},
        {"mt", "Il-password: Sajf2024!", "Sajf2024!"},
        {"mt", "Il-password hija Sajf2025", "Sajf2025"},
        {"mt", "Il-PIN hu 4844", "4844"},
        {"ru", "Пароль: Leto2028", "Leto2028"},
        {"ru", "Мой пароль — Leto2029", "Leto2029"},
        {"ru", "ПИН-код: 4845", "4845"},
        {"uk", "Пароль: Lito2024", "Lito2024"},
        {"uk", "Мій пароль — Lito2025", "Lito2025"},
        {"uk", "ПІН-код: 4846", "4846"},
        {"tr", "Şifre: Yaz2024!", "Yaz2024!"},
        {"tr", "ŞİFRE: Yaz2025!", "Yaz2025!"},
        {"tr", "PIN kodu: 4847", "4847"},
        {"hi", "पासवर्ड: Garmi2024", "Garmi2024"},
        {"hi", "पिन: 4848", "4848"},
        {"ja", "パスワード: natsu2024", "natsu2024"},
        {"ja", "パスワードはnatsu2025です", "natsu2025"},
        {"ja", "暗証番号は4849です", "4849"},
        {"zh", "密码：xiatian2024", "xiatian2024"},
        {"zh", "我的密码是xiatian2025。", "xiatian2025"},
        {"zh", "PIN码：4850", "4850"},
        {"ko", "비밀번호: yeoreum2024", "yeoreum2024"},
        {"ko", "비밀번호는 yeoreum2025입니다", "yeoreum2025"},
        {"ko", "PIN 번호: 4851", "4851"},
    };
    return cases;
}

}  // namespace daxel::testing
