#pragma once
// An X display of a test's or benchmark's own: an Xvfb that picks a free display number and names
// it once it takes connections, with the system's OpenGL or without its GLX extension (as a remote
// X server may be). It ends with its owner, also with one ended by a signal. Made on the thread
// whose end is the process's (the main thread): the server is told to end when that thread ends.
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovp::test {

class XvfbServer {
public:
    enum class Gl { System, None };

    explicit XvfbServer(Gl gl = Gl::System)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(out[1], 1);
            // Its notes on the displays it tried before a free one stay out of the owner's output.
            if (const int quiet = ::open("/dev/null", O_WRONLY); quiet >= 0)
                ::dup2(quiet, 2);
            const char* withGl[] = {"Xvfb",         "-displayfd", "1",   "-screen", "0",
                                    "1600x1200x24", "-nolisten",  "tcp", nullptr};
            const char* withoutGl[] = {"Xvfb",      "-displayfd", "1",          "-screen", "0",    "1600x1200x24",
                                       "-nolisten", "tcp",        "-extension", "GLX",     nullptr};
            ::execvp("Xvfb", const_cast<char**>(gl == Gl::System ? withGl : withoutGl));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string said;
        while (pid_ > 0 && said.find('\n') == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                break;
            char buffer[32];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            said.append(buffer, std::size_t(n));
        }
        ::close(out[0]);
        if (said.find('\n') != std::string::npos)
            display_ = ":" + std::to_string(std::atoi(said.c_str()));
    }
    ~XvfbServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace ovp::test
