/*
 * One index moves left to right over the text, first taking the program by its own simpler rule,
 * then building each argument character by character until an unquoted blank or the end.
 */
#include "platform/process/CommandLine.h"

namespace ovp {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line)
{
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && IsBlank(line[i]))
        ++i;
    // Empty or blank text gives an empty vector, which StartCommandLine turns into EINVAL.
    if (i == n)
        return args;

    // The program: a path, where a backslash is a folder separator and never an escape.
    std::string program;
    if (line[i] == '"') {
        ++i;
        while (i < n && line[i] != '"')
            program += line[i++];
        // Without a closing quote the program runs to the end; text right after one starts the
        // next argument.
        if (i < n)
            ++i;
    } else {
        while (i < n && !IsBlank(line[i]))
            program += line[i++];
    }
    args.push_back(std::move(program));

    for (;;) {
        while (i < n && IsBlank(line[i]))
            ++i;
        if (i == n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(line[i]))) {
            if (line[i] == '\\') {
                std::size_t backslashes = 0;
                while (i < n && line[i] == '\\')
                    ++backslashes, ++i;
                if (i < n && line[i] == '"') {
                    arg.append(backslashes / 2, '\\');
                    // Three backslashes and a quote give one backslash and a literal quote; after
                    // two, the quote stays unread and toggles grouping on the next pass.
                    if (backslashes % 2) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(backslashes, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg += line[i++];
            }
        }
        // Pushed even when empty, so a bare "" still counts as an argument.
        args.push_back(std::move(arg));
    }
    return args;
}

}  // namespace ovp
