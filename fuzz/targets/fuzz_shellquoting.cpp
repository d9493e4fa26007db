// Arbitrary bytes as an argument list (NUL bytes separate the arguments, as
// no argument can hold one): the quoted command line, read by a real
// /bin/sh, gives back every argument byte for byte. Each byte goes in as one
// character (Latin-1), since the quoting treats every character beyond ASCII
// alike; a list that is UTF-8, as the export writes it, must quote to the
// same bytes. A model of the shell's reading checks the same first, cheaply.
#include "conversion/shellquoting.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace {

// What a POSIX shell reads from words separated by single blanks: bare text
// of characters special nowhere, single-quoted text, backslash-escaped
// characters. Nothing when the text holds anything else (an expansion, a
// glob, a comment, an unclosed quote).
std::optional<std::vector<std::string>> ReadWords(const std::string &line)
{
    static const std::string special = " \t\n|&;<>()$`\\\"'*?[]#~{}!^";
    std::vector<std::string> words(1);
    bool inWord = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == ' ') {
            if (!inWord)
                return std::nullopt;
            words.emplace_back();
            inWord = false;
            ++i;
        } else if (c == '\'') {
            const std::size_t end = line.find('\'', i + 1);
            if (end == std::string::npos)
                return std::nullopt;
            words.back() += line.substr(i + 1, end - i - 1);
            inWord = true;
            i = end + 1;
        } else if (c == '\\') {
            if (i + 1 >= line.size() || line[i + 1] == '\n')
                return std::nullopt;
            words.back() += line[i + 1];
            inWord = true;
            i += 2;
        } else if (c > 0x20 && c < 0x7f && special.find(c) == std::string::npos) {
            words.back() += c;
            inWord = true;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    if (!inWord)
        return std::nullopt;
    return words;
}

// The standard output of /bin/sh -c command, and whether it ended with 0.
std::optional<std::string> RunShell(const std::string &command)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string commandCopy = command;
    char sh[] = "sh", dashC[] = "-c";
    char *argv[] = {sh, dashC, commandCopy.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0)
        abort();
    std::string output;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            abort();
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = bytes.split('\0');
    QStringList latin1, utf8;
    std::vector<std::string> arguments;
    bool isUtf8 = true;
    for (const QByteArray &part : parts) {
        latin1 << QString::fromLatin1(part);
        utf8 << QString::fromUtf8(part);
        isUtf8 = isUtf8 && utf8.back().toUtf8() == part;
        arguments.emplace_back(part.constData(), std::size_t(part.size()));
    }
    const QByteArray line = ShellCommandLine(latin1).toLatin1();
    if (isUtf8 && ShellCommandLine(utf8).toUtf8() != line)
        abort();
    const std::string quoted(line.constData(), std::size_t(line.size()));
    if (ReadWords(quoted) != arguments)
        abort();

    std::string expected;
    for (const std::string &argument : arguments)
        expected += argument + '\0';
    if (RunShell("printf '%s\\000' " + quoted) != expected)
        abort();
    return 0;
}
