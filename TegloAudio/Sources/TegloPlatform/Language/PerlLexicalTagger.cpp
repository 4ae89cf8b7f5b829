#include "TegloPlatform/Language/PerlLexicalTagger.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

extern char** environ;

namespace teglo {

namespace {

// Loads the module named by its argument, says READY, then answers each line of standard input
// with one line: tag and word, alternately, separated by tabs.
constexpr const char* kScript = R"PERL(
use strict;
use warnings;
$| = 1;
my $module = shift @ARGV;
unless (eval "require $module; 1") { print "NOMODULE\n"; exit 3; }
my $tagger = $module->new(relax => 1);
print "READY\n";
while (defined(my $line = <STDIN>)) {
    chomp $line;
    my $tagged = $tagger->add_tags($line);
    $tagged = '' unless defined $tagged;
    my @out;
    while ($tagged =~ m{<([^<>/\s]+)>(.*?)</\1>}g) { push @out, $1, $2; }
    print join("\t", @out), "\n";
}
)PERL";

using Clock = std::chrono::steady_clock;

bool isWordByte(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

/// The perl child and the parent's end of the socket that is its standard input and output.
class PerlTaggerService::Child {
public:
    enum class Outcome { answered, missingModule, ended, timedOut };

    ~Child() {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    /// Starts perl with the script; false when it could not be started.
    bool start(const PerlTaggerOptions& options) {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string perl = options.perl;
        std::string flag = "-e";
        std::string script = kScript;
        std::string module = options.module;
        char* argv[] = {perl.data(), flag.data(), script.data(), module.data(), nullptr};
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, perl.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            ::close(fds[0]);
            return false;
        }
        pid_ = pid;
        fd_ = fds[0];
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    /// Waits for the child's first line: READY, or word that the module is missing.
    Outcome awaitReady(std::chrono::milliseconds timeout) {
        std::string line;
        const Outcome outcome = readLine(Clock::now() + timeout, line);
        if (outcome != Outcome::answered) return outcome;
        if (line == "READY") return Outcome::answered;
        return line == "NOMODULE" ? Outcome::missingModule : Outcome::ended;
    }

    /// Sends one line and reads the answer line.
    Outcome exchange(std::string_view request, std::chrono::milliseconds timeout, std::string& answer) {
        const auto deadline = Clock::now() + timeout;
        std::string bytes(request);
        bytes.push_back('\n');
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const Outcome waited = await(POLLOUT, deadline);
                if (waited != Outcome::answered) return waited;
                continue;
            }
            return Outcome::ended;
        }
        return readLine(deadline, answer);
    }

private:
    Outcome await(short events, Clock::time_point deadline) {
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return Outcome::timedOut;
            pollfd p{fd_, events, 0};
            const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0) return Outcome::ended;
            if (ready == 0) return Outcome::timedOut;
            if ((p.revents & events) != 0) return Outcome::answered;
            return Outcome::ended;  // hung up or failed without being ready
        }
    }

    Outcome readLine(Clock::time_point deadline, std::string& line) {
        for (;;) {
            if (const auto newline = buffer_.find('\n'); newline != std::string::npos) {
                line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return Outcome::answered;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0) return Outcome::ended;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return Outcome::ended;
            // Readable also at end of file, which the next recv reports.
            const Outcome waited = await(POLLIN, deadline);
            if (waited == Outcome::timedOut) return waited;
            if (waited == Outcome::ended) {
                // Data may still be waiting before the hang-up.
                const ssize_t last = ::recv(fd_, chunk, sizeof chunk, 0);
                if (last <= 0) return Outcome::ended;
                buffer_.append(chunk, static_cast<std::size_t>(last));
            }
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string buffer_;
};

PerlTaggerService::PerlTaggerService(PerlTaggerOptions options, Warning warning)
    : options_(std::move(options)), warning_(std::move(warning)) {}

PerlTaggerService::~PerlTaggerService() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

std::optional<std::vector<TaggedWord>> PerlTaggerService::tag(std::string_view text) {
    Request request{std::string(text), {}};
    auto answer = request.answer.get_future();
    {
        std::lock_guard lock(mutex_);
        if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { run(stop); });
        queue_.push_back(&request);
    }
    wake_.notify_one();
    return answer.get();
}

void PerlTaggerService::run(std::stop_token stop) {
    for (;;) {
        Request* request = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [this] { return !queue_.empty(); })) break;
            request = queue_.front();
            queue_.pop_front();
        }
        try {
            request->answer.set_value(answer(request->text));
        } catch (...) {
            request->answer.set_value(std::nullopt);
        }
    }
    child_.reset();
}

std::optional<std::vector<TaggedWord>> PerlTaggerService::answer(const std::string& text) {
    if (unavailable_) return std::nullopt;
    if (!child_) {
        auto child = std::make_unique<Child>();
        if (!child->start(options_)) {
            unavailable_ = true;
            warn("Lexical tagger unavailable: could not start " + options_.perl);
            return std::nullopt;
        }
        switch (child->awaitReady(options_.startTimeout)) {
            case Child::Outcome::answered: break;
            case Child::Outcome::missingModule:
                unavailable_ = true;
                warn("Lexical tagger unavailable: the perl module " + options_.module + " is not installed");
                return std::nullopt;
            case Child::Outcome::ended:
                unavailable_ = true;
                warn("Lexical tagger unavailable: " + options_.perl + " ended before the tagger was ready");
                return std::nullopt;
            case Child::Outcome::timedOut:
                warn("Lexical tagger gave no answer: the tagger was not ready within " +
                     std::to_string(options_.startTimeout.count()) + " ms");
                return std::nullopt;
        }
        child_ = std::move(child);
    }

    // One line a text: line breaks become spaces, and so do angle brackets, which the module
    // reads as markup and drops; every byte keeps its offset.
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r' || c == '<' || c == '>' || c == '\0') c = ' ';
    std::string reply;
    switch (child_->exchange(line, options_.answerTimeout, reply)) {
        case Child::Outcome::answered: break;
        case Child::Outcome::timedOut:
            child_.reset();
            warn("Lexical tagger gave no answer within " + std::to_string(options_.answerTimeout.count()) +
                 " ms; its process was stopped");
            return std::nullopt;
        case Child::Outcome::missingModule:
        case Child::Outcome::ended:
            child_.reset();
            warn("Lexical tagger stopped: its perl process ended");
            return std::nullopt;
    }

    std::vector<std::pair<std::string, std::string>> tagged;
    std::size_t at = 0;
    while (at <= reply.size() && !reply.empty()) {
        const std::size_t tagEnd = reply.find('\t', at);
        if (tagEnd == std::string::npos) break;
        std::size_t wordEnd = reply.find('\t', tagEnd + 1);
        if (wordEnd == std::string::npos) wordEnd = reply.size();
        tagged.emplace_back(reply.substr(at, tagEnd - at), reply.substr(tagEnd + 1, wordEnd - tagEnd - 1));
        at = wordEnd + 1;
    }
    return alignTaggedWords(line, tagged);
}

void PerlTaggerService::warn(std::string_view message) const {
    if (!warning_) return;
    try {
        warning_(message);
    } catch (...) {
        // A warning that cannot be written is dropped.
    }
}

std::vector<TaggedWord> alignTaggedWords(std::string_view text,
                                         const std::vector<std::pair<std::string, std::string>>& tagged) {
    std::vector<TaggedWord> words;
    std::size_t cursor = 0;
    for (const auto& [tag, word] : tagged) {
        if (word.empty()) continue;
        const std::size_t found = text.find(word, cursor);
        bool skipsAWord = found == std::string_view::npos;
        for (std::size_t i = cursor; i < found && !skipsAWord; ++i) skipsAWord = isWordByte(text[i]);
        if (!skipsAWord) {
            words.push_back({found, found + word.size(), tag, lexicalClassOfPennTag(tag)});
            cursor = found + word.size();
            continue;
        }
        // A word the tagger wrote differently stands for the next word of the text, which is
        // passed over untagged; rewritten punctuation (quotes) stands for no word.
        if (std::none_of(word.begin(), word.end(), isWordByte)) continue;
        while (cursor < text.size() && !isWordByte(text[cursor])) ++cursor;
        while (cursor < text.size() && isWordByte(text[cursor])) ++cursor;
    }
    return words;
}

PerlLexicalTagger::PerlLexicalTagger(std::string text, std::shared_ptr<PerlTaggerService> service)
    : text_(std::move(text)), service_(std::move(service)) {}

LexicalClass PerlLexicalTagger::lexicalClass(std::size_t utf8Offset) {
    if (!asked_) {
        asked_ = true;
        try {
            if (service_) words_ = service_->tag(text_);
        } catch (...) {
            // No thread for the service: no tags, as for any other failure of the tagger.
            words_.reset();
        }
    }
    if (!words_) return LexicalClass::none;
    for (const auto& word : *words_)
        if (utf8Offset >= word.start && utf8Offset < word.end) return word.lexicalClass;
    return LexicalClass::none;
}

}  // namespace teglo
