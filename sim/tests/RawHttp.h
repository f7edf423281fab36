// A client of ovsim's web server that reads the answer byte by byte as it arrived: one GET, then
// the status, the announced length and the body split out.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <string>

namespace {

// One GET with the given extra header lines; the whole answer as it arrived, up to the close.
std::string Get(std::uint16_t port, const std::string& target, const std::string& headers = "")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        ::close(fd);
        return {};
    }
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "Connection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

struct Answer {
    int status = 0;
    std::string contentLength;  // empty when absent
    bool chunked = false;
    std::string body;
};

Answer Read(const std::string& raw)
{
    Answer a;
    const auto end = raw.find("\r\n\r\n");
    if (raw.size() < 12 || end == std::string::npos)
        return a;
    a.status = std::stoi(raw.substr(9, 3));
    std::string head = raw.substr(0, end + 2);
    for (char& c : head)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto at = head.find("\r\ncontent-length: "); at != std::string::npos)
        a.contentLength = head.substr(at + 18, head.find("\r\n", at + 2) - at - 18);
    a.chunked = head.find("transfer-encoding: chunked") != std::string::npos;
    a.body = raw.substr(end + 4);
    return a;
}

}  // namespace
