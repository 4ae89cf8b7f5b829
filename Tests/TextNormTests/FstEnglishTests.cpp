// The English grammars: written texts and their spoken forms by class, and an agreement corpus
// of sentences made from templates, read both by the grammars and by the rule-based spoken
// form. The pairs and templates are written for this project from its authors' own knowledge
// of English.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TextNormTesting.hpp"

namespace {

using textnorm::testing::taken;

std::string fst_en(const std::string& text) { return taken(textnorm_tn_fst(text.c_str(), "en")).value_or("<null>"); }

std::string rules_en(const std::string& text) {
    return taken(textnorm_tn_normalize_sentence(text.c_str())).value_or("<null>");
}

bool has_digit(const std::string& text) {
    for (const char c : text)
        if (c >= '0' && c <= '9') return true;
    return false;
}

TEST(FstEnglish, ReadsEveryClassInWords) {
    struct Case {
        const char* written;
        const char* spoken;
    };
    const Case cases[] = {
        // Cardinals: plain, grouped, negative, zero, leading zeros (said digit by digit), counts of any length.
        {"0", "zero"},
        {"1", "one"},
        {"7", "seven"},
        {"10", "ten"},
        {"13", "thirteen"},
        {"19", "nineteen"},
        {"20", "twenty"},
        {"21", "twenty one"},
        {"45", "forty five"},
        {"99", "ninety nine"},
        {"100", "one hundred"},
        {"101", "one hundred and one"},
        {"110", "one hundred and ten"},
        {"120", "one hundred and twenty"},
        {"999", "nine hundred and ninety nine"},
        {"1000", "one thousand"},
        {"1001", "one thousand one"},
        {"1010", "one thousand ten"},
        {"1100", "one thousand one hundred"},
        {"2000", "two thousand"},
        {"2100", "two thousand one hundred"},
        {"3000", "three thousand"},
        {"9999", "nine thousand nine hundred and ninety nine"},
        {"10000", "ten thousand"},
        {"12345", "twelve thousand three hundred and forty five"},
        {"99999", "ninety nine thousand nine hundred and ninety nine"},
        {"1,000", "one thousand"},
        {"1,001", "one thousand one"},
        {"10,000", "ten thousand"},
        {"12,345", "twelve thousand three hundred and forty five"},
        {"100,000", "one hundred thousand"},
        {"999,999", "nine hundred ninety nine thousand nine hundred and ninety nine"},
        {"1,000,000", "one million"},
        {"1,000,001", "one million one"},
        {"1,234,567", "one million two hundred thirty four thousand five hundred and sixty seven"},
        {"12,345,678", "twelve million three hundred forty five thousand six hundred and seventy eight"},
        {"1,000,000,000", "one billion"},
        {"2,147,483,647", "two billion one hundred forty seven million four hundred eighty three thousand six hundred and forty seven"},
        {"-1", "minus one"},
        {"-42", "minus forty two"},
        {"-100", "minus one hundred"},
        {"-1,234", "minus one thousand two hundred and thirty four"},
        {"-0", "minus zero"},
        {"007", "zero zero seven"},
        {"0123", "zero one two three"},
        {"00", "zero zero"},
        {"I have 3 cats and 120 dogs", "I have three cats and one hundred and twenty dogs"},
        {"There are 4 apples.", "There are four apples."},
        {"Add 12 more", "Add twelve more"},
        {"page 23 of 40", "page twenty three of forty"},
        // Ordinals, the suffix agreeing with the number.
        {"1st", "first"},
        {"2nd", "second"},
        {"3rd", "third"},
        {"4th", "fourth"},
        {"5th", "fifth"},
        {"10th", "tenth"},
        {"11th", "eleventh"},
        {"12th", "twelfth"},
        {"13th", "thirteenth"},
        {"21st", "twenty first"},
        {"22nd", "twenty second"},
        {"23rd", "twenty third"},
        {"24th", "twenty fourth"},
        {"31st", "thirty first"},
        {"42nd", "forty second"},
        {"99th", "ninety ninth"},
        {"100th", "one hundredth"},
        {"101st", "one hundred first"},
        {"103rd", "one hundred third"},
        {"111th", "one hundred eleventh"},
        {"112th", "one hundred twelfth"},
        {"113th", "one hundred thirteenth"},
        {"1,000th", "one thousandth"},
        {"1000th", "one thousandth"},
        {"2nd place", "second place"},
        {"the 3rd time", "the third time"},
        {"on his 50th birthday", "on his fiftieth birthday"},
        // Decimals, with and without a whole part, and with a scale word.
        {"3.14", "three point one four"},
        {"0.5", "zero point five"},
        {".5", "point five"},
        {"-0.25", "minus zero point two five"},
        {"-3.5", "minus three point five"},
        {"10.01", "ten point zero one"},
        {"100.5", "one hundred point five"},
        {"1.05", "one point zero five"},
        {"2.50", "two point five zero"},
        {"1.5 million", "one point five million"},
        {"2 billion", "two billion"},
        {"3.7 trillion", "three point seven trillion"},
        {"0.001", "zero point zero zero one"},
        {"12.345", "twelve point three four five"},
        {"the value was 6.7 today", "the value was six point seven today"},
        // Fractions, plain and mixed.
        {"1/2", "one half"},
        {"1/3", "one third"},
        {"2/3", "two thirds"},
        {"1/4", "one quarter"},
        {"3/4", "three quarters"},
        {"5/8", "five eighths"},
        {"1/8", "one eighth"},
        {"7/10", "seven tenths"},
        {"3/1", "three over one"},
        {"3 1/2", "three and a half"},
        {"\u00BD", "one half"},
        {"3\u00BD", "three and a half"},
        {"2 \u00BE", "two and three quarters"},
        {"\u2153 of it", "one third of it"},
        {"2 3/4", "two and three quarters"},
        {"1 1/3", "one and one third"},
        {"10 5/6", "ten and five sixths"},
        {"add 1/2 cup", "add one half cup"},
        // Money: major and minor units, one and many, no minor units, scales.
        {"$5", "five dollars"},
        {"$1", "one dollar"},
        {"$0", "zero dollars"},
        {"$5.50", "five dollars fifty cents"},
        {"50\u00A2", "fifty cents"},
        {"1\u00A2", "one cent"},
        {"it costs 5\u00A2", "it costs five cents"},
        {"\u20B920", "twenty rupees"},
        {"\u20B91", "one rupee"},
        {"\u20B92.50", "two rupees fifty paise"},
        {"$5.5", "five dollars fifty cents"},
        {"$5.05", "five dollars five cents"},
        {"$0.50", "fifty cents"},
        {"$0.01", "one cent"},
        {"$0.99", "ninety nine cents"},
        {"$1.01", "one dollar one cent"},
        {"$10.00", "ten dollars"},
        {"$1,299.99", "one thousand two hundred and ninety nine dollars ninety nine cents"},
        {"$1,000", "one thousand dollars"},
        {"$2005", "two thousand and five dollars"},
        {"$1,000,000", "one million dollars"},
        {"$100", "one hundred dollars"},
        {"$120", "one hundred and twenty dollars"},
        {"\u20AC3.5 million", "three point five million euros"},
        {"\u20AC20", "twenty euros"},
        {"\u20AC1", "one euro"},
        {"\u00A350", "fifty pounds"},
        {"\u00A31", "one pound"},
        {"\u00A32.50", "two pounds fifty pence"},
        {"\u00A5500", "five hundred yen"},
        {"\u20A91000", "one thousand won"},
        {"US$5", "five us dollars"},
        {"$5.5B", "five point five billion dollars"},
        {"$2 million", "two million dollars"},
        {"$10k", "ten thousand dollars"},
        {"$1.2 trillion", "one point two trillion dollars"},
        {"it cost $20 today", "it cost twenty dollars today"},
        // Measures: every kind of unit, one and many, a unit after a decimal.
        {"5 km", "five kilometers"},
        {"1 km", "one kilometer"},
        {"10 kg", "ten kilograms"},
        {"100 mph", "one hundred miles per hour"},
        {"3.5 kg", "three point five kilograms"},
        {"0.5 l", "zero point five liters"},
        {".5 kg", "zero point five kilograms"},
        {"-5\u00B0C", "minus five degrees Celsius"},
        {"5 \u00B0F", "five degrees Fahrenheit"},
        {"50%", "fifty percent"},
        {"100%", "one hundred percent"},
        {"1%", "one percent"},
        {"6 ft", "six feet"},
        {"2 in", "two inches"},
        {"6 ft 2 in", "six feet two inches"},
        {"5km", "five kilometers"},
        {"12 mm", "twelve millimeters"},
        {"3 cm", "three centimeters"},
        {"2 m", "two meters"},
        {"7 mi", "seven miles"},
        {"2 lb", "two pounds"},
        {"3 lbs", "three pounds"},
        {"8 oz", "eight ounces"},
        {"2 t", "two tons"},
        {"250 ml", "two hundred and fifty milliliters"},
        {"1 L", "one liter"},
        {"5 gal", "five gallons"},
        {"60 km/h", "sixty kilometers per hour"},
        {"30 m/s", "thirty meters per second"},
        {"100 mbps", "one hundred megabits per second"},
        {"10 s", "ten seconds"},
        {"1 sec", "one second"},
        {"5 min", "five minutes"},
        {"2 h", "two hours"},
        {"1 hr", "one hour"},
        {"3 hrs", "three hours"},
        {"16 GB", "sixteen gigabytes"},
        {"1 MB", "one megabyte"},
        {"500 KB", "five hundred kilobytes"},
        {"2 TB", "two terabytes"},
        {"1000 sq ft", "one thousand square feet"},
        {"50 Hz", "fifty hertz"},
        {"2.4 GHz", "two point four gigahertz"},
        {"30 psi", "thirty p s i"},
        {"1 atm", "one atmosphere"},
        {"-10 \u00B0C", "minus ten degrees Celsius"},
        {"1,000 km", "one thousand kilometers"},
        // Dates: month or day first, numeric (month first unless it cannot be), years alone, decades.
        {"Jan 5, 2024", "january fifth, twenty twenty four"},
        {"Jan 5 2024", "january fifth twenty twenty four"},
        {"January 5, 2024", "january fifth, twenty twenty four"},
        {"jan 5", "january fifth"},
        {"March 5", "march fifth"},
        {"5 January 2024", "the fifth of january twenty twenty four"},
        {"5 January", "the fifth of january"},
        {"21st May 2100", "the twenty first of may twenty one hundred"},
        {"the 21 May", "the twenty first of may"},
        {"Dec. 25, 1999", "december twenty fifth, nineteen ninety nine"},
        {"Sept 1", "september first"},
        {"Feb 29, 2000", "february twenty ninth, two thousand"},
        {"Oct 31st", "october thirty first"},
        {"2024-03-05", "march fifth twenty twenty four"},
        {"2000-01-01", "january first two thousand"},
        {"1999-12-31", "december thirty first nineteen ninety nine"},
        {"05/03/2024", "may third twenty twenty four"},
        {"12/25/2024", "december twenty fifth twenty twenty four"},
        {"25/12/2024", "the twenty fifth of december twenty twenty four"},
        {"31/01/99", "the thirty first of january ninety nine"},
        {"01/02/05", "january second zero five"},
        {"3.4.2020", "march fourth twenty twenty"},
        {"12-31-2024", "december thirty first twenty twenty four"},
        // Four digits alone are a count; beside a word that makes them one, a year.
        {"1990", "one thousand nine hundred and ninety"},
        {"2005", "two thousand five"},
        {"2010", "two thousand ten"},
        {"1066", "one thousand sixty six"},
        {"1905", "one thousand nine hundred and five"},
        {"2099", "two thousand ninety nine"},
        {"1999", "one thousand nine hundred and ninety nine"},
        {"in 1990", "in nineteen ninety"},
        {"in 2001", "in two thousand one"},
        {"1990s", "nineteen nineties"},
        {"1900s", "nineteen hundreds"},
        {"2000s", "two thousands"},
        {"1980s", "nineteen eighties"},
        {"'90s", "nineties"},
        {"90s", "nineties"},
        {"'60s", "sixties"},
        {"the '90s", "the nineties"},
        {"on May 3, 1990 we met", "on may third, nineteen ninety we met"},
        // Times: with and without a half of the day, leading zeros, o'clock, seconds, zones.
        {"3:30 pm", "three thirty PM"},
        {"3:05 PM", "three oh five PM"},
        {"14:30", "fourteen thirty"},
        {"08:05", "eight oh five"},
        {"0:00", "zero o'clock"},
        {"12:00", "twelve o'clock"},
        {"12:00 PM", "twelve PM"},
        {"9:00 am", "nine AM"},
        {"8:05 AM EST", "eight oh five AM EST"},
        {"3 p.m.", "three PM."},
        {"3 pm", "three PM"},
        {"11am", "eleven AM"},
        {"7 a.m.", "seven AM."},
        {"3.30 pm", "three thirty PM"},
        {"10:45 p.m.", "ten forty five PM."},
        {"23:59", "twenty three fifty nine"},
        {"1:05:09", "one hour five minutes and nine seconds"},
        {"12:01:01", "twelve hours one minute and one second"},
        {"4:00 UTC", "four o'clock UTC"},
        {"at 6:15 in the morning", "at six fifteen in the morning"},
        // Telephone numbers.
        {"555-123-4567", "five five five, one two three, four five six seven"},
        {"(555) 123-4567", "five five five, one two three, four five six seven"},
        {"+1 415 555 0199", "plus one, four one five, five five five, oh one nine nine"},
        {"555.123.4567", "five five five, one two three, four five six seven"},
        {"1-800-555-0199", "one, eight oh oh, five five five, oh one nine nine"},
        {"+44 20 7946 0958", "plus four four, two oh, seven nine four six, oh nine five eight"},
        {"call 555-1234 now", "call five five five, one two three four now"},
        // E-mail and web addresses: separators and symbols by name, digits one by one, country
        // codes, brands and unknown top-level domains spelled, joined known words split.
        {"john.smith@mail.com", "john dot smith at mail dot com"},
        {"John.Smith@Mail.COM", "john dot smith at mail dot com"},
        {"first_name+tag@mail.co.uk", "first underscore name plus tag at mail dot co dot UK"},
        {"info@company.de", "info at company dot DE"},
        {"user@host.xyz", "user at host dot XYZ"},
        {"user2024@site.org", "user two zero two four at site dot org"},
        {"nvidiadeveloper@site.com", "NVIDIA developer at site dot com"},
        {"earlyaccess@site.io", "early access at site dot io"},
        {"write to bob@x.org.", "write to bob at x dot org."},
        {"(mail a-b@c.net)", "(mail a dash b at c dot net)"},
        {"https://www.site.com/docs/index.html", "HTTPS colon slash slash WWW dot site dot com slash docs slash index dot HTML"},
        {"http://example.com/a?b=c&d=e", "HTTP colon slash slash example dot com slash a b c ampersand d e"},
        {"HTTP://Example.COM/Path/", "HTTP colon slash slash example dot com slash path slash"},
        {"file:///tmp/a.txt", "file colon slash slash slash tmp slash a dot txt"},
        {"ftp://ftp.site.org/pub/photo.jpg", "FTP colon slash slash FTP dot site dot org slash pub slash photo dot jpeg"},
        {"www.site.de", "WWW dot site dot de"},
        {"www.nvidia.com/rtx", "WWW dot NVIDIA dot com slash RTX"},
        {"see example.com/about today", "see example dot com slash about today"},
        {"mail.google.com", "mail dot google dot com"},
        {"index.HTML", "index dot html"},
        {"192.168.1.1", "one nine two dot one six eight dot one dot one"},
        {"yes/no", "yes slash no"},
        {"and/or", "and/or"},
        {"Wait...what", "Wait...what"},
        // Ranges.
        {"5-10", "five to ten"},
        {"1990-2000", "nineteen ninety to two thousand"},
        {"1990-95", "nineteen ninety to ninety five"},
        {"5-10 km", "five to ten kilometers"},
        {"10-20%", "ten to twenty percent"},
        {"pages 12-15", "pages twelve to fifteen"},
        // Roman numerals after a division word or a name.
        {"Chapter IV", "Chapter four"},
        {"chapter iv", "chapter four"},
        {"Part II", "Part two"},
        {"Section XII", "Section twelve"},
        {"Article IX", "Article nine"},
        {"Henry VIII", "Henry eighth"},
        {"Louis XIV", "Louis fourteenth"},
        {"World War II", "World War two"},
        {"Elizabeth II", "Elizabeth second"},
        {"Chapter MMXXIV", "Chapter two thousand twenty four"},
        {"Paragraph XL", "Paragraph forty"},
        // Abbreviations.
        {"Dr. Smith", "doctor Smith"},
        {"Mr. Jones", "mister Jones"},
        {"Mrs. Brown", "misses Brown"},
        {"Ms. Green", "miss Green"},
        {"St. Louis", "saint Louis"},
        {"Prof. Lee", "professor Lee"},
        {"No. 5", "number five"},
        {"e.g. apples", "for example apples"},
        {"i.e. pears", "that is pears"},
        {"etc.", "et cetera."},
        {"vs. them", "versus them"},
        {"Ave.", "avenue."},
        {"Inc.", "incorporated."},
        {"approx. 10", "approximately ten"},
        // Text with nothing to say differently comes back as written.
        {"Hello, world.", "Hello, world."},
        {"Hello world", "Hello world"},
        {"The cat sat on the mat.", "The cat sat on the mat."},
        {"\"Quoted,\" she said.", "\"Quoted,\" she said."},
        {"It's fine (really).", "It's fine (really)."},
        {"What? No!", "What? No!"},
        {"a-b well-known", "a-b well-known"},
        {"don't stop", "don't stop"},
        {"caf\u00E9 au lait", "caf\u00E9 au lait"},
        {"[bracketed] {braced}", "[bracketed] {braced}"},
        {"semi; colon: end", "semi; colon: end"},
        // Sentences mixing the classes.
        {"On 21st May 2100 it cost $5.50 at 3:05 PM.", "On the twenty first of may twenty one hundred it cost five dollars fifty cents at three oh five PM."},
        {"The meeting is at 3:30 pm on Jan 5, 2024", "The meeting is at three thirty PM on january fifth, twenty twenty four"},
        {"It costs $1,299.99", "It costs one thousand two hundred and ninety nine dollars ninety nine cents"},
        {"I ran 5 km in 25 min", "I ran five kilometers in twenty five minutes"},
        {"Chapter IV starts on page 12", "Chapter four starts on page twelve"},
        {"Dr. Smith paid \u00A350 for 2 tickets", "doctor Smith paid fifty pounds for two tickets"},
        {"Temperatures fell to -5\u00B0C on Feb 3", "Temperatures fell to minus five degrees Celsius on february third"},
        {"Call (555) 123-4567 after 6 pm", "Call five five five, one two three, four five six seven after six PM"},
        {"She was born in 1984 and left in 2005", "She was born in nineteen eighty four and left in two thousand five"},
        {"About 1/2 of the 120 guests came", "About one half of the one hundred and twenty guests came"},
        {"Henry VIII had 6 wives", "Henry eighth had six wives"},
        {"The 1990s were 30 years ago", "The nineteen nineties were thirty years ago"},
    };
    static_assert(std::size(cases) >= 300);
    for (const Case& c : cases) {
        const std::string spoken = fst_en(c.written);
        EXPECT_EQ(spoken, c.spoken) << c.written;
        EXPECT_FALSE(has_digit(spoken)) << c.written;
    }
}

TEST(FstEnglish, ReadsNumbersAsTheirContextSays) {
    struct Case {
        const char* written;
        const char* spoken;
    };
    const Case cases[] = {
        // A count of any length is a cardinal.
        {"I have 1234 cats.", "I have one thousand two hundred and thirty four cats."},
        {"It costs 15000 dollars.", "It costs fifteen thousand dollars."},
        {"The city has 1234567 people.",
         "The city has one million two hundred thirty four thousand five hundred and sixty seven people."},
        {"I have 1001 cats.", "I have one thousand one cats."},
        {"We sold 2500 tickets", "We sold two thousand five hundred tickets"},
        {"about 100000 fans", "about one hundred thousand fans"},
        // A leading zero or more digits than the number words reach: a code, digit by digit.
        {"code 0042", "code zero zero four two"},
        {"1234567890123456789012", "one two three four five six seven eight nine zero one two three four five six "
                                   "seven eight nine zero one two"},
        // Four digits beside a word that makes them a year.
        {"in 1900", "in nineteen hundred"},
        {"In 1800 the town grew", "In eighteen hundred the town grew"},
        {"since 1871", "since eighteen seventy one"},
        {"until 2024.", "until twenty twenty four."},
        {"the year 2000", "the year two thousand"},
        {"during 1945,", "during nineteen forty five,"},
        {"from 1066 AD", "from ten sixty six AD"},
        {"in May 1999", "in May nineteen ninety nine"},
        {"(since 2001)", "(since two thousand one)"},
        // Emergency and service numbers, and numbers dialled or keyed, digit by digit.
        {"dial 911", "dial nine one one"},
        {"Call 911!", "Call nine one one!"},
        {"a 911 call", "a nine one one call"},
        {"call 999 now", "call nine nine nine now"},
        {"Dial 100", "Dial one oh oh"},
        {"my PIN 4321", "my PIN four three two one"},
        {"call 5551234", "call five five five one two three four"},
        {"call 100 people", "call one hundred people"},
        // Grouped decimals.
        {"1,234.5", "one thousand two hundred thirty four point five"},
        {"It weighs 12,345.67 kg", "It weighs twelve thousand three hundred and forty five point six seven kilograms"},
        // Street addresses: the house number as said, the type in full; "St." before a name is a saint.
        {"221 Baker St.", "two twenty one Baker Street."},
        {"221 Baker St. is famous", "two twenty one Baker Street is famous"},
        {"10 Downing Street", "ten Downing Street"},
        {"1600 Pennsylvania Avenue", "sixteen hundred Pennsylvania Avenue"},
        {"350 5th Ave", "three fifty fifth Avenue"},
        {"at 305 Oak Dr.", "at three zero five Oak Drive."},
        {"St. Louis", "saint Louis"},
        {"Dr. Smith", "doctor Smith"},
    };
    for (const Case& c : cases) EXPECT_EQ(fst_en(c.written), c.spoken) << c.written;
}

TEST(FstEnglish, TheDoneWhenExamples) {
    EXPECT_EQ(fst_en("The meeting is at 3:30 pm on Jan 5, 2024."),
              "The meeting is at three thirty PM on january fifth, twenty twenty four.");
    EXPECT_EQ(fst_en("It costs $1,299.99."), "It costs one thousand two hundred and ninety nine dollars ninety nine cents.");
    EXPECT_EQ(fst_en("I have 3 cats and 120 dogs"), "I have three cats and one hundred and twenty dogs");
    EXPECT_EQ(fst_en("On 21st May 2100 it cost $5.50 at 3:05 PM."),
              "On the twenty first of may twenty one hundred it cost five dollars fifty cents at three oh five PM.");
}

TEST(FstEnglish, PlainProseComesBackByteForByte) {
    for (const char* text : {"Nothing to say here.", "Well-known (and loved), isn't it?", "caf\u00E9 \u4E09 x",
                             "\"Quotes\" and 'marks'; [all] {kept}!", "a.b.c e-mail co-op"}) {
        EXPECT_EQ(fst_en(text), text);
    }
}

TEST(FstEnglish, ALongTextReadsAsItsSentencesDo) {
    // Long texts are composed piece by piece, cut after line breaks and sentence ends: the
    // result is the sentences' own, joined by the text's own white space.
    const std::vector<std::string> sentences = {
        "On Jan 5, 2024 we paid $5.50 at 3:05 PM.", "Dr. Smith ran 5 km in 25 min on the 3rd day!",
        "Call (555) 123-4567 before 6 p.m. EST tonight.", "In 1990 about 1,234 people lived there?",
        "Chapter IV starts on page 12 of 300."};
    std::vector<std::string> spoken;
    for (const std::string& sentence : sentences) spoken.push_back(fst_en(sentence));
    std::string text;
    std::string expected;
    for (std::size_t i = 0; i < 200; ++i) {
        text += sentences[i % sentences.size()] + (i % 7 == 6 ? " \n" : " ");
        expected += spoken[i % sentences.size()] + (i % 7 == 6 ? " \n" : " ");
    }
    ASSERT_GT(text.size(), 8000u);
    EXPECT_EQ(fst_en(text), expected);
}

// MARK: - Agreement corpus

/// Draws from lists with a fixed seed, the same on every platform (the engine's raw numbers,
/// not a distribution's).
class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(engine_() % n); }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }
    int between(int low, int high) { return low + static_cast<int>(below(static_cast<std::size_t>(high - low + 1))); }

private:
    std::mt19937 engine_;
};

std::string amount(Draw& d) {
    switch (d.below(6)) {
        case 0: return "$" + std::to_string(d.between(0, 999));
        case 1: return "$" + std::to_string(d.between(1, 99)) + "." + std::to_string(d.between(10, 99));
        case 2: return "$" + std::to_string(d.between(1, 9)) + "," + std::to_string(d.between(100, 999)) + ".0" +
                       std::to_string(d.between(1, 9));
        case 3: return d.pick<std::string>({"\u20AC", "\u00A3", "\u00A5"}) + std::to_string(d.between(1, 5000));
        case 4: return "$" + std::to_string(d.between(1, 9)) + "." + std::to_string(d.between(1, 9)) +
                       d.pick<std::string>({" million", " billion", "B", "M", "k"});
        default: return "$0." + std::to_string(d.between(10, 99));
    }
}

std::string date(Draw& d) {
    const std::vector<std::string> months = {"Jan", "February", "Mar", "April", "May", "June", "Jul", "Aug.", "Sept",
                                             "October", "Nov", "December"};
    const std::string day = std::to_string(d.between(1, 28));
    const std::string year = std::to_string(d.between(1000, 2099));
    switch (d.below(7)) {
        case 0: return d.pick(months) + " " + day + ", " + year;
        case 1: return day + " " + d.pick(months) + " " + year;
        case 2: return d.pick(months) + " " + day;
        case 3: return year + "-" + (d.below(2) ? "0" : "1") + std::to_string(d.between(1, 2)) + "-" +
                       std::to_string(d.between(10, 28));
        case 4: return std::to_string(d.between(1, 12)) + "/" + day + "/" + year;
        case 5: return std::to_string(d.between(1000, 2090) / 10 * 10) + "s";
        default: return d.pick(months) + " " + day + d.pick<std::string>({"st", "th"});
    }
}

std::string clock(Draw& d) {
    const std::string minutes = d.pick<std::string>({"00", "05", "15", "30", "45", "59", "09"});
    switch (d.below(5)) {
        case 0: return std::to_string(d.between(1, 12)) + ":" + minutes + " " + d.pick<std::string>({"am", "PM", "p.m."});
        case 1: return std::to_string(d.between(0, 23)) + ":" + minutes;
        case 2: return std::to_string(d.between(1, 12)) + " " + d.pick<std::string>({"pm", "AM"});
        case 3: return std::to_string(d.between(1, 12)) + ":" + minutes + " " + d.pick<std::string>({"AM", "pm"}) + " " +
                       d.pick<std::string>({"EST", "UTC", "GMT"});
        default: return "0" + std::to_string(d.between(1, 9)) + ":" + minutes;
    }
}

std::string measure(Draw& d) {
    const std::vector<std::string> units = {"km", "kg", "mph", "%", "ft", "in", "lbs", "ml", "GB", "\u00B0C", "min", "mm"};
    switch (d.below(3)) {
        case 0: return std::to_string(d.between(1, 500)) + " " + d.pick(units);
        case 1: return std::to_string(d.between(0, 99)) + "." + std::to_string(d.between(1, 9)) + " " + d.pick(units);
        default: return std::to_string(d.between(1, 100)) + d.pick<std::string>({"km", "kg", "%", "GB"});
    }
}

std::string number(Draw& d) {
    switch (d.below(6)) {
        case 0: return std::to_string(d.between(0, 20));
        case 1: return std::to_string(d.between(21, 999));
        case 2: return std::to_string(d.between(1, 999)) + "," + std::to_string(d.between(100, 999));
        case 3: return "-" + std::to_string(d.between(1, 500));
        case 4: return std::to_string(d.between(0, 9)) + "." + std::to_string(d.between(0, 99));
        default: return std::to_string(d.between(10000, 99999));
    }
}

std::string ordinal(Draw& d) {
    const int n = d.between(1, 120);
    const int last = n % 10;
    const int lastTwo = n % 100;
    const char* suffix = lastTwo >= 11 && lastTwo <= 13 ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

std::string phone(Draw& d) {
    const std::string a = std::to_string(d.between(200, 999));
    const std::string b = std::to_string(d.between(100, 999));
    const std::string c = std::to_string(d.between(1000, 9999));
    switch (d.below(3)) {
        case 0: return a + "-" + b + "-" + c;
        case 1: return "(" + a + ") " + b + "-" + c;
        default: return "+1 " + a + " " + b + " " + c;
    }
}

std::string roman(Draw& d) {
    const std::vector<std::string> numerals = {"II", "III", "IV", "VI", "IX", "XII", "XIV", "XX", "XL"};
    return d.pick<std::string>({"Chapter", "Part", "Section", "Henry", "Louis", "Pope Pius"}) + " " + d.pick(numerals);
}

std::string fraction(Draw& d) {
    return d.pick<std::string>({"1/2", "3/4", "2/3", "1/3", "5/8", "7/10", "2 1/2", "3 3/4"});
}

std::string address(Draw& d) {
    const std::string user = d.pick<std::string>({"john.smith", "info", "a_b+news", "team2", "earlyaccess"});
    const std::string host = d.pick<std::string>({"mail.com", "site.co.uk", "shop.de", "host.xyz", "school.edu"});
    switch (d.below(4)) {
        case 0: return user + "@" + host;
        case 1: return d.pick<std::string>({"https://", "http://", "ftp://"}) + host + d.pick<std::string>({"", "/", "/docs/index.html", "/a?b=1"});
        case 2: return "www." + host + d.pick<std::string>({"", "/news", "/p/photo.jpg"});
        default: return host + d.pick<std::string>({"", "/help"});
    }
}

std::string name(Draw& d) {
    return d.pick<std::string>({"Alice", "Bob", "Dr. Smith", "Mr. Jones", "Mrs. Patel", "Ms. Chen", "Prof. Novak",
                                "the mayor", "our team", "St. Clair"});
}

using Template = std::function<std::string(Draw&)>;

const std::vector<Template>& templates() {
    static const std::vector<Template> all = {
        [](Draw& d) { return name(d) + " paid " + amount(d) + " for " + number(d) + " tickets on " + date(d); },
        [](Draw& d) { return "The train leaves at " + clock(d) + " from platform " + std::to_string(d.between(1, 20)); },
        [](Draw& d) { return name(d) + " ran " + measure(d) + " in " + std::to_string(d.between(10, 90)) + " minutes"; },
        [](Draw& d) { return "In " + std::to_string(d.between(1000, 2099)) + " about " + number(d) + " people lived there"; },
        [](Draw& d) { return "Call " + phone(d) + " before " + clock(d) + " on " + date(d); },
        [](Draw& d) { return "Read " + roman(d) + " by " + date(d) + " please"; },
        [](Draw& d) { return name(d) + " finished " + ordinal(d) + " of " + std::to_string(d.between(2, 400)) + " runners"; },
        [](Draw& d) { return "The price rose " + measure(d) + " to " + amount(d) + " at " + clock(d); },
        [](Draw& d) { return "About " + fraction(d) + " of the " + number(d) + " guests came on " + date(d); },
        [](Draw& d) { return "On " + date(d) + " it cost " + amount(d) + " at " + clock(d) + "."; },
        [](Draw& d) { return "\"" + name(d) + "\" said the " + ordinal(d) + " test (" + measure(d) + ") failed!"; },
        [](Draw& d) { return name(d) + " asks: is it " + number(d) + " or " + number(d) + "? Maybe " + amount(d); },
        [](Draw& d) { return "Write to " + address(d) + " or see " + address(d) + " before " + date(d) + "."; },
        // Four digits as a count, as a year among words, and codes keyed or dialled.
        [](Draw& d) {
            return name(d) + " has " + std::to_string(d.between(1000, 2099)) + " " +
                   d.pick<std::string>({"cats", "people", "books", "dollars", "fish"}) + " since " +
                   std::to_string(d.between(1100, 2099));
        },
        [](Draw& d) {
            return "The " + std::to_string(d.between(1100, 2099)) + " " +
                   d.pick<std::string>({"World Cup", "season", "election", "model"}) + " was " +
                   std::to_string(d.between(1100, 2099)) + d.pick<std::string>({".", "!", "", " too"});
        },
        [](Draw& d) {
            return d.pick<std::string>({"Order ", "Invoice ", "My PIN is ", "Room ", "Flight ", "dial "}) +
                   std::to_string(d.between(100, 99999)) + " or call " + std::to_string(d.between(200, 999)) + "-" +
                   std::to_string(d.between(1000, 9999));
        },
    };
    return all;
}

std::string collapsed(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

/// Where the two entries may differ, and why: each entry says whether it explains one
/// disagreement (the input, the grammars' reading, the rules' reading).
struct KnownDifference {
    const char* reason;
    std::function<bool(const std::string&, const std::string&, const std::string&)> explains;
};

const std::vector<KnownDifference>& known_differences() {
    static const std::vector<KnownDifference> all = {
        {"a hyphen between two numbers longer than three digits (\"555-1234\") stands joined to them after the "
         "driver's punctuation repair, as in the input; the rules write it spaced",
         [](const std::string&, const std::string& fst, const std::string& rules) {
             return replaced(rules, " - ", "-") == fst;
         }},
        {"a year on a hundred after a word that makes it one (\"In 1200\") is said in hundreds by the grammars; "
         "the rules read a year alone only off the hundred",
         [](const std::string& sentence, const std::string& fst, const std::string&) {
             return sentence.rfind("In ", 0) == 0 && sentence.size() > 7 && sentence.substr(5, 2) == "00" &&
                    fst.find(" hundred about") != std::string::npos;
         }},
    };
    return all;
}

TEST(FstEnglish, AgreesWithTheRuleClassesOnTheCorpus) {
    Draw draw(20261228);
    std::map<std::string, int> explained;
    int disagreements = 0;
    constexpr int kSentences = 1000;
    for (int i = 0; i < kSentences; ++i) {
        const Template& make = templates()[static_cast<std::size_t>(i) % templates().size()];
        const std::string sentence = make(draw);
        const std::string fst = collapsed(fst_en(sentence));
        const std::string rules = collapsed(rules_en(sentence));
        EXPECT_FALSE(has_digit(fst)) << sentence << "\n  grammars: " << fst;
        if (fst == rules) continue;
        bool known = false;
        for (const KnownDifference& difference : known_differences()) {
            if (difference.explains(sentence, fst, rules)) {
                ++explained[difference.reason];
                known = true;
                break;
            }
        }
        if (!known) {
            ++disagreements;
            ADD_FAILURE() << sentence << "\n  grammars: " << fst << "\n  rules:    " << rules;
        }
    }
    for (const auto& [reason, count] : explained) std::cout << count << " known: " << reason << "\n";
    EXPECT_EQ(disagreements, 0);
}

}  // namespace
