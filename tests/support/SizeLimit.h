// A file-size limit (RLIMIT_FSIZE) for as long as the object lives, inherited by the
// programs a test starts meanwhile. Writes past it fail partway, after a file was created,
// as they do on a full disk. SIGXFSZ, which such a write raises, is ignored meanwhile unless
// the test wants to see that the program under test ignores it itself.
#pragma once

#include <csignal>
#include <sys/resource.h>

class SizeLimit {
public:
    explicit SizeLimit(rlim_t bytes, bool ignoreSignal = true) : ignoring_(ignoreSignal) {
        getrlimit(RLIMIT_FSIZE, &old_);
        if (ignoring_) previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        applied_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~SizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        if (ignoring_) std::signal(SIGXFSZ, previous_);
    }
    SizeLimit(const SizeLimit&) = delete;
    SizeLimit& operator=(const SizeLimit&) = delete;

    bool applied() const { return applied_; }

private:
    struct rlimit old_;
    bool ignoring_;
    bool applied_ = false;
    sighandler_t previous_ = SIG_DFL;
};
