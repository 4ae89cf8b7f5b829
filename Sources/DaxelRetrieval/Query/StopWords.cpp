#include "DaxelRetrieval/Query/StopWords.hpp"

namespace daxel::StopWords {

const std::unordered_set<std::string>& english() {
    static const std::unordered_set<std::string> words{
        "a", "about", "above", "after", "again", "against", "all", "also", "am", "an", "and", "any", "are", "as",
        "at", "be", "because", "been", "before", "being", "below", "between", "both", "but", "by", "can",
        "could", "did", "do", "does", "doing", "done", "down", "during", "each", "else", "ever", "every", "few",
        "for", "from", "further", "get", "got", "had", "has", "have", "having", "he", "her", "here", "hers",
        "herself", "him", "himself", "his", "how", "i", "if", "in", "into", "is", "it", "its", "itself", "just",
        "let", "like", "me", "more", "most", "much", "my", "myself", "no", "nor", "not", "now", "of", "off",
        "on", "once", "only", "or", "other", "our", "ours", "ourselves", "out", "over", "own", "same", "she",
        "should", "so", "some", "such", "than", "that", "the", "their", "theirs", "them", "themselves", "then",
        "there", "these", "they", "this", "those", "through", "to", "too", "under", "until", "up", "us", "very",
        "was", "we", "were", "what", "whats", "when", "where", "which", "while", "who", "whom", "whose", "why",
        "will", "with", "would", "you", "your", "yours", "yourself", "s", "t", "d", "ll", "m", "re", "ve",
        "say", "said", "says", "tell", "told", "know", "knew", "remember", "recall", "find", "show", "look",
        "looked", "see", "saw", "seen", "mention", "mentioned", "mentions", "thing", "things", "stuff",
        "anything", "something", "everything", "please", "anyone", "someone", "one", "talk", "talked",
        "talking", "think", "thought", "going", "went", "go", "make", "made", "want", "wanted", "need",
        "needed", "use", "used", "way", "kind", "sort", "lot", "bit", "happen", "happened", "happens",
        "happening", "latest", "status", "update", "updates", "summarize", "summarise", "recap", "remind",
        "explain", "describe", "list", "give", "overview",
    };
    return words;
}

}  // namespace daxel::StopWords
