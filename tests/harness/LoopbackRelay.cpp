#include "LoopbackRelay.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {
// Port 0 lets bind pick a free port. With AF_INET, inet_pton reads only dotted IPv4 text, not host
// names.
sockaddr_in addressOf(const QString& host, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.toLatin1().constData(), &a.sin_addr);
    return a;
}
}  // namespace

LoopbackRelay::LoopbackRelay(const QString& sourceAddress, const QString& serverAddress, int serverPort)
    : m_source(sourceAddress), m_server(serverAddress), m_serverPort(serverPort) {
    // Every early return leaves m_port at 0 and starts no thread, which is how port() reports that
    // the relay could not start.
    if (pipe(m_wake) != 0) return;
    m_listen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = addressOf(QStringLiteral("127.0.0.1"), 0);
    socklen_t size = sizeof a;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 64) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return;
    // getsockname reads back the port the kernel chose for port 0.
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { run(); });
}

LoopbackRelay::~LoopbackRelay() {
    // m_stop alone cannot end a poll that waits forever; the byte on the pipe wakes it. Joining
    // before closing keeps the thread from polling closed descriptors.
    m_stop = true;
    if (m_wake[1] >= 0) (void)!write(m_wake[1], "x", 1);
    if (m_thread.joinable()) m_thread.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0) close(fd);
}

QString LoopbackRelay::conninfo(const QString& conninfo) const {
    QString out = conninfo;
    out.replace(QRegularExpression(QStringLiteral("\\bport=\\d+")), QStringLiteral("port=%1").arg(m_port));
    out.replace(QRegularExpression(QStringLiteral("\\bhost=\\S+")), QStringLiteral("host=127.0.0.1"));
    return out;
}

void LoopbackRelay::run() {
    // The client's side and the server's side of one relayed connection (the server's is -1
    // once the server closed it quietly), and its number in the order of accepting.
    struct Pair {
        int first, second, number;
    };
    // Pairs stay in accept order, so the entries at fds[2 + 2k] and fds[3 + 2k] belong to
    // pairs[k].
    std::vector<Pair> pairs;
    const auto closePair = [](Pair& p) {
        close(p.first);
        if (p.second >= 0) close(p.second);
        p.first = p.second = -1;
    };
    while (!m_stop) {
        // The list is rebuilt on every turn, because pairs are added and removed between turns.
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        for (const auto& p : pairs) {
            fds.push_back({p.first, POLLIN, 0});
            fds.push_back({p.second, POLLIN, 0});  // a negative descriptor is not polled
        }
        if (poll(fds.data(), fds.size(), -1) < 0) break;
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            const int client = accept(m_listen, nullptr, nullptr);
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in from = addressOf(m_source, 0);
            sockaddr_in to = addressOf(m_server, m_serverPort);
            if (client >= 0 && server >= 0 && bind(server, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
                // Numbers start at 1. loseCurrentQuietly copies this count, so every pair accepted
                // up to then becomes quiet.
                pairs.push_back({client, server, ++m_accepted});
            } else {
                if (client >= 0) close(client);
                if (server >= 0) close(server);
            }
        }
        // A pair accepted in this turn has no entries in fds yet, so bounding the loop by
        // fds.size() skips it until the next poll.
        for (size_t i = 0; i + 2 < fds.size(); i += 2) {
            auto& p = pairs[i / 2];
            // Once one side has closed the pair, its other side is not read.
            for (int side = 0; side < 2 && p.first >= 0; ++side) {
                const pollfd& f = fds[2 + i + side];
                if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buffer[16384];
                const ssize_t n = read(f.fd, buffer, sizeof buffer);
                if (p.number <= m_quietUpTo) {
                    // The server's words and its close stay here; the client that speaks again
                    // finds its session gone.
                    if (side == 0)
                        closePair(p);
                    else if (n <= 0)
                        close(p.second), p.second = -1;
                    continue;
                }
                const int other = side == 0 ? p.second : p.first;
                // A read of 0 (the peer closed) or -1 ends the pair. Partial sends repeat until
                // every byte has passed, and MSG_NOSIGNAL turns a closed peer into a failed send
                // instead of SIGPIPE.
                bool ok = n > 0;
                for (ssize_t sent = 0; ok && sent < n;) {
                    const ssize_t w = send(other, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
                    ok = w > 0;
                    sent += w > 0 ? w : 0;
                }
                if (!ok) closePair(p);
            }
        }
        // Closed pairs are removed only after the loop, so the indexes into fds stay matched to
        // pairs while it runs.
        std::erase_if(pairs, [](const auto& p) { return p.first < 0; });
    }
    for (auto& p : pairs) closePair(p);
}
