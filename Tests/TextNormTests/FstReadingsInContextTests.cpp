// Numbers whose neighbours say how a speaker reads them, language by language: years and
// counts, codes, postal codes, flight and telephone numbers, ranges and equations, the case and
// gender a number takes from its noun, and the white space between a number and its noun. Each
// table holds the readings and the neighbours that must not change with them. The pairs are
// written for this project from its authors' own knowledge of the seven languages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TextNormTesting.hpp"

namespace {

using textnorm::testing::taken;

struct Case {
    const char* written;
    const char* spoken;
};

std::string fst(const std::string& text, const char* language) {
    return taken(textnorm_tn_fst(text.c_str(), language)).value_or("<null>");
}

std::string rules(const std::string& text) {
    return taken(textnorm_tn_normalize_sentence(text.c_str())).value_or("<null>");
}

void expect_fst(const char* language, const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(fst(c.written, language), c.spoken) << language << ": " << c.written;
}

/// The grammars and the rule classes alike.
void expect_both_english(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(fst(c.written, "en"), c.spoken) << "grammars: " << c.written;
        EXPECT_EQ(rules(c.written), c.spoken) << "rules: " << c.written;
    }
}

// Both English readers, the grammars and the rule classes, read each of these the same way.
TEST(ReadingsInContext, EnglishYearsCountsAndCodesByBothReaders) {
    const std::vector<Case> cases = {
        // Four digits from 1100 to 2099 in running text are a year.
        {"the 1998 World Cup", "the nineteen ninety eight World Cup"},
        {"in the summer of 1969", "in the summer of nineteen sixty nine"},
        {"between 1939 and 1945", "between nineteen thirty nine and nineteen forty five"},
        {"born 1984", "born nineteen eighty four"},
        {"by 1999", "by nineteen ninety nine"},
        {"Orwell (1949)", "Orwell (nineteen forty nine)"},
        {"It was 1984.", "It was nineteen eighty four."},
        {"1984 was a good year", "nineteen eighty four was a good year"},
        {"in 1900", "in nineteen hundred"},
        {"in 2010 we moved", "in twenty ten we moved"},
        {"in 2005", "in two thousand five"},
        {"the 1990s", "the nineteen nineties"},
        // A plural noun or a noun that counts after them makes them a count; so does grouping, or
        // standing alone; below 1100 they are a count.
        {"I have 1234 cats.", "I have one thousand two hundred and thirty four cats."},
        {"1500 people came", "one thousand five hundred people came"},
        {"It costs 2000 dollars.", "It costs two thousand dollars."},
        {"about 1200 euro", "about one thousand two hundred euro"},
        {"in 1990 dollars", "in nineteen ninety dollars"},
        {"The total was 1,998.", "The total was one thousand nine hundred and ninety eight."},
        {"1990", "one thousand nine hundred and ninety"},
        {"the 1099 form", "the one thousand ninety nine form"},
        {"I have 1001 cats.", "I have one thousand one cats."},
        {"more than 1500", "more than one thousand five hundred"},
        {"It sold nearly 2000.", "It sold nearly two thousand."},
        {"see page 1234", "see page one thousand two hundred and thirty four"},
        {"around 1900 the city grew", "around nineteen hundred the city grew"},
        // An adjective between the number and its plural noun keeps the count; a verb after a
        // year keeps the year, and so does a year word before it.
        {"I have 1234 black cats.", "I have one thousand two hundred and thirty four black cats."},
        {"1500 new jobs were created", "one thousand five hundred new jobs were created"},
        {"1984 saw many changes", "nineteen eighty four saw many changes"},
        {"1984 saw changes", "nineteen eighty four saw changes"},
        {"In 1984 new rules came", "In nineteen eighty four new rules came"},
        {"She owns 1001 black cats.", "She owns one thousand one black cats."},
        // Codes, serials and the numbers keyed or dialled: digit by digit.
        {"Springfield, IL 62704", "Springfield, IL six two seven zero four"},
        {"Austin, Texas 78701", "Austin, Texas seven eight seven zero one"},
        {"Order 12345", "Order one two three four five"},
        {"Invoice 2024001", "Invoice two zero two four zero zero one"},
        {"Serial number 8812345", "Serial number eight eight one two three four five"},
        {"My PIN is 1234.", "My PIN is one two three four."},
        {"Room 101", "Room one zero one"},
        {"dial 911", "dial nine one one"},
        {"call 999 now", "call nine nine nine now"},
        // An order of things counted is a count.
        {"Order 500 pizzas", "Order five hundred pizzas"},
        // Flight numbers in pairs.
        {"Flight 1234", "Flight twelve thirty four"},
        {"flight 205 to Boston", "flight two oh five to Boston"},
        {"Flight 1200", "Flight twelve hundred"},
        {"Flight 12", "Flight twelve"},
        // A local telephone number of three digits and four, in its groups.
        {"fax 555-0134", "fax five five five, oh one three four"},
        {"call 555-1234 now", "call five five five, one two three four now"},
        {"(555) 123-4050", "five five five, one two three, four oh five oh"},
        {"Call 555-0100.", "Call five five five, oh one oh oh."},
        // A number dialled or called is a telephone number too; a code keeps "zero".
        {"call 5550134", "call five five five oh one three four"},
        {"dial 101", "dial one oh one"},
        {"My PIN is 1024.", "My PIN is one zero two four."},
        {"I have 1024 cats.", "I have one thousand twenty four cats."},
        // "call" before a count and its noun reads the count.
        {"We will call 10000 customers.", "We will call ten thousand customers."},
        {"call 5551234", "call five five five one two three four"},
        {"call 100 people", "call one hundred people"},
        // A numbered street.
        {"He lives on 5th St.", "He lives on fifth Street."},
        {"on 42nd Ave in town", "on forty second Avenue in town"},
        {"St. Louis", "saint Louis"},
        {"221 Baker St.", "two twenty one Baker Street."},
        {"the 5th of May", "the fifth of May"},
    };
    expect_both_english(cases);
}

TEST(ReadingsInContext, EnglishCodeWordsSaidInFull) {
    expect_fst("en", {
                         {"account no. 4455", "account number four four five five"},
                         {"order no. 12345", "order number one two three four five"},
                         {"No. 5", "number five"},
                     });
}

TEST(ReadingsInContext, GermanCurrencyCaseEmergencyNumbersYearsAndOrdinals) {
    expect_fst("de", {
                         // The currency is the amount's before it, not the next number's.
                         {"Das Buch kostet 20 € 2 Bücher 40 €.", "Das Buch kostet zwanzig Euro zwei Bücher vierzig Euro."},
                         {"Es kostet 12,50 € 3 Mal.", "Es kostet zwölf Euro fünfzig drei Mal."},
                         {"Es kostet €12,50.", "Es kostet zwölf Euro fünfzig."},
                         {"12,50 €", "zwölf Euro fünfzig"},
                         // Case and gender after a word that fixes the case.
                         {"Er kaufte 1 Hund.", "Er kaufte einen Hund."},
                         {"mit 1 Hund", "mit einem Hund"},
                         {"mit 1 Katze", "mit einer Katze"},
                         {"für 1 Katze", "für eine Katze"},
                         {"für 1 Haus", "für ein Haus"},
                         {"1 Hund bellt.", "ein Hund bellt."},
                         {"1 Katze", "eine Katze"},
                         // Emergency numbers digit by digit; other numbers as numbers.
                         {"Notruf 112", "Notruf eins eins zwei"},
                         {"Die Polizei: 110.", "Die Polizei: eins eins null."},
                         {"113 Gäste", "hundertdreizehn Gäste"},
                         // Years on both sides of "zwischen … und …".
                         {"zwischen 1939 und 1945", "zwischen neunzehnhundertneununddreißig und neunzehnhundertfünfundvierzig"},
                         {"seit 1871", "seit achtzehnhunderteinundsiebzig"},
                         {"1500 Menschen", "tausendfünfhundert Menschen"},
                         {"110 Gäste", "hundertzehn Gäste"},
                         // An ordinal with its full stop before a noun, in one word.
                         {"der 2000000. Besucher", "der zweimillionste Besucher"},
                         {"der 1000. Besucher", "der tausendste Besucher"},
                         {"der 1000000. Besucher", "der millionste Besucher"},
                         // Above 31, a number after an article and before the sentence's full stop
                         // is no ordinal, and the stop stays; a day at the end is still one.
                         {"Wählen Sie die 112.", "Wählen Sie die hundertzwölf."},
                         {"Wählen Sie 112.", "Wählen Sie hundertzwölf."},
                         {"Die Feuerwehr hat die 112.", "Die Feuerwehr hat die hundertzwölf."},
                         {"Zum 100. Geburtstag kamen alle.", "Zum hundertsten Geburtstag kamen alle."},
                         // A no-break space after the sign: the sign is still the amount's, and
                         // the space stays.
                         {"Das Buch kostet 20 €\u00A02 Bücher 40 €.", "Das Buch kostet zwanzig Euro\u00A0zwei Bücher vierzig Euro."},
                         {"Das Buch kostet 20\u00A0€.", "Das Buch kostet zwanzig\u00A0Euro."},
                         {"Es kostet €12,50.", "Es kostet zwölf Euro fünfzig."},
                         // Two years with a hyphen or an en dash between.
                         {"Die Jahre 1939-1945 waren schwer.", "Die Jahre neunzehnhundertneununddreißig bis neunzehnhundertfünfundvierzig waren schwer."},
                         {"Goethe lebte 1749–1832.", "Goethe lebte siebzehnhundertneunundvierzig bis achtzehnhundertzweiunddreißig."},
                         // Two numbers of up to three digits: a range, "bis" between them.
                         {"Die Seiten 10-20", "Die Seiten zehn bis zwanzig"},
                         {"Kinder von 6–12 Jahren", "Kinder von sechs bis zwölf Jahren"},
                         {"Die Strecke ist 5-10 km lang.", "Die Strecke ist fünf bis zehn Kilometer lang."},
                         {"Seiten 100-1000", "Seiten 100-1000"},
                         // A range runs upward: "bis" says nothing else, so a score or a pair
                         // that falls or stays level is no range and stays as written.
                         {"Kinder von 0-3 Jahren", "Kinder von null bis drei Jahren"},
                         {"Die Seiten 99–100 sind leer.", "Die Seiten neunundneunzig bis hundert sind leer."},
                         {"Es steht 0-0.", "Es steht 0-0."},
                         {"Bayern gewann 2-1 gegen Dortmund.", "Bayern gewann 2-1 gegen Dortmund."},
                         {"Das Spiel endete 3-3.", "Das Spiel endete 3-3."},
                         {"Es steht 10–9.", "Es steht 10–9."},
                         {"Die Seiten 20-10 fehlen.", "Die Seiten 20-10 fehlen."},
                         {"Seiten 100-99", "Seiten 100-99"},
                         {"Die Seiten 109–110", "Die Seiten hundertneun bis hundertzehn"},
                         {"Es steht 110-109.", "Es steht 110-109."},
                         {"Der Weg ist 10-5 km lang.", "Der Weg ist 10-5 km lang."},
                         // A day's ordinal that ends the text ends the sentence too: its stop
                         // stays; before another mark or a word it is the ordinal's alone.
                         {"Heute ist der 1.", "Heute ist der erste."},
                         {"Wir treffen uns am 3.", "Wir treffen uns am dritten."},
                         {"Heute ist der 1.!", "Heute ist der erste!"},
                         {"Heute ist der 1. Mai.", "Heute ist der erste Mai."},
                         {"Der 1. ist ein Montag.", "Der erste ist ein Montag."},
                     });
}

TEST(ReadingsInContext, FrenchCurrencyAndGender) {
    expect_fst("fr", {
                         {"12,50 € 21 personnes", "douze euros cinquante vingt et une personnes"},
                         {"Elle a 1 fille.", "Elle a une fille."},
                         {"Il a 1 chien.", "Il a un chien."},
                         {"1 maison", "une maison"},
                         // A number grouped with a space and ending in one is one number, feminine
                         // before a feminine noun and masculine before any other.
                         {"Nous avons 2 001 personnes.", "Nous avons deux mille une personnes."},
                         {"Il a lu 1 001 nuits.", "Il a lu mille une nuits."},
                         {"Il y a 3 201 voitures.", "Il y a trois mille deux cent une voitures."},
                         {"Nous attendons 1 021 personnes.", "Nous attendons mille vingt et une personnes."},
                         {"Il y a 100 001 personnes.", "Il y a cent mille une personnes."},
                         {"Il y a 2 001 livres.", "Il y a deux mille un livres."},
                         {"Il y a 3 201 chevaux.", "Il y a trois mille deux cent un chevaux."},
                         {"Il y a 1 500 voitures.", "Il y a mille cinq cents voitures."},
                         {"Il y a 71 voitures.", "Il y a soixante et onze voitures."},
                         {"Nous avons 21 personnes.", "Nous avons vingt et une personnes."},
                         {"Il y a 001 personnes.", "Il y a zéro zéro un personnes."},
                         // A no-break space after the sign: the sign is still the amount's, and
                         // the space stays.
                         {"Ça coûte 12,50 €\u00A021 personnes.", "Ça coûte douze euros cinquante\u00A0vingt et une personnes."},
                         {"Le livre coûte 20\u00A0€.", "Le livre coûte vingt\u00A0euros."},
                         // Two years with a hyphen or an en dash between.
                         {"La guerre de 1939-1945 a tout changé.", "La guerre de mille neuf cent trente-neuf à mille neuf cent quarante-cinq a tout changé."},
                         {"Victor Hugo vécut 1802–1885.", "Victor Hugo vécut mille huit cent deux à mille huit cent quatre-vingt-cinq."},
                         // Two numbers of up to three digits: a range, "à" between them.
                         {"Les pages 10-20", "Les pages dix à vingt"},
                         {"Lisez les pages 10–20 ce soir.", "Lisez les pages dix à vingt ce soir."},
                         {"Il faut marcher 5-10 km.", "Il faut marcher cinq à dix kilomètres."},
                         // "à" says a score too, so a pair that falls or stays level reads the
                         // same way.
                         {"Le match s'est terminé 0-0.", "Le match s'est terminé zéro à zéro."},
                         {"Lyon a gagné 2-1 contre Nice.", "Lyon a gagné deux à un contre Nice."},
                         {"Le score était de 3-2.", "Le score était de trois à deux."},
                     });
}

TEST(ReadingsInContext, SpanishNounsInAAndNumbersJoinedByOOrY) {
    expect_fst("es", {
                         // Masculine and common nouns in "-a" take the masculine.
                         {"1 poeta", "un poeta"},
                         {"1 pirata", "un pirata"},
                         {"1 astronauta", "un astronauta"},
                         {"101 dálmatas", "ciento un dálmatas"},
                         {"21 artistas", "veintiún artistas"},
                         {"1 demócrata", "un demócrata"},
                         {"1 pediatra", "un pediatra"},
                         // Feminine nouns keep the feminine.
                         {"1 casa", "una casa"},
                         {"21 casas", "veintiuna casas"},
                         {"1 bicicleta", "una bicicleta"},
                         {"1 marca", "una marca"},
                         {"Tengo 21 gatos.", "Tengo veintiún gatos."},
                         // Two numbers before one noun agree with it.
                         {"Son 1 o 2 personas", "Son una o dos personas"},
                         {"1 o 2 gatos", "uno o dos gatos"},
                         {"21 y 22 casas", "veintiuna y veintidós casas"},
                         // Nine-digit telephone numbers in their groups.
                         {"Mi número es 912 345 678", "Mi número es nueve uno dos, tres cuatro cinco, seis siete ocho"},
                         {"Llame al 912 345 678", "Llame al nueve uno dos, tres cuatro cinco, seis siete ocho"},
                         {"Son 912 345 678 habitantes", "Son novecientos doce millones trescientos cuarenta y cinco mil seiscientos setenta y ocho habitantes"},
                         // Two years with a hyphen or an en dash between.
                         {"La guerra de 1939-1945 lo cambió todo.", "La guerra de mil novecientos treinta y nueve a mil novecientos cuarenta y cinco lo cambió todo."},
                         {"Cervantes vivió 1547\u20131616.", "Cervantes vivió mil quinientos cuarenta y siete a mil seiscientos dieciséis."},
                         // Two numbers of up to three digits: a range, "a" between them.
                         {"Las páginas 10-20", "Las páginas diez a veinte"},
                         {"Lea las páginas 10\u201320 esta noche.", "Lea las páginas diez a veinte esta noche."},
                         {"Hay que caminar 5-10 km.", "Hay que caminar cinco a diez kilómetros."},
                         // "a" says a score too, so a pair that falls or stays level reads the
                         // same way.
                         {"El partido terminó 0-0.", "El partido terminó cero a cero."},
                         {"El Madrid ganó 2-1 al Sevilla.", "El Madrid ganó dos a uno al Sevilla."},
                         {"Empataron 3-3 en casa.", "Empataron tres a tres en casa."},
                     });
}

// White space between a number and the noun it agrees with comes back as it was.
TEST(ReadingsInContext, WhiteSpaceInsideAnAgreementIsKept) {
    struct Spaced {
        const char* language;
        const char* written;
        const char* spoken;
    };
    const Spaced cases[] = {
        {"es", "Tengo 3\tgatos.", "Tengo tres\tgatos."},
        {"es", "Tengo 3  gatos", "Tengo tres  gatos"},
        {"es", "Tengo 21\u00A0casas.", "Tengo veintiuna\u00A0casas."},
        {"es", "Tengo 3 gatos.", "Tengo tres gatos."},
        {"de", "am  5. März", "am  fünften März"},
        {"de", "am 5.\tMärz", "am fünften\tMärz"},
        {"de", "mit 1\tHund", "mit einem\tHund"},
        {"de", "1  Katze", "eine  Katze"},
        {"fr", "1\tfille", "une\tfille"},
        {"fr", "12,50 €\t21 personnes", "douze euros cinquante\tvingt et une personnes"},
        {"de", "Es kostet 12,50 €\t21 Mal.", "Es kostet zwölf Euro fünfzig\teinundzwanzig Mal."},
        {"de", "Er kaufte 1  Hund.", "Er kaufte einen  Hund."},
        {"es", "Son 1 o  2\tpersonas", "Son una o  dos\tpersonas"},
        {"en", "Chapter  IV", "Chapter  four"},
        // Where the words do not line up, the white space beside the words kept as written.
        {"es", "El 5\tde marzo de 2024.", "El cinco\tde marzo de dos mil veinticuatro."},
        {"de", "Am 5.\tMärz  2024.", "Am fünften\tMärz  zweitausendvierundzwanzig."},
    };
    for (const Spaced& c : cases) EXPECT_EQ(fst(c.written, c.language), c.spoken) << c.language << ": " << c.written;
}

TEST(ReadingsInContext, ChineseHyphensBetweenNumbers) {
    expect_fst("zh", {
                         // More digits than a number has words for before a measure word: digit
                         // by digit throughout, at the start of a text too.
                         {"12345678901234567元", "一二三四五六七八九零一二三四五六七元"},
                         {"12345678901234567个", "一二三四五六七八九零一二三四五六七个"},
                         {"一共12345678901234567个", "一共一二三四五六七八九零一二三四五六七个"},
                         {"他有12345678901234567元。", "他有一二三四五六七八九零一二三四五六七元。"},
                         {"1234567890123456元", "一千二百三十四万五千六百七十八亿九千零一十二万三千四百五十六元"},
                         {"2个", "两个"},
                         // A range: years, places, numbers before what they count.
                         {"2020-2024年", "二零二零至二零二四年"},
                         {"第1-3章", "第一至三章"},
                         {"3-5天", "三至五天"},
                         {"5-10", "五至十"},
                         // Subtraction in an equation.
                         {"5-3=2", "五减三=二"},
                         {"10-4=6。", "十减四=六。"},
                         // A telephone number after a word of dialling, digit by digit, a pause
                         // between the area code and each group.
                         {"电话 010-12345678", "电话 零一零，一二三四五六七八"},
                         {"拨打 400-123-4567", "拨打 四零零，一二三，四五六七"},
                         {"致电 010-12345678", "致电 零一零，一二三四五六七八"},
                         {"热线 400-123-4567", "热线 四零零，一二三，四五六七"},
                         {"客服电话 400-123-4567", "客服电话 四零零，一二三，四五六七"},
                         {"电话 01012345678", "电话 零一零一二三四五六七八"},
                         {"010-12345678", "零一零一二三四五六七八"},
                         {"拨打110", "拨打一一零"},
                         // A count after the word stays a count.
                         {"电话 100个", "电话 一百个"},
                         // Neighbours.
                         {"2024-03-05", "二零二四年三月五日"},
                         {"A-5", "A五"},
                         {"-5℃", "负五摄氏度"},
                         {"2024年", "二零二四年"},
                     });
}

TEST(ReadingsInContext, HindiAndJapaneseTelephoneNumbersAndTimes) {
    expect_fst("hi", {
                         {"हेल्पलाइन 1800 180 1551", "हेल्पलाइन एक आठ शून्य शून्य, एक आठ शून्य, एक पाँच पाँच एक"},
                         {"1800-11-4000", "एक आठ शून्य शून्य, एक एक, चार शून्य शून्य शून्य"},
                         {"9876543210", "नौ आठ सात छह पाँच चार तीन दो एक शून्य"},
                         {"सुबह 10:30 बजे", "सुबह दस बजकर तीस मिनट"},
                         {"10:30", "दस बजकर तीस मिनट"},
                         {"1800 लोग", "एक हज़ार आठ सौ लोग"},
                     });
    expect_fst("ja", {
                         {"03(1234)5678", "零三の一二三四の五六七八"},
                         {"(03)1234-5678", "零三の一二三四の五六七八"},
                         {"03-1234-5678", "零三の一二三四の五六七八"},
                         {"3(4)", "三(四)"},
                     });
}

// A run of digits longer than any piece the text is read in is said digit by digit throughout.
TEST(ReadingsInContext, LongDigitRunsInJapaneseAndChineseAreDigitsThroughout) {
    const std::string run(100000, '7');
    for (const char* language : {"ja", "zh"}) {
        const std::string spoken = fst(run, language);
        // Every 7 is said as the digit; a number's place words (十, 百, 千, 万) never appear.
        EXPECT_EQ(spoken.find("\u5341"), std::string::npos) << language;
        EXPECT_EQ(spoken.find("\u4E07"), std::string::npos) << language;
        EXPECT_EQ(spoken.size(), run.size() * 3) << language;
    }
}

// Both English readers: a flight's number in pairs before any word, "in" between two numbers the
// preposition, and a currency sign after its amount, plural by the number, whatever white space
// stands between; with the neighbours that keep their readings.
TEST(ReadingsInContext, EnglishFlightsInBetweenNumbersAndSignsAfterAmountsByBothReaders) {
    const std::vector<Case> cases = {
        {"Flight 1234 leaves at 5 pm.", "Flight twelve thirty four leaves at five PM."},
        {"Flights 1234 and 5678 are late.", "Flights twelve thirty four and fifty six seventy eight are late."},
        {"Take flight 1234 to Boston.", "Take flight twelve thirty four to Boston."},
        {"I have 1234 cats.", "I have one thousand two hundred and thirty four cats."},
        {"The population was 5000 in 2010.", "The population was five thousand in twenty ten."},
        {"1 in 10 people are left-handed.", "one in ten people are left-handed."},
        {"The odds are 1 in 1000.", "The odds are one in one thousand."},
        {"The board is 12 in long.", "The board is twelve inches long."},
        {"He is 6 ft 2 in tall.", "He is six feet two inches tall."},
        {"It happened in 1999 in Paris.", "It happened in nineteen ninety nine in Paris."},
        {"It costs 20 $.", "It costs twenty dollars."},
        {"The book costs 20 \u20AC.", "The book costs twenty euros."},
        {"The ticket was 1 \u20AC.", "The ticket was one euro."},
        {"The bag costs 15 \u00A3.", "The bag costs fifteen pounds."},
        {"The price fell from 20 $ to 15 $.", "The price fell from twenty dollars to fifteen dollars."},
        {"It costs $20.50.", "It costs twenty dollars fifty cents."},
        // Two years with a hyphen or an en dash between; short numbers a range.
        {"The war years 1939-1945 changed everything.", "The war years nineteen thirty nine to nineteen forty five changed everything."},
        {"The reign lasted 1558\u20131603.", "The reign lasted fifteen fifty eight to sixteen oh three."},
        {"Children aged 5\u201312 may enter.", "Children aged five to twelve may enter."},
        // "to" says a score too, so a pair that falls or stays level reads the same way.
        {"The match ended 0-0.", "The match ended zero to zero."},
        {"They won 2-1 at home.", "They won two to one at home."},
        {"Pages 20-10 are missing.", "Pages twenty to ten are missing."},
        {"We paid 20 euros for it.", "We paid twenty euros for it."},
    };
    expect_both_english(cases);
    // A no-break space or a tab between: the grammars keep it, the rule classes give one space.
    EXPECT_EQ(fst("It costs 20\u00A0$.", "en"), "It costs twenty\u00A0dollars.");
    EXPECT_EQ(rules("It costs 20\u00A0$."), "It costs twenty dollars.");
    EXPECT_EQ(fst("It was 20\t\u20AC in total.", "en"), "It was twenty\teuros in total.");
    EXPECT_EQ(rules("It was 20\t\u20AC in total."), "It was twenty euros in total.");
    // The sign after an amount, a no-break space, then another number: the sign is the amount's.
    EXPECT_EQ(fst("The book costs 20 \u20AC\u00A02 books 40 \u20AC.", "en"),
              "The book costs twenty euros\u00A0two books forty euros.");
    EXPECT_EQ(rules("The book costs 20 \u20AC\u00A02 books 40 \u20AC."), "The book costs twenty euros two books forty euros.");
    EXPECT_EQ(fst("It costs 20.50 $\u202F3 apples.", "en"), "It costs twenty dollars fifty cents\u202Fthree apples.");
}

// Both English readers: a year and a count side by side read apart, a code after its sign, a
// service number joined to the one called, a street named without a house number, and the month
// of a month and a year as written; with their neighbours.
TEST(ReadingsInContext, EnglishYearsBesideCountsCodesServiceNumbersStreetsAndMonthsByBothReaders) {
    expect_both_english({
        {"In 1999 1500 people came.", "In nineteen ninety nine one thousand five hundred people came."},
        {"His number is +1 555 123 4567.", "His number is plus one, five five five, one two three, four five six seven."},
        {"Call 555-123-4567.", "Call five five five, one two three, four five six seven."},
        {"Order #12345 was shipped.", "Order number one two three four five was shipped."},
        {"Order 12345 was shipped.", "Order one two three four five was shipped."},
        {"Call 911 or 999.", "Call nine one one or nine nine nine."},
        {"Call 999 or 911.", "Call nine nine nine or nine one one."},
        {"The shop is on Main St.", "The shop is on Main Street."},
        {"Meet me at Main St. and 3rd Ave.", "Meet me at Main Street and third Avenue."},
        {"He lives at 221 Baker St.", "He lives at two twenty one Baker Street."},
        {"St. Louis is big.", "saint Louis is big."},
        {"The tower was finished in May 1945.", "The tower was finished in May nineteen forty five."},
        {"We arrived on May 5, 2024.", "We arrived on may fifth, twenty twenty four."},
    });
    EXPECT_EQ(fst("The St. Lawrence is wide.", "en"), "The saint Lawrence is wide.");
    EXPECT_EQ(rules("The St. Lawrence is wide."), "The saint Lawrence is wide.");
}

// Both English readers: codes of letters and digits, "#" before a number or a code and "no."
// after a code word, with the words of letters and digits other classes read.
TEST(ReadingsInContext, EnglishCodesOfLettersAndDigitsAndTheirSignsByBothReaders) {
    expect_both_english({
        {"Gate B59 is closed.", "Gate B fifty nine is closed."},
        {"Your seat is 12B.", "Your seat is twelve B."},
        {"Order AB1234 was shipped.", "Order AB one two three four was shipped."},
        {"Use code X7Y2 at checkout.", "Use code X seven Y two at checkout."},
        {"Room 101A is upstairs.", "Room one zero one A is upstairs."},
        {"Flight BA286 is late.", "Flight BA two eight six is late."},
        {"The T1000 is back.", "The T one thousand is back."},
        {"Order #00123 was sent.", "Order number zero zero one two three was sent."},
        {"Ticket #12345 was sold.", "Ticket number one two three four five was sold."},
        {"See item #3 below.", "See item number three below."},
        {"Order #A12 was lost.", "Order number A twelve was lost."},
        {"Invoice no. 1234 is due.", "Invoice number one two three four is due."},
        {"The account number is 123456789.", "The account number is one two three four five six seven eight nine."},
        {"The order is 5 days late.", "The order is five days late."},
        {"He was #1 in the charts.", "He was number one in the charts."},
        // Codes whose pieces hyphens join: the hyphens kept and each piece said; three pieces
        // or more of capitals and digits are said as a code with a telephone number is.
        {"Order ABC-123 shipped.", "Order ABC-one hundred twenty three shipped."},
        {"The T-1000 is back.", "The T-one thousand is back."},
        {"Apartment 12-B is free.", "Apartment twelve-B is free."},
        {"The F-16 landed.", "The F-sixteen landed."},
        {"Order INV-001 is open.", "Order INV-zero zero one is open."},
        {"Invoice INV-2024-001 is due.", "Invoice INV two thousand twenty four, one is due."},
        {"Call 1-800-FLOWERS now.", "Call one, eight hundred, FLOWERS now."},
        // "#" alone is the sign's name.
        {"Press #.", "Press hash."},
        {"Press # to continue.", "Press hash to continue."},
        {"Ticket # 12345 is open.", "Ticket hash twelve thousand three hundred and forty five is open."},
        // A word of letters and signs: the letters as written and each sign by its name.
        {"I code in C# daily.", "I code in C hash daily."},
        {"Use #hashtag today.", "Use hash hashtag today."},
        {"#hash & @at", "hash hash and at at"},
        {"He works at AT&T now.", "He works at AT and T now."},
        {"Write to @support please.", "Write to at support please."},
        {"Money for R&D rose.", "Money for R and D rose."},
        {"The price in $$ is high.", "The price in dollar dollar is high."},
        {"Call foo_bar first.", "Call foo underscore bar first."},
        // A unit after "/" is a rate; a code's pieces a slash joins are said as a hyphen's are,
        // and a number before one letter is that number per the letter.
        {"The dose is 100 mg/ml.", "The dose is one hundred milligrams per milliliter."},
        {"The dose is 2.5 mg/ml.", "The dose is two point five milligrams per milliliter."},
        {"The pump gives 60/min.", "The pump gives sixty per minute."},
        {"Keep it under 5/kg.", "Keep it under five per kilogram."},
        {"It moves 5/s.", "It moves five per second."},
        {"The R2/D2 unit is here.", "The R two/D two unit is here."},
        {"The limit is 10/a.", "The limit is ten per A."},
        {"Drive at 120 km/h.", "Drive at one hundred and twenty kilometers per hour."},
        {"Winds of 5-10 km/h.", "Winds of five to ten kilometers per hour."},
        {"Take 1/2 now.", "Take one half now."},
        {"It was 5/10/2024.", "It was may tenth twenty twenty four."},
        // Neighbours: "and/or", a sign read by another class, and an address.
        {"Bring tea and/or coffee.", "Bring tea and/or coffee."},
        {"It rose 50%.", "It rose fifty percent."},
        {"Mail user@example.com today.", "Mail user at example dot com today."},
        // Neighbours: capitals and 0, 1 or 2 are no code; units, ordinals, times and decades.
        {"CO2 levels rose.", "CO2 levels rose."},
        {"Take the A1 north.", "Take the A1 north."},
        {"It is 5km away.", "It is five kilometers away."},
        {"She came 3rd in the race.", "She came third in the race."},
        {"Meet me at 10am.", "Meet me at ten AM."},
        {"The 1990s were fun.", "The nineteen nineties were fun."},
        {"The room is 20 m2.", "The room is twenty square meters."},
        {"The tank holds 3 m\u00B3.", "The tank holds three cubic meters."},
        {"Gate 23 is open.", "Gate twenty three is open."},
        // Hyphenated words without a digit, and digits alone between hyphens, are no code.
        {"The Wi-Fi is down.", "The Wi-Fi is down."},
        {"Pages 10-20 are missing.", "Pages ten to twenty are missing."},
        {"Call 555-0134 today.", "Call five five five, oh one three four today."},
    });
}

}  // namespace
