// The English inverse classes as a caller of the flat interface sees them: whole phrases, and
// spans of sentences found among other words.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TextNormTests/TextNormTesting.hpp"

namespace {

using textnorm::testing::EmptyRules;
using textnorm::testing::taken;

struct Case {
    const char* spoken;
    const char* written;
};

using ItnPhrases = EmptyRules;
using ItnSentences = EmptyRules;

TEST_F(ItnPhrases, EachClassAnswersItsPhrase) {
    const Case cases[] = {
        {"twenty one", "21"}, {"one hundred and first", "101st"}, {"three quarters", "3/4"},
        {"one point five million", "1.5 million"}, {"five dollars and fifty cents", "$5.50"},
        {"sixty miles per hour", "60 mph"}, {"Doctor Smith", "Dr. Smith"}, {"question mark", "?"},
        {"b two", "b2"}, {"quarter to five", "04:45"}, {"the fifth of January", "5 January"},
        // "a" before a scale word is the number's article, not a letter before it; before any
        // other number word it stays a letter, and before a non-number the article
        {"a hundred", "100"}, {"A hundred", "100"}, {"a thousand", "1000"}, {"a million", "1000000"},
        {"a hundred and five", "105"}, {"a thousand and one", "1001"}, {"a hundred twenty", "120"},
        {"a thousand five hundred", "1500"}, {"a hundred and five,", "105 ,"}, {"x hundred", "x100"},
        {"a four", "a4"}, {"a dog", "a dog"}, {"a hundred and five people", "a hundred and five people"},
        // a run of digit words is its digits, every one kept, as the sentence reader writes it
        {"nine one one", "911"}, {"one two three four five six seven", "1234567"},
        {"my ssn is one two three four five six seven eight nine", "my ssn is 123-45-6789"},
        {"john dot smith at mail dot box", "john.smith@mail.box"}, {"zero", "zero"},
        {"hello there", "hello there"},
        // words around what a class reads are neither dropped nor joined to it
        {"i have two apples and one orange", "i have 2 apples and 1 orange"},
        {"call me at five five five one two three four", "call me at 5551234"},
        {"my email is john dot smith at example dot com", "my email is john.smith@example.com"},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(textnorm_normalize(c.spoken)), c.written) << c.spoken;
}

TEST_F(ItnSentences, SpansAreReadAmongOtherWords) {
    const Case cases[] = {
        {"I paid twenty five dollars at quarter to five", "I paid $25 at 04:45"},
        {"it is minus five degrees celsius outside", "it is -5 \u00B0C outside"},
        {"drive two point five kilometers north", "drive 2.5 km north"},
        {"we met on March third nineteen ninety nine", "we met on March 3 1999"},
        {"dinner at half past seven in the evening", "dinner at 07:30 p.m."},
        // an address takes only the words that spell it
        {"h t t p s colon slash slash docs dot site dot org is down", "https://docs.site.org is down"},
        {"visit docs dot site dot org today", "visit docs.site.org today"},
        {"ask Doctor Smith", "ask Dr. Smith"},
        // sentences never read telephone numbers; a plain cardinal of more than four words is a
        // run of digit words or a number with a scale word, read whole
        {"one two three four five six seven", "1234567"},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(textnorm_normalize_sentence(c.spoken)), c.written) << c.spoken;
}

TEST_F(ItnSentences, OneAsAPronounOrInAFixedPhraseStaysAWord) {
    const Case cases[] = {
        {"he is one of the best", "he is one of the best"},
        {"no one came", "no one came"},
        {"she is the one", "she is the one"},
        {"they help one another", "they help one another"},
        {"someone called", "someone called"},
        {"one day we will go", "one day we will go"},
        {"which one is yours", "which one is yours"},
        {"one by one they left", "one by one they left"},
        // a count stays a number
        {"i have one apple", "i have 1 apple"},
        {"one plus one is two", "1 + 1 is 2"},
        {"one hundred of them", "100 of them"},
        {"twenty one of them", "21 of them"},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(textnorm_normalize_sentence(c.spoken)), c.written) << c.spoken;
}

TEST_F(ItnSentences, SpokenDigitsOfAnyLengthStayOneRun) {
    // 2^127 - 1 said digit by digit: 39 digit words, more than two spans of sixteen.
    const std::string digits = "170141183460469231731687303715884105727";
    const char* const words[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    const auto spoken = [&](const std::string& run) {
        std::string out;
        for (const char c : run) out += std::string(out.empty() ? "" : " ") + words[c - '0'];
        return out;
    };
    EXPECT_EQ(taken(textnorm_normalize_sentence(("the key is " + spoken(digits) + " ok").c_str())),
              "the key is " + digits + " ok");
    // Past the 128-bit range, and with zeros where a span is cut.
    const std::string longer = digits + digits + "0000000000000000";
    EXPECT_EQ(taken(textnorm_normalize_sentence(spoken(longer).c_str())), longer);
    const std::string zeros = "1234567890123456" "0000000000000000" "7";
    EXPECT_EQ(taken(textnorm_normalize_sentence(spoken(zeros).c_str())), zeros);
    // Two runs kept apart by a word stay two.
    EXPECT_EQ(taken(textnorm_normalize_sentence("one two three then four five six")), "123 then 456");
}

// Written forms keep every digit said: a run of digit words that begins with "zero" or "oh" keeps
// its leading zeros, two digit words are a number and not a time, and a run is written whole
// whatever the options and wherever a span is cut.
TEST_F(ItnSentences, SpokenDigitsKeepEveryDigitSaid) {
    const Case cases[] = {
        {"my pin is zero four two one", "my pin is 0421"},
        {"call zero two zero seven nine four six zero zero zero zero", "call 02079460000"},
        {"the code is oh seven", "the code is 07"},
        {"the code is one zero", "the code is 10"},
        {"room two five", "room 25"},
        // Neighbours: times with a time word or minutes of two digits, counts, a lone zero.
        {"meet at ten thirty a m", "meet at 10:30 a.m."},
        {"at seven forty", "at 07:40"},
        {"at one zero p m", "at 01:00 p.m."},
        {"i have one apple", "i have 1 apple"},
        {"zero", "zero"},
        {"one two three then four five six", "123 then 456"},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(textnorm_normalize_sentence(c.spoken)), c.written) << c.spoken;

    const char* const words[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    const auto spoken = [&](const std::string& run) {
        std::string out;
        for (const char c : run) out += std::string(out.empty() ? "" : " ") + words[c - '0'];
        return out;
    };
    // A 39-digit run with the aviation reading on, and a run of 17 cut after 16 whose last word
    // is "zero" (alone a word) or "oh".
    const std::string digits = "170141183460469231731687303715884105727";
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(("key " + spoken(digits)).c_str(), 1, 0, 0)),
              "key " + digits);
    EXPECT_EQ(taken(textnorm_normalize_sentence(spoken("12345678901234560").c_str())), "12345678901234560");
    EXPECT_EQ(taken(textnorm_normalize_sentence((spoken("1234567890123456") + " oh").c_str())), "12345678901234560");
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options(spoken("00012345678901234").c_str(), 1, 0, 0)),
              "00012345678901234");
}

// "a" or "an" before a number below a hundred is the speaker's article and stays before the
// number, the amount or the measure; before a scale word it is the number's own.
TEST_F(ItnSentences, TheArticleBeforeASmallNumberStaysAWord) {
    const Case cases[] = {
        {"a four", "a 4"},
        {"i got a four on the test", "i got a 4 on the test"},
        {"she drew a seven", "she drew a 7"},
        {"a twenty dollar bill", "a $20 bill"},
        {"an eleven year old", "an 11 year old"},
        {"a hundred", "100"},
        {"a hundred dollars", "$100"},
        {"a thousand and one nights", "1001 nights"},
        {"wait a second", "wait a second"},
        {"a dozen eggs", "a dozen eggs"},
    };
    for (const auto& c : cases) EXPECT_EQ(taken(textnorm_normalize_sentence(c.spoken)), c.written) << c.spoken;
}

TEST_F(ItnSentences, AviationReadsRunsOfNumberGroups) {
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options("climb to seven forty seven", 0, 0, 0)), "climb to 07:47");
    EXPECT_EQ(taken(textnorm_normalize_sentence_with_options("climb to seven forty seven", 1, 0, 0)), "climb to 747");
}

// Each test runs in a process of its own, so the word tables are first built here, by several
// threads at once.
TEST_F(ItnPhrases, ManyThreadsAtFirstUseGetTheSameAnswers) {
    const Case cases[] = {
        {"twenty one", "21"}, {"twenty third", "23rd"}, {"three quarters", "3/4"}, {"five dollars", "$5"},
        {"five kilograms", "5 kg"}, {"doctor", "dr."}, {"comma", ","}, {"quarter to five", "04:45"},
        {"the fifth of may", "5 may"}, {"nine one one", "911"}, {"a at b dot com", "a@b.com"},
    };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round)
                for (const auto& c : cases)
                    if (taken(textnorm_normalize(c.spoken)) != c.written) ++wrong;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Both spoken-to-written readers write a run of digit words as its digits, every one said,
// leading zeros too; two runs joined by a word stay two; "X oh Y" is a time only beside a time
// word.
TEST_F(ItnSentences, BothReadersWriteEveryDigitOfARunAlike) {
    struct Both {
        const char* spoken;
        const char* phrase;
        const char* sentence;
    };
    const Both cases[] = {
        {"zero four two one", "0421", "0421"},
        {"zero one", "01", "01"},
        {"one oh one", "101", "101"},
        {"room two oh five", "room 205", "room 205"},
        {"my pin is zero zero one two", "my pin is 0012", "my pin is 0012"},
        {"order number one two three four five", "order number 12345", "order number 12345"},
        {"zero four two one and zero three", "0421 and 03", "0421 and 03"},
        {"rooms one zero one and one zero two", "rooms 101 and 102", "rooms 101 and 102"},
        {"one two and three four", "12 and 34", "12 and 34"},
        // Nine digits after "ssn" are a social security number in both readers; any other count
        // is every digit said.
        {"my ssn is one two three four five six seven eight nine", "my ssn is 123-45-6789", "my ssn is 123-45-6789"},
        {"ssn one two three four five six seven eight nine", "ssn is 123-45-6789", "ssn is 123-45-6789"},
        {"SSN is one two three four five six seven eight nine thanks", "SSN is 123-45-6789 thanks",
         "SSN is 123-45-6789 thanks"},
        {"ssn one two three four five six seven eight", "ssn 12345678", "ssn 12345678"},
        {"ssn one two three four five six seven eight nine zero", "ssn 1234567890", "ssn 1234567890"},
        {"ssn one two three four five six seven eight nine zero one", "ssn 12345678901", "ssn 12345678901"},
        {"my ssn is one two three four five six seven eight", "my ssn is 12345678", "my ssn is 12345678"},
        {"my ssn is one two three four five six seven eight nine zero", "my ssn is 1234567890",
         "my ssn is 1234567890"},
        {"my ssn is one two three four five six seven eight nine zero one", "my ssn is 12345678901",
         "my ssn is 12345678901"},
        // A run of telephone length among words is every digit too, never grouped; "double" and
        // "triple" say the digit after them again.
        {"call me at five five five one two three four", "call me at 5551234", "call me at 5551234"},
        {"my number is five five five one two three four five six seven", "my number is 5551234567",
         "my number is 5551234567"},
        {"agent double oh seven", "agent 007", "agent 007"},
        {"press triple five now", "press 555 now", "press 555 now"},
        // Neighbours: a time beside a time word, a number word outside the run (the telephone
        // class reads the phrase), counts and a lone zero.
        {"at ten oh five a m", "at 1005 am", "at 10:05 a.m."},
        {"the flight leaves at two oh five p m", "the flight leaves at 205 pm", "the flight leaves at 02:05 p.m."},
        {"the meeting is at nine oh five pm", "the meeting is at nine oh five pm", "the meeting is at 09:05 p.m."},
        {"flight one two three four leaves at five p m", "flight 1234 leaves at 5 pm",
         "flight 1234 leaves at 05:00 p.m."},
        {"a double room", "a double room", "a double room"},
        {"two thousand and five", "2005", "2005"},
        {"one hundred and one", "101", "101"},
        // "hundred" inside a run of digits is its two zeros, as a toll-free number is said;
        // elsewhere it is the number's hundred.
        {"one eight hundred five five five zero one nine nine", "18005550199", "18005550199"},
        {"call one eight hundred five five five zero one nine nine", "call 18005550199", "call 18005550199"},
        {"one hundred one", "101", "101"},
        {"five hundred", "500", "500"},
        {"nineteen oh five", "1905", "1905"},
        {"zero", "zero", "zero"},
    };
    for (const Both& c : cases) {
        EXPECT_EQ(taken(textnorm_normalize(c.spoken)), c.phrase) << "phrase: " << c.spoken;
        EXPECT_EQ(taken(textnorm_normalize_sentence(c.spoken)), c.sentence) << "sentence: " << c.spoken;
    }

    // Runs of 2 to 60 digit words, "oh" for some zeros: both readers write every digit.
    const char* const words[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
    unsigned state = 12345;
    const auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 300; ++round) {
        const std::size_t length = 2 + next() % 59;
        std::string spoken, digits;
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned digit = next() % 10;
            spoken += std::string(spoken.empty() ? "" : " ") + (digit == 0 && next() % 3 == 0 ? "oh" : words[digit]);
            digits += static_cast<char>('0' + digit);
        }
        EXPECT_EQ(taken(textnorm_normalize(spoken.c_str())), digits) << "phrase: " << spoken;
        EXPECT_EQ(taken(textnorm_normalize_sentence(spoken.c_str())), digits) << "sentence: " << spoken;
    }
}

TEST_F(ItnPhrases, NoWordSaidBesideANumberIsDropped) {
    // Readings the phrase reader once cut short: the words after (or before) the number were lost.
    const struct {
        const char* spoken;
        const char* written;
    } read[] = {
        {"SSN is one two three four five six seven eight nine thanks", "SSN is 123-45-6789 thanks"},
        {"ssn is one two three four five six seven eight nine ok thanks", "ssn is 123-45-6789 ok thanks"},
        {"ssn is one two three four five thanks six seven eight nine", "ssn is 12345 thanks 6789"},
        {"ssn is one two three hello four five six seven eight nine", "ssn is 123 hello 456789"},
        {"the ip is one two three dot four five six dot seven eight nine", "the ip is 123.456.789"},
        {"one two three dot four five six dot seven eight nine please", "123.456.789 please"},
        {"version one dot two dot three thanks", "version 1.2.3 thanks"},
        {"dial one two three dot four five six", "dial 123.456"},
    };
    for (const auto& c : read) EXPECT_EQ(taken(textnorm_normalize(c.spoken)), c.written) << c.spoken;

    // Every phrase a whole-phrase class reads, with a word before it, after it, or both: the words
    // come back as said in both readers, whatever becomes of the number between them.
    const char* const numbers[] = {
        "twenty dollars", "twenty dollars and fifty cents", "five cents", "three thirty p m", "three o'clock",
        "half past three", "quarter to five", "january fifth twenty twenty", "the fifth of january",
        "nineteen ninety nine", "five kilograms", "ten percent", "three point five", "one half", "three quarters",
        "the fifth", "twenty first", "one hundred and five", "minus five", "john at gmail dot com",
        "w w w dot example dot com", "one two three dot four five six",
        "ssn one two three four five six seven eight nine", "five five five one two three four",
        "plus one five five five one two three four", "double five one two three four", "r t x four zero nine zero",
        "b two", "zero four two one", "one oh one", "two oh five p m", "seven thousand", "a hundred",
    };
    const auto startsWithSo = [](const std::string& out) { return out.rfind("so ", 0) == 0 || out == "so"; };
    const auto endsWithThanks = [](const std::string& out) {
        const std::string end = " thanks";
        return out.size() >= end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0;
    };
    for (const char* number : numbers) {
        const std::string before = std::string("so ") + number;
        const std::string after = std::string(number) + " thanks";
        const std::string both = "so " + after;
        for (const auto reader : {textnorm_normalize, textnorm_normalize_sentence}) {
            const char* name = reader == textnorm_normalize ? "phrase: " : "sentence: ";
            EXPECT_TRUE(startsWithSo(taken(reader(before.c_str())).value_or(""))) << name << before;
            EXPECT_TRUE(endsWithThanks(taken(reader(after.c_str())).value_or(""))) << name << after;
            const std::string out = taken(reader(both.c_str())).value_or("");
            EXPECT_TRUE(startsWithSo(out) && endsWithThanks(out)) << name << both << " -> " << out;
        }
    }
}

}  // namespace
