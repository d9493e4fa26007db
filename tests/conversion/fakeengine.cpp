// A stand-in engine for the run driver's tests. It does what a script tells
// it: the script is the content of the file after "-i" (so every job of a run
// can behave differently) or, without one, the variable FAKE_ENGINE_SCRIPT.
//
//   out <text>        one write of text to standard output (\n, \r, \\ escapes)
//   err <text>        one write of text to standard error
//   sleep <ms>
//   args              prints each argument on a line of its own
//   target <text>     writes text into the target file (the last argument
//                     that is not "-vtag"'s tag)
//   wait              waits for a line "q" or "quit" or the end of input
//   wait-quit         waits for "quit" only (ignores "q")
//   hang              never ends by itself
//   gate <name>       waits until a file <name> stands beside the script's
//                     file (the test opens the gate when it wants the engine
//                     to go on), telling "." on standard error meanwhile as
//                     an engine finishing its file shows life
//   exit <code>       ends with that code
//   crash             ends by a signal
// Lines it reads on standard input are echoed to standard error as "got <line>".
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> gotQ{false}, gotQuit{false}, inputEnded{false};

std::string unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[++i];
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
        } else {
            out += s[i];
        }
    }
    return out;
}

void readInput()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::fprintf(stderr, "got %s\n", line.c_str());
        std::fflush(stderr);
        if (line == "q")
            gotQ = true;
        if (line == "quit")
            gotQuit = true;
    }
    inputEnded = true;
}

void writeAll(FILE *stream, const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string script;
    std::string target;
    std::string scriptFolder = ".";
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-i" && i + 1 < args.size()) {
            const size_t slash = args[i + 1].rfind('/');
            if (slash != std::string::npos)
                scriptFolder = args[i + 1].substr(0, slash);
            std::ifstream in(args[i + 1], std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            script = ss.str();
        }
    }
    if (!args.empty()) {
        target = args.back();
        if (args.size() >= 3 && args[args.size() - 2] == "-vtag")
            target = args[args.size() - 3];
    }
    if (script.empty()) {
        if (const char *env = std::getenv("FAKE_ENGINE_SCRIPT"))
            script = env;
    }
    std::thread(readInput).detach();

    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto space = line.find(' ');
        const std::string cmd = line.substr(0, space);
        const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (cmd == "out") {
            writeAll(stdout, unescape(arg));
        } else if (cmd == "err") {
            writeAll(stderr, unescape(arg));
        } else if (cmd == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(arg.c_str())));
        } else if (cmd == "args") {
            for (const auto &a : args)
                writeAll(stdout, a + "\n");
        } else if (cmd == "target") {
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            out << unescape(arg);
        } else if (cmd == "wait") {
            while (!gotQ && !gotQuit && !inputEnded)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (cmd == "wait-quit") {
            while (!gotQuit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (cmd == "gate") {
            const std::string gate = scriptFolder + "/" + arg;
            while (!std::ifstream(gate).good()) {
                writeAll(stderr, ".");
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } else if (cmd == "hang") {
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        } else if (cmd == "exit") {
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(std::atoi(arg.c_str()));
        } else if (cmd == "crash") {
            std::fflush(stdout);
            std::fflush(stderr);
            std::raise(SIGKILL);
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}
